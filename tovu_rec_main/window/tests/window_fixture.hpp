// Driving the main window in tests: an offscreen application, a window built
// and shown at a chosen size, elements found by object name, and real mouse,
// wheel and key events delivered through the Qt window.
#pragma once

#include "window/main_window.hpp"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>
#include <memory>

namespace tovu::rec::window::test {

// Body of main() of a window test program: offscreen platform (unless the test
// brings its own display), software renderer, Fusion style.
inline int run_window_tests(int argc, char** argv, bool offscreen = true) {
    ::testing::InitGoogleTest(&argc, argv);
    if (offscreen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_QUICK_CONTROLS_STYLE", "Fusion", 1);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}

inline QQuickItem* find_item(QQuickItem* parent, const QString& name) {
    if (parent == nullptr) return nullptr;
    for (QQuickItem* child : parent->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = find_item(child, name)) return found;
    }
    return nullptr;
}

inline int count_items(QQuickItem* parent, const QString& name) {
    if (parent == nullptr) return 0;
    int n = 0;
    for (QQuickItem* child : parent->childItems()) {
        if (child->objectName() == name && child->isVisible()) ++n;
        n += count_items(child, name);
    }
    return n;
}

inline QRectF scene_rect(QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// A window built, shown and laid out, with helpers for real input events.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override { open(1300, 900); }
    void TearDown() override { w.reset(); }

    void open(int width, int height) {
        auto created = MainWindow::create();
        ASSERT_TRUE(created.has_value()) << created.error().to_string();
        w = std::move(*created);
        w->window()->resize(width, height);
        w->show();
        settle();
    }

    // Lets queued work, polish (layouts) and a frame happen.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            if (w && w->window()->isVisible()) (void)w->window()->grabWindow();
        }
        QCoreApplication::processEvents();
    }

    QQuickWindow* qw() const { return w->window(); }

    QQuickItem* item(const QString& name) {
        QQuickItem* found = find_item(qw()->contentItem(), name);
        EXPECT_NE(found, nullptr) << "no element " << name.toStdString();
        return found;
    }

    QPoint center_of(QQuickItem* it) { return scene_rect(it).center().toPoint(); }
    QPoint point_in(QQuickItem* it, double x, double y) { return it->mapToScene(QPointF(x, y)).toPoint(); }

    void click(QQuickItem* it, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(qw(), button, Qt::NoModifier, center_of(it));
        settle();
    }
    void click_at(QQuickItem* it, double x, double y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(qw(), button, Qt::NoModifier, point_in(it, x, y));
        settle();
    }
    void double_click_at(QQuickItem* it, double x, double y) {
        const QPoint p = point_in(it, x, y);
        QTest::mouseClick(qw(), Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseDClick(qw(), Qt::LeftButton, Qt::NoModifier, p);
        settle();
    }
    void press_at(QQuickItem* it, double x, double y, Qt::MouseButton button) {
        QTest::mousePress(qw(), button, Qt::NoModifier, point_in(it, x, y));
        QTest::mouseRelease(qw(), button, Qt::NoModifier, point_in(it, x, y));
        settle();
    }
    void wheel_at(QQuickItem* it, int delta_y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPointF local = scene_rect(it).center();
        QWheelEvent event(local, qw()->mapToGlobal(local), QPoint(0, 0), QPoint(0, delta_y), Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(qw(), &event);
        settle();
    }
    void key(Qt::Key k, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QCoreApplication::sendEvent(qw(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods, text);
        QCoreApplication::sendEvent(qw(), &release);
        settle();
    }
    void type(QQuickItem* field, const QString& text) {
        click(field);
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(qw(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(qw(), &release);
        }
        settle();
    }

    std::unique_ptr<MainWindow> w;
};

}  // namespace tovu::rec::window::test
