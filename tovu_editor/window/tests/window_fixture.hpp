// The editor window built, shown and laid out (offscreen, software
// renderer), with every callback recorded and helpers for real input.
#pragma once

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "qt_test_support/ui_test.hpp"
#include "window/editor_window_host.hpp"

namespace tovu::editor::test {

using namespace tovu::test::ui;

// "name arg arg …" of one raised callback.
template <class... A>
std::string describe(const char* name, const A&... a) {
    std::ostringstream out;
    out << std::boolalpha << name;
    ((out << ' ' << a), ...);
    return out.str();
}

template <class R, class... A>
void record(Callback<R(A...)>& callback, std::vector<std::string>& log) {
    callback.install([&log, name = callback.name()](A... a) -> R {
        log.push_back(describe(name, a...));
        if constexpr (!std::is_void_v<R>) return R{};
    });
}

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override { open(1200, 720); }
    void TearDown() override { host.reset(); }

    void open(int width, int height) {
        host.reset();
        auto created = EditorWindowHost::create();
        ASSERT_TRUE(created.has_value()) << created.error().to_string();
        host = std::move(*created);
        qw()->resize(width, height);
        qw()->show();
        settle();
    }
    // Records every callback of the window and its dialogs into `calls`.
    void record_all() {
        port().visit_callbacks([&](auto& callback) { record(callback, calls); });
    }

    void settle() { tovu::test::ui::settle(qw(), 3); }
    void resize(int width, int height) {
        qw()->resize(width, height);
        settle();
    }

    QQuickWindow* qw() const { return host->window(); }
    EditorWindow& port() { return host->port(); }
    EditorDialogs& dialogs() { return host->port().dialogs(); }
    QmlEditorWindow& qport() { return host->port(); }

    QQuickItem* item(const QString& name) {
        QQuickItem* found = find_item(qw()->contentItem(), name);
        EXPECT_NE(found, nullptr) << "no element " << name.toStdString();
        return found;
    }
    QQuickItem* maybe_item(const QString& name) { return find_item(qw()->contentItem(), name); }
    QRectF rect(const QString& name) {
        QQuickItem* it = item(name);
        return it ? scene_rect(it) : QRectF();
    }
    // The scene point at (x, y) inside the element.
    QPoint at(const QString& name, double x, double y) {
        QQuickItem* it = item(name);
        return it ? it->mapToScene(QPointF(x, y)).toPoint() : QPoint();
    }

    std::unique_ptr<EditorWindowHost> host;
    std::vector<std::string> calls;
};

}  // namespace tovu::editor::test
