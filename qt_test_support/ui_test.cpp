/*
 * Drives a Qt Quick window from inside the test's own process. The platform and renderer are
 * chosen through environment variables before the application exists; afterwards tests find items
 * in the visual tree, turn them into scene points and send key, mouse and wheel events to the
 * window. Events are delivered synchronously, but work they post runs only when the event loop is
 * turned by one of the waiting functions.
 */
#include "qt_test_support/ui_test.hpp"

#include <QKeyEvent>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>
#include <string_view>

namespace tovu::test::ui {

void prepare_ui(const UiTestSetup& setup) {
    if (setup.offscreen || std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The variable is set by now in every case, so getenv cannot return null here.
    if (setup.software_on_display || std::string_view(std::getenv("QT_QPA_PLATFORM")) == "offscreen")
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    setenv("QT_QUICK_CONTROLS_STYLE", "Fusion", 1);
}

void drain_events() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void settle(QQuickWindow* window, int frames) {
    QCoreApplication::processEvents();
    for (int frame = 0; frame < frames; ++frame) {
        // Grabbing renders a frame on the spot, layout polish included; a null or hidden window
        // only gets its events run.
        if (window != nullptr && window->isVisible()) (void)window->grabWindow();
        QCoreApplication::processEvents();
    }
}

// The condition never holds, so the wait always runs to its timeout and its false result means
// nothing.
void process_for(std::chrono::milliseconds duration) {
    (void)process_until([] { return false; }, duration);
}

// The parent itself is not compared, and a child's whole subtree is searched before its next
// sibling.
QQuickItem* find_item(QQuickItem* parent, const QString& name) {
    if (parent == nullptr) return nullptr;
    for (QQuickItem* child : parent->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = find_item(child, name)) return found;
    }
    return nullptr;
}

QQuickItem* find_item(QQuickWindow* window, const QString& name) {
    return window ? find_item(window->contentItem(), name) : nullptr;
}

int count_visible_items(QQuickItem* parent, const QString& name) {
    if (parent == nullptr) return 0;
    int n = 0;
    for (QQuickItem* child : parent->childItems()) {
        if (child->objectName() == name && child->isVisible()) ++n;
        n += count_visible_items(child, name);
    }
    return n;
}

// A null item and an item without a text property both give an empty string.
QString text_of(QQuickItem* item) {
    return item ? item->property("text").toString() : QString();
}

QRectF scene_rect(QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

void send_key(QQuickWindow* window, int key, const QString& text, Qt::KeyboardModifiers mods) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(window, &release);
}

void press_on(QQuickWindow* window, QQuickItem* item, int key, const QString& text) {
    // The window hands keys to its active focus item, so focus has to move before the key is sent.
    item->forceActiveFocus();
    send_key(window, key, text);
}

void type_text(QQuickWindow* window, const QString& chars) {
    for (QChar c : chars) {
        int key = c.unicode();
        if (c.isDigit()) key = Qt::Key_0 + c.digitValue();
        if (c == QLatin1Char(',')) key = Qt::Key_Comma;
        // Key codes ignore case, which travels in the text alone: 'b' gives Key_A + 1, Key_B, with
        // the text "b" and no Shift.
        if (c.isLetter() && c.unicode() < 128) key = Qt::Key_A + (c.toUpper().unicode() - 'A');
        send_key(window, key, QString(c));
    }
}

void click_at(QQuickWindow* window, QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    QTest::mouseClick(window, button, mods, at.toPoint());
}

void click(QQuickWindow* window, QQuickItem* item, Qt::MouseButton button) {
    click_at(window, scene_rect(item).center(), button);
}

bool send_wheel(QQuickWindow* window, QPointF at, QPoint angle_delta, Qt::KeyboardModifiers mods) {
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), angle_delta, Qt::NoButton, mods, Qt::NoScrollPhase, false);
    // Events start out accepted; clearing the flag makes the result tell whether something took
    // the wheel.
    event.setAccepted(false);
    QCoreApplication::sendEvent(window, &event);
    return event.isAccepted();
}

}  // namespace tovu::test::ui
