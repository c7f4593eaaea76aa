// Pointer and key input reaching the window's callbacks through real events.
#include "window_fixture.hpp"

#include <QQmlComponent>
#include <QQmlEngine>

namespace tovu::editor::test {
namespace {

class Input : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        record_all();
        port().document_tabs.set({"a.wav", "b.wav"});
        port().active_document.set(0);
        settle();
    }
    QPoint wave(double x, double y = 100) { return at("WaveformArea", x, y); }
};

TEST_F(Input, WaveformClickDragButtonsAndDoubleClick) {
    // A click: the press x, the release, the click.
    QTest::mouseClick(qw(), Qt::LeftButton, {}, wave(100));
    EXPECT_EQ(calls, (std::vector<std::string>{"waveform_pressed", "waveform_released", "waveform_clicked 100"}));
    calls.clear();

    // A left drag reports the press x and the current x on every move.
    QTest::mousePress(qw(), Qt::LeftButton, {}, wave(50));
    QTest::mouseMove(qw(), wave(80));
    QTest::mouseMove(qw(), wave(120, 300));
    QTest::mouseRelease(qw(), Qt::LeftButton, {}, wave(120, 300));
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "waveform_pressed");
    EXPECT_EQ(calls[1], "waveform_dragged 50 80");
    EXPECT_EQ(calls[2], "waveform_dragged 50 120");
    EXPECT_EQ(calls[3], "waveform_released");
    calls.clear();

    // Right and middle presses; their moves drag nothing, their releases raise nothing.
    QTest::mousePress(qw(), Qt::RightButton, {}, wave(30));
    QTest::mouseMove(qw(), wave(60));
    QTest::mouseRelease(qw(), Qt::RightButton, {}, wave(60));
    QTest::mousePress(qw(), Qt::MiddleButton, {}, wave(40));
    QTest::mouseRelease(qw(), Qt::MiddleButton, {}, wave(40));
    EXPECT_EQ(calls, (std::vector<std::string>{"marker_right_clicked 30", "select_between_markers 40"}));
    calls.clear();

    // A second lane is covered by the same pointer area.
    port().channel_count.set(2);
    settle();
    QTest::mousePress(qw(), Qt::RightButton, {}, wave(70, 400));
    QTest::mouseRelease(qw(), Qt::RightButton, {}, wave(70, 400));
    EXPECT_EQ(calls, (std::vector<std::string>{"marker_right_clicked 70"}));
    calls.clear();

    QTest::mouseDClick(qw(), Qt::LeftButton, {}, wave(10));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "play_stop_clicked_2"), calls.end());
}

TEST_F(Input, WheelPassesTheVerticalOrElseTheHorizontalDeltaAndDragsWhileHeld) {
    send_wheel(qw(), wave(10), QPoint(0, 120), Qt::ControlModifier);
    send_wheel(qw(), wave(10), QPoint(-120, 0));
    send_wheel(qw(), wave(10), QPoint(30, -240));
    EXPECT_EQ(calls, (std::vector<std::string>{"waveform_wheel 120 true", "waveform_wheel -120 false",
                                               "waveform_wheel -240 false"}));
    calls.clear();
    QTest::mousePress(qw(), Qt::LeftButton, {}, wave(20));
    send_wheel(qw(), wave(20), QPoint(0, 120));
    QTest::mouseRelease(qw(), Qt::LeftButton, {}, wave(20));
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "waveform_pressed");
    EXPECT_EQ(calls[1], "waveform_wheel 120 false");
    EXPECT_EQ(calls[2], "waveform_dragged 20 20");
}

TEST_F(Input, OverviewReportsPressAndMovesAsUnclampedShares) {
    const QRectF strip = rect("OverviewStrip");
    QTest::mousePress(qw(), Qt::LeftButton, {}, at("OverviewStrip", 594, 20));
    QTest::mouseMove(qw(), QPoint(int(strip.x()) - 100, 170));
    QTest::mouseMove(qw(), QPoint(int(strip.right()) + 100, 170));
    QTest::mouseRelease(qw(), Qt::LeftButton, {}, QPoint(int(strip.right()) + 100, 170));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "scrollbar_moved 0.5");
    EXPECT_LT(std::stof(calls[1].substr(16)), 0.0f);
    EXPECT_GT(std::stof(calls[2].substr(16)), 1.0f);
    // The overview has no wheel.
    calls.clear();
    send_wheel(qw(), at("OverviewStrip", 20, 20), QPoint(0, 120));
    EXPECT_TRUE(calls.empty());
}

TEST_F(Input, TabBodySelectsAndCrossOnlyCloses) {
    QList<QQuickItem*> tabs;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
        if (it->objectName() == "DocumentTab") tabs.append(it);
        for (QQuickItem* c : it->childItems()) walk(c);
    };
    walk(item("DocumentTabStrip"));
    ASSERT_EQ(tabs.size(), 2);
    std::sort(tabs.begin(), tabs.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    click(qw(), find_item(tabs[1], "DocumentTabLabel"));
    click(qw(), find_item(tabs[1], "DocumentTabCloseArea"));
    EXPECT_EQ(calls, (std::vector<std::string>{"document_tab_selected 1", "document_close_requested 1"}));
    // Hovering the cross paints it red.
    QQuickItem* cross = find_item(tabs[0], "DocumentTabClose");
    QTest::mouseMove(qw(), scene_rect(cross).center().toPoint());
    settle();
    EXPECT_EQ(cross->property("color").value<QColor>(), QColor("#aa3333"));
}

