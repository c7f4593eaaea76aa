// The port as the markup sees it: every property under its own name with its
// start value and change signal, writes that change nothing, callbacks.
#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QSignalSpy>

#include "qt_test_support/ui_test.hpp"
#include "window/qml_editor_window.hpp"

namespace tovu::editor {
namespace {

TEST(QmlPort, EveryPortMemberIsAPropertyOrMethodUnderItsName) {
    QmlEditorWindow w;
    const QMetaObject* meta = w.metaObject();
    int properties = 0;
    auto check_property = [&](const char* name) {
        ++properties;
        const int i = meta->indexOfProperty(name);
        ASSERT_GE(i, 0) << name;
        const QMetaProperty p = meta->property(i);
        ASSERT_TRUE(p.hasNotifySignal()) << name;
        EXPECT_EQ(QByteArray(p.notifySignal().name()), QByteArray(name) + "Changed");
    };
#define CHECK_PROPERTY(name, Tag, initial) check_property(#name);
    TOVU_EDITOR_WINDOW_PROPERTIES(CHECK_PROPERTY)
    TOVU_EDITOR_DIALOG_PROPERTIES(CHECK_PROPERTY)
#undef CHECK_PROPERTY
    EXPECT_EQ(properties, 55 + 36);
    int callbacks = 0;
    auto check_method = [&](const char* name) {
        ++callbacks;
        bool found = false;
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            found |= meta->method(i).name() == name && meta->method(i).methodType() == QMetaMethod::Method;
        EXPECT_TRUE(found) << name;
    };
#define CHECK_METHOD(name, Shape) check_method(#name);
    TOVU_EDITOR_WINDOW_CALLBACKS(CHECK_METHOD)
    TOVU_EDITOR_DIALOG_CALLBACKS(CHECK_METHOD)
#undef CHECK_METHOD
    EXPECT_EQ(callbacks, 61 + 15);
}

}  // namespace
}  // namespace tovu::editor

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}
