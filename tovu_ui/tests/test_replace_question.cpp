// The question before a file is replaced, in a window of its own: it is
// answered by its buttons or Escape only; a press of any mouse button beside
// it answers nothing and leaves it open.
#include "tovu/ui/qml_module.hpp"

#include "qt_test_support/ui_test.hpp"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace {

using namespace tovu::test::ui;

// The window counts the question's two answers in properties of its own, which the test reads by
// name. The alias is what lets the test reach the question from outside; an id alone is not
// visible to C++.
constexpr const char* kWindow = R"(
import QtQuick
import QtQuick.Controls
import Tovu.Ui
ApplicationWindow {
    id: window
    width: 640
    height: 480
    visible: true
    property int acceptCount: 0
    property int rejectCount: 0
    property alias ask: ask
    ReplaceQuestion {
        id: ask
        question: "/home/chor/neu.wav gibt es schon. Ersetzen?"
        onAccepted: window.acceptCount += 1
        onRejected: window.rejectCount += 1
    }
}
)";

TEST(ReplaceQuestion, APressBesideItAnswersNothingAndEscapeCancels) {
    QQmlEngine engine;
    tovu::ui::install_qml_module(engine);
    QQmlComponent component(&engine);
    component.setData(kWindow, QUrl(QStringLiteral("replace_question_test.qml")));
    // Declared after the engine and so destroyed before it; the window must not outlive the engine
    // that runs its bindings.
    std::unique_ptr<QObject> made(component.create());
    ASSERT_TRUE(made) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    ASSERT_TRUE(window);
    QObject* ask = made->property("ask").value<QObject*>();
    ASSERT_TRUE(ask);
    QMetaObject::invokeMethod(ask, "open");
    ASSERT_TRUE(process_until([&] { return ask->property("opened").toBool(); }));
    // The box is measured only after the window has come to rest, since the points to press are
    // worked out from its final place.
    settle(window);
    QQuickItem* box = find_item(window, QStringLiteral("replace_box"));
    ASSERT_TRUE(box);
    const QRectF inside = scene_rect(box);
    // Two points lie 5 from opposite corners of the 640 by 480 window, the third just 10 above the
    // box, where a press narrowly misses it.
    for (const QPointF at : {QPointF(5, 5), QPointF(635, 475), QPointF(inside.center().x(), inside.top() - 10)}) {
        // Guards the test itself: if the box grew over one of the points, the press would land on
        // it and prove nothing.
        ASSERT_FALSE(inside.contains(at));
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            click_at(window, at, button);
            settle(window);
            EXPECT_TRUE(ask->property("visible").toBool()) << "closed by a press at " << at.x() << "," << at.y();
        }
    }
    // The counts are read after all nine presses, so an answer given without closing the question
    // would show up too.
    EXPECT_EQ(made->property("rejectCount").toInt(), 0);
    EXPECT_EQ(made->property("acceptCount").toInt(), 0);

    send_key(window, Qt::Key_Escape);
    EXPECT_TRUE(process_until([&] { return !ask->property("visible").toBool(); })) << "Escape does not cancel";
    // Exactly one rejection: Escape must neither close the question silently nor report the answer
    // twice.
    EXPECT_EQ(made->property("rejectCount").toInt(), 1);
    EXPECT_EQ(made->property("acceptCount").toInt(), 0);
}

}  // namespace

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv, {.offscreen = true});
}
