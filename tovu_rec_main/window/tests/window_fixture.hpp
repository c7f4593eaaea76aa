// Driving the main window in tests: an offscreen application, a window built
// and shown at a chosen size, elements found by object name, and real mouse,
// wheel and key events delivered through the Qt window.
#pragma once

#include "qt_test_support/ui_test.hpp"
#include "window/main_window.hpp"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace tovu::rec::window::test {

using tovu::test::ui::find_item;
using tovu::test::ui::scene_rect;

// Body of main() of a window test program: offscreen platform (unless the test
// brings its own display), software renderer, Fusion style.
inline int run_window_tests(int argc, char** argv, bool offscreen = true) {
    return tovu::test::ui::run_ui_tests(argc, argv, {.offscreen = offscreen});
}

inline int count_items(QQuickItem* parent, const QString& name) {
    return tovu::test::ui::count_visible_items(parent, name);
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

    // Lets queued work, polish (layouts) and frames happen.
    void settle() { tovu::test::ui::settle(w ? w->window() : nullptr, 3); }

    QQuickWindow* qw() const { return w->window(); }

    QQuickItem* item(const QString& name) {
        QQuickItem* found = find_item(qw()->contentItem(), name);
        EXPECT_NE(found, nullptr) << "no element " << name.toStdString();
        return found;
    }

    QPoint center_of(QQuickItem* it) { return scene_rect(it).center().toPoint(); }
    QPoint point_in(QQuickItem* it, double x, double y) { return it->mapToScene(QPointF(x, y)).toPoint(); }

    void click(QQuickItem* it, Qt::MouseButton button = Qt::LeftButton) {
        tovu::test::ui::click(qw(), it, button);
        settle();
    }
    void click_at(QQuickItem* it, double x, double y, Qt::MouseButton button = Qt::LeftButton) {
        tovu::test::ui::click_at(qw(), point_in(it, x, y), button);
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
        (void)tovu::test::ui::send_wheel(qw(), scene_rect(it).center(), QPoint(0, delta_y), mods);
        settle();
    }
    void key(Qt::Key k, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
        tovu::test::ui::send_key(qw(), k, text, mods);
        settle();
    }
    void type(QQuickItem* field, const QString& text) {
        click(field);
        tovu::test::ui::type_text(qw(), text);
        settle();
    }

    std::unique_ptr<MainWindow> w;
};

}  // namespace tovu::rec::window::test
