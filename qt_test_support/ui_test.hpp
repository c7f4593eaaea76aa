// Driving Qt Quick windows in tests: the platform set-up of a test program,
// running posted work, finding elements by object name, and real key, mouse
// and wheel events delivered through the Qt window.
#pragma once

#include <gtest/gtest.h>

#include "qt_test_support/ui_setup.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <chrono>
#include <functional>
#include <thread>

namespace tovu::test::ui {

// Body of a UI test program's main(): prepare_ui, then one application of
// type App for all tests. `before_app` runs before the application exists
// (e.g. to point the session bus somewhere), `with_app` once it does.
template <class App = QGuiApplication>
int run_ui_tests(int argc, char** argv, const UiTestSetup& setup = {}, const std::function<void()>& before_app = {},
                 const std::function<void()>& with_app = {});

// Runs the work posted to the UI event loop (also work that posts more).
void drain_events();

// Lets posted work, polish (layouts) and `frames` frames (of a shown window)
// happen. Two frames: a row whose cell sizes follow its own width settles one
// frame after the width changed.
void settle(QQuickWindow* window, int frames = 2);

// Runs the UI thread's event loop until `condition` holds or `timeout` has
// passed; whether it holds.
template <class F>
bool process_until(F&& condition, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs the event loop for `duration`.
void process_for(std::chrono::milliseconds duration);

// Depth-first search of the visual tree below `parent` (Loader contents and
// layout cells included).
QQuickItem* find_item(QQuickItem* parent, const QString& name);
QQuickItem* find_item(QQuickWindow* window, const QString& name);
// How many visible items below `parent` are named `name`.
int count_visible_items(QQuickItem* parent, const QString& name);

QString text_of(QQuickItem* item);
QRectF scene_rect(QQuickItem* item);

// A key press and release sent to the window (to its focused item).
void send_key(QQuickWindow* window, int key, const QString& text = {}, Qt::KeyboardModifiers mods = {});
// Gives `item` the keyboard focus and presses `key` on it.
void press_on(QQuickWindow* window, QQuickItem* item, int key, const QString& text = {});
// Types each character of `chars` into the focused item.
void type_text(QQuickWindow* window, const QString& chars);

// A click at the scene point `at`, or in the middle of `item`.
void click_at(QQuickWindow* window, QPointF at, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers mods = {});
void click(QQuickWindow* window, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton);
// One wheel event at the scene point `at`; whether an item accepted it.
bool send_wheel(QQuickWindow* window, QPointF at, QPoint angle_delta, Qt::KeyboardModifiers mods = {});

template <class App>
int run_ui_tests(int argc, char** argv, const UiTestSetup& setup, const std::function<void()>& before_app,
                 const std::function<void()>& with_app) {
    int gtest_argc = argc;
    ::testing::InitGoogleTest(&gtest_argc, argv);
    prepare_ui(setup);
    if (before_app) before_app();
    App app(gtest_argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (with_app) with_app();
    return RUN_ALL_TESTS();
}

}  // namespace tovu::test::ui