TEST_F(Input, OverlayShieldEatsPressesHoverAndTheWheel) {
    // The pointer rests on a toolbar button: it lights up and shows its tip.
    QQuickItem* button = item("button_save");
    const QPoint on_button = scene_rect(button).center().toPoint();
    QTest::mouseMove(qw(), on_button);
    settle();
    EXPECT_TRUE(button->property("hovered").toBool());
    QTest::mouseMove(qw(), wave(300));
    settle();
    dialogs().message_box_visible.set(true);
    dialogs().progress_visible.set(true);
    settle();
    // Under the dialog's backdrop the same button neither lights up nor
    // shows its tooltip, however long the pointer rests there.
    QTest::mouseMove(qw(), on_button);
    settle();
    EXPECT_FALSE(button->property("hovered").toBool());
    QQuickItem* tip = find_item(button, "tooltip_area");
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->property("hovered").toBool());
    QTest::mouseMove(qw(), on_button + QPoint(2, 1));
    settle();
    EXPECT_FALSE(button->property("hovered").toBool());
    QTest::mouseClick(qw(), Qt::LeftButton, {}, wave(100));
    QTest::mouseClick(qw(), Qt::RightButton, {}, wave(100));
    QTest::mouseClick(qw(), Qt::LeftButton, {}, at("OverviewStrip", 10, 10));
    EXPECT_TRUE(calls.empty());
    send_wheel(qw(), wave(100), QPoint(0, 120));
    EXPECT_TRUE(calls.empty()) << "the wheel reached the waveform under the dialog";
}

TEST_F(Input, SpaceGoesToTheProgramFirstOtherKeysOnlyWhenUnused) {
    // A text field with the focus, as a dialog's field would have it.
    QQmlComponent component(qmlEngine(qw()->contentItem()));
    component.setData("import QtQuick\nTextInput { width: 100; height: 20; focus: true }", QUrl());
    auto* field = qobject_cast<QQuickItem*>(component.create());
    ASSERT_NE(field, nullptr);
    field->setParentItem(item("StatusRow"));
    field->forceActiveFocus();
    settle();

    bool handle_space = true;
    std::vector<std::string> keys;
    port().key_pressed.install([&](const std::string& text, bool, bool) {
        keys.push_back(text);
        return text != " " || handle_space;
    });
    send_key(qw(), Qt::Key_Space, " ");
    EXPECT_EQ(field->property("text").toString(), "");
    handle_space = false;
    send_key(qw(), Qt::Key_Space, " ");
    EXPECT_EQ(field->property("text").toString(), " ");
    // The field uses Left itself; PageUp and Ctrl+S it does not use.
    send_key(qw(), Qt::Key_Left);
    send_key(qw(), Qt::Key_PageUp);
    send_key(qw(), Qt::Key_S, "\x13", Qt::ControlModifier);
    EXPECT_EQ(keys, (std::vector<std::string>{" ", " ", "PageUp", "\x13"}));

    // A click into the waveform gives the key scope the focus back.
    keys.clear();
    QTest::mouseClick(qw(), Qt::LeftButton, {}, wave(5));
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Delete, Qt::Key_PageDown})
        send_key(qw(), key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Left", "Right", "Home", "End", "Delete", "PageDown"}));

    // Nothing while a dialog is shown.
    keys.clear();
    dialogs().silence_dialog_visible.set(true);
    settle();
    send_key(qw(), Qt::Key_Space, " ");
    send_key(qw(), Qt::Key_Delete);
    EXPECT_TRUE(keys.empty());
    dialogs().silence_dialog_visible.set(false);
    settle();
    delete field;

    // Once a dialog in which a field or a check box was clicked closes, the
    // keys reach the program again without a click into the waveform.
    const struct {
        const char* control;
        Property<bool>* shown;
    } dialog_cases[] = {
        {"SilenceThreshold", &dialogs().silence_dialog_visible},
        {"SilenceReplace", &dialogs().silence_dialog_visible},
        {"SettingsUndoDisk", &dialogs().settings_dialog_visible},
        {"PresetName", &dialogs().loudness_dialog_visible},
    };
    for (const auto& c : dialog_cases) {
        c.shown->set(true);
        settle();
        QQuickItem* control = item(c.control);
        ASSERT_NE(control, nullptr) << c.control;
        click(qw(), control);
        settle();
        c.shown->set(false);
        settle();
        keys.clear();
        send_key(qw(), Qt::Key_Delete);
        send_key(qw(), Qt::Key_Z, "\x1a", Qt::ControlModifier);
        send_key(qw(), Qt::Key_Left);
        EXPECT_EQ(keys, (std::vector<std::string>{"Delete", "\x1a", "Left"})) << c.control;
    }
}

TEST_F(Input, NothingReachesTheProgramOnceTheWindowIsGoing) {
    qport().detach();
    QTest::mouseClick(qw(), Qt::LeftButton, {}, wave(100));
    send_key(qw(), Qt::Key_Space, " ");
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace tovu::editor::test

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}
