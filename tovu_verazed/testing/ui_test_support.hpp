// Driving the capture program's Qt Quick window in tests: an offscreen
// application, finding elements by object name, and real key and mouse
// events delivered to the window.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QString>
#include <QVariant>

#include <cstdlib>
#include <functional>

namespace tovu::test::ui {

// Body of a UI test program's main(): offscreen platform, software renderer,
// the Fusion style, one QApplication for all tests. `before_app` runs before
// the application exists (e.g. to point the session bus somewhere).
inline int run_ui_tests(int argc, char** argv, const std::function<void()>& before_app = {}) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_QUICK_CONTROLS_STYLE", "Fusion", 1);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (before_app) before_app();
    QApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}

// Runs the work posted to the UI event loop (also work that posts more).
inline void drain_events() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Lets queued work, polish (layouts) and a frame happen.
inline void settle(QQuickWindow* window) {
    QCoreApplication::processEvents();
    // Two frames: a row whose cell sizes follow its own width settles one
    // frame after the width changed.
    for (int frame = 0; frame < 2 && window != nullptr && window->isVisible(); ++frame) {
        (void)window->grabWindow();
        QCoreApplication::processEvents();
    }
}

// Depth-first search of the visual tree below `parent` (Loader contents and
// layout cells included).
inline QQuickItem* find_item(QQuickItem* parent, const QString& name) {
    if (parent == nullptr) return nullptr;
    for (QQuickItem* child : parent->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = find_item(child, name)) return found;
    }
    return nullptr;
}

inline QQuickItem* find_item(QQuickWindow* window, const QString& name) {
    return window ? find_item(window->contentItem(), name) : nullptr;
}

inline QString text_of(QQuickItem* item) {
    return item ? item->property("text").toString() : QString();
}

inline void send_key(QQuickWindow* window, int key, const QString& text = {}, Qt::KeyboardModifiers mods = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(window, &release);
}

// Gives `item` the keyboard focus and presses `key` on it.
inline void press_on(QQuickWindow* window, QQuickItem* item, int key, const QString& text = {}) {
    item->forceActiveFocus();
    send_key(window, key, text);
}

// Types each character of `chars` into the focused item.
inline void type_text(QQuickWindow* window, const QString& chars) {
    for (QChar c : chars) {
        int key = c.unicode();
        if (c.isDigit()) key = Qt::Key_0 + c.digitValue();
        if (c == QLatin1Char(',')) key = Qt::Key_Comma;
        if (c.isLetter()) key = Qt::Key_A + (c.toUpper().unicode() - 'A');
        send_key(window, key, QString(c));
    }
}

// A left click in the middle of `item`.
inline void click(QQuickWindow* window, QQuickItem* item) {
    const QPointF local = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF global = window->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

inline QRectF scene_rect(QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

}  // namespace tovu::test::ui
