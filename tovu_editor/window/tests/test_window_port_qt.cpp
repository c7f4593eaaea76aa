// The port as the markup sees it: every property under the camelCase of its
// port member's name with its start value and change signal, writes that change nothing, and callbacks
// that reach the program only from the window's own thread while it lives.
#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QSignalSpy>
#include <QThread>

#include <cctype>
#include <cmath>
#include <thread>

#include "qt_test_support/ui_test.hpp"
#include "window/qml_editor_window.hpp"

namespace tovu::editor {
namespace {

// The window object and its view models: the one that has the property `name`
// (none when no object has it).
QObject* holder(QmlEditorWindow& w, const char* name) {
    // The window is asked before its models, so a name that both carry resolves to the window.
    // indexOfProperty also finds inherited properties and gives -1 for an unknown name.
    if (w.metaObject()->indexOfProperty(name) >= 0) return &w;
    // Only direct children are searched, so a view model must have the window as its QObject
    // parent to be found here. A PositionModel is passed over even when it has the property, so a
    // row list is not taken for a holder.
    for (QObject* model : w.children())
        if (model->metaObject()->indexOfProperty(name) >= 0 && qobject_cast<PositionModel*>(model) == nullptr)
            return model;
    return nullptr;
}

// A port member's name as the markup spells it: `play_stop_clicked_2` is
// `playStopClicked2`; the slider's release is `monitorVolumeCommitted`, as
// `monitorVolumeChanged` signals the volume property.
QByteArray qml_name(const char* name) {
    if (QByteArray(name) == "monitor_volume_changed") return "monitorVolumeCommitted";
    QByteArray out;
    bool upper = false;
    // An underscore is dropped and only raises the flag for the next character: in `key_pressed`
    // the `p` becomes `P`, giving `keyPressed`. A digit has no upper case, so `_2` simply becomes
    // `2`.
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c == '_') {
            upper = true;
            continue;
        }
        // toupper is undefined for negative values other than EOF, hence the step through unsigned
        // char where char is signed.
        out += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = false;
    }
    return out;
}

// Properties are checked against a list kept by hand, callbacks against what the port itself hands
// out through visit_callbacks. A callback added to that visit changes the count below, while a new
// property has to be entered in the list here.
TEST(QmlPort, EveryPortMemberIsAPropertyOrMethodUnderItsCamelCaseName) {
    QmlEditorWindow w;
    int properties = 0;
    // ASSERT_ returns only from the enclosing function, which here is the lambda, so one bad name
    // does not keep the names after it from being checked. Counting comes first so that a failing
    // name still counts.
    auto check_property = [&](const char* name) {
        ++properties;
        QObject* owner = holder(w, name);
        ASSERT_NE(owner, nullptr) << name;
        const QMetaObject* meta = owner->metaObject();
        const int i = meta->indexOfProperty(name);
        ASSERT_GE(i, 0) << name;
        const QMetaProperty p = meta->property(i);
        ASSERT_TRUE(p.hasNotifySignal()) << name;
        EXPECT_EQ(QByteArray(p.notifySignal().name()), QByteArray(name) + "Changed");
    };
    for (const char* name : {"windowTitle",
                             "statusText",
                             "fileInfoText",
                             "cursorPositionText",
                             "selectionText",
                             "zoomText",
                             "loudnessReadoutText",
                             "documentTabs",
                             "activeDocument",
                             "hasDocument",
                             "hasSelection",
                             "canPaste",
                             "canSave",
                             "canUndo",
                             "canRedo",
                             "channelCount",
                             "isPlaying",
                             "playbackLevelLeft",
                             "playbackLevelRight",
                             "viewFollowsCursor",
                             "firstChannelImage",
                             "secondChannelImage",
                             "timeRulerImage",
                             "overviewImage",
                             "spectrumImage",
                             "cursorX",
                             "playheadX",
                             "selectionX",
                             "selectionWidth",
                             "markerPositions",
                             "overviewViewX",
                             "overviewViewWidth",
                             "overviewCursorX",
                             "overviewPlayheadX",
                             "overviewMarkerPositions",
                             "channelTargetOptions",
                             "outputDeviceOptions",
                             "saveFormatOptions",
                             "saveRateOptions",
                             "waveformWidth",
                             "waveformHeight",
                             "overviewWidth",
                             "loopEnabled",
                             "showSpectrogram",
                             "showSpectrum",
                             "monitorVolume",
                             "outputDeviceText",
                             "saveFormatText",
                             "saveRateText",
                             "ditherEnabled",
                             "channelTargetText",
                             "fadePreviewEnabled",
                             "gainDb",
                             "peakTargetDb",
                             "truePeakTargetDb",
                             "messageBoxText",
                             "messageBoxButton1Text",
                             "messageBoxButton2Text",
                             "messageBoxButton3Text",
                             "messageBoxVisible",
                             "messageBoxEscapeAnswer",
                             "presetNames",
                             "selectedPreset",
                             "presetName",
                             "presetTargetLufs",
                             "presetTruePeakDb",
                             "presetCompressorEnabled",
                             "presetThresholdDb",
                             "presetRatioText",
                             "presetAttackMs",
                             "presetReleaseMs",
                             "presetKneeDb",
                             "compressorCurvePath",
                             "compressorThresholdPath",
                             "compressorHandle0X",
                             "compressorHandle0Y",
                             "compressorHandle1X",
                             "compressorHandle1Y",
                             "compressorHandle2X",
                             "compressorHandle2Y",
                             "loudnessDialogVisible",
                             "editorSettings",
                             "settingsMessageText",
                             "settingsDialogVisible",
                             "silenceDialogThresholdDb",
                             "silenceDialogMinMs",
                             "silenceDialogReplaceMarkers",
                             "silenceDialogVisible",
                             "progressText",
                             "progressLogText",
                             "progressCancellable",
                             "progressVisible"})
        check_property(name);
    // The first 55 names end with `truePeakTargetDb`; the 37 dialog properties start at
    // `messageBoxText`. The sum checks the length of this list, so a port property that was never
    // listed does not show here.
    EXPECT_EQ(properties, 55 + 37);
    int callbacks = 0;
    auto check_method = [&](const char* port_name) {
        ++callbacks;
        const QByteArray name = qml_name(port_name);
        bool found = false;
        std::vector<const QObject*> owners{&w};
        for (const QObject* model : w.children()) owners.push_back(model);
        for (const QObject* owner : owners) {
            const QMetaObject* meta = owner->metaObject();
            // Starting at methodOffset leaves out inherited methods, so one of the same name in a
            // base class cannot satisfy the check. The index is absolute and methodCount includes
            // the inherited ones, which makes it the right end.
            for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
                found |= meta->method(i).name() == name && meta->method(i).methodType() == QMetaMethod::Method;
        }
        EXPECT_TRUE(found) << port_name;
    };
    EditorWindow& port = w;
    port.visit_callbacks([&](const auto& callback) { check_method(callback.name()); });
    // The loop alone would pass over a callback that dropped out of the visit; the fixed total of
    // 35 catches it.
    EXPECT_EQ(callbacks, 22 + 13);
}

// Reads each property of a fresh window through the meta object and compares it with the value it
// must hold before the program writes anything. Pictures and settings are checked after the table.
TEST(QmlPort, StartValuesOfAllProperties) {
    QmlEditorWindow w;
    // The empty lists need a type: a bare `{}` in the table would make an invalid QVariant, which
    // is not equal to an empty list.
    const QStringList no_strings;
    const QList<double> no_floats;
    const struct {
        const char* name;
        QVariant value;
    } table[] = {
        {"windowTitle", QString("tovu_editor")},
        {"statusText", QString()},
        {"fileInfoText", QString()},
        {"cursorPositionText", QString()},
        {"selectionText", QString()},
        {"zoomText", QString()},
        {"loudnessReadoutText", QString()},
        {"documentTabs", no_strings},
        {"activeDocument", -1},
        {"hasDocument", false},
        {"hasSelection", false},
        {"canPaste", false},
        {"canSave", false},
        {"canUndo", false},
        {"canRedo", false},
        {"channelCount", 1},
        {"isPlaying", false},
        {"playbackLevelLeft", 0.0f},
        {"playbackLevelRight", 0.0f},
        {"viewFollowsCursor", true},
        {"cursorX", -1.0f},
        {"playheadX", -1.0f},
        {"selectionX", -1.0f},
        {"selectionWidth", 0.0f},
        {"markerPositions", QVariant::fromValue(no_floats)},
        {"overviewViewX", 0.0f},
        {"overviewViewWidth", 0.0f},
        {"overviewCursorX", -1.0f},
        {"overviewPlayheadX", -1.0f},
        {"overviewMarkerPositions", QVariant::fromValue(no_floats)},
        {"channelTargetOptions", no_strings},
        {"outputDeviceOptions", no_strings},
        {"saveFormatOptions", no_strings},
        {"saveRateOptions", no_strings},
        {"waveformWidth", 0.0f},
        {"waveformHeight", 0.0f},
        {"overviewWidth", 0.0f},
        {"loopEnabled", false},
        {"showSpectrogram", false},
        {"showSpectrum", false},
        {"monitorVolume", 0.0f},
        {"outputDeviceText", QString("Standard")},
        {"saveFormatText", QString("Wie Eingangsformat")},
        {"saveRateText", QString("Original")},
        {"ditherEnabled", true},
        {"channelTargetText", QString("Beide")},
        {"fadePreviewEnabled", false},
        {"gainDb", -3.0f},
        {"peakTargetDb", -1.0f},
        {"truePeakTargetDb", -1.0f},
        // Dialogs.
        {"messageBoxText", QString()},
        {"messageBoxButton1Text", QString()},
        {"messageBoxButton2Text", QString()},
        {"messageBoxButton3Text", QString()},
        {"messageBoxVisible", false},
        {"messageBoxEscapeAnswer", -1},
        {"presetNames", no_strings},
        {"selectedPreset", -1},
        {"presetName", QString()},
        {"presetTargetLufs", 0.0f},
        {"presetTruePeakDb", 0.0f},
        {"presetCompressorEnabled", true},
        {"presetThresholdDb", 0.0f},
        {"presetRatioText", QString()},
        {"presetAttackMs", 0.0f},
        {"presetReleaseMs", 0.0f},
        {"presetKneeDb", 0.0f},
        {"compressorCurvePath", QString()},
        {"compressorThresholdPath", QString()},
        {"compressorHandle0X", 0.0f},
        {"compressorHandle0Y", 0.0f},
        {"compressorHandle1X", 0.0f},
        {"compressorHandle1Y", 0.0f},
        {"compressorHandle2X", 0.0f},
        {"compressorHandle2Y", 0.0f},
        {"loudnessDialogVisible", false},
        {"settingsMessageText", QString()},
        {"settingsDialogVisible", false},
        {"silenceDialogThresholdDb", 0.0f},
        {"silenceDialogMinMs", 0.0f},
        {"silenceDialogReplaceMarkers", false},
        {"silenceDialogVisible", false},
        {"progressText", QString()},
        {"progressLogText", QString()},
        {"progressCancellable", true},
        {"progressVisible", false},
    };
    int checked = 0;
    for (const auto& row : table) {
        const QVariant actual = holder(w, row.name)->property(row.name);
        // property() returns an invalid QVariant for an unknown name; the test stops there and
        // names the row.
        ASSERT_TRUE(actual.isValid()) << row.name;
        EXPECT_EQ(actual, row.value) << row.name << ": " << actual.toString().toStdString();
        ++checked;
    }
    // The five pictures start empty, the settings record at zero.
    for (const char* name :
         {"firstChannelImage", "secondChannelImage", "timeRulerImage", "overviewImage", "spectrumImage"}) {
        EXPECT_TRUE(holder(w, name)->property(name).value<QImage>().isNull()) << name;
        ++checked;
    }
    EXPECT_EQ(holder(w, "editorSettings")->property("editorSettings").value<EditorSettingsGadget>(),
              EditorSettingsGadget{});
    ++checked;
    // 86 table rows, five pictures and the settings record make 92, the same as the 55 + 37 names
    // of the test above. A property added there needs a start value here.
    EXPECT_EQ(checked, 92);
}

// Writes go in from both sides, through the port as the program does and through setProperty from
// the Qt side. First come values already held, then real changes, some of them written twice.
TEST(QmlPort, OnlyARealChangeIsSignalledFromEitherSide) {
    QmlEditorWindow w;
    EditorWindow& port = w;
    // A spy counts only from its creation on, so all five are set up before the first write.
    QSignalSpy title(&w, &QmlEditorWindow::windowTitleChanged);
    QSignalSpy tabs(w.document_model(), &DocumentModel::documentTabsChanged);
    QSignalSpy level(w.status_model(), &StatusModel::playbackLevelLeftChanged);
    QSignalSpy width(&w, &QmlEditorWindow::waveformWidthChanged);
    QSignalSpy settings(w.settings_dialog_model(), &SettingsDialogModel::editorSettingsChanged);

    port.window_title.set("tovu_editor");
    port.document_tabs.set({});
    port.playback_level_left.set(0.0f);
    holder(w, "waveformWidth")->setProperty("waveformWidth", 0.0);
    port.dialogs().editor_settings.set({});
    // No count can be negative, so a sum of zero means zero for each spy.
    EXPECT_EQ(title.count() + tabs.count() + level.count() + width.count() + settings.count(), 0);

    port.window_title.set("tovu_editor – a.wav");
    port.document_tabs.set({"a.wav"});
    port.document_tabs.set({"a.wav"});
    port.playback_level_left.set(0.5f);
    holder(w, "waveformWidth")->setProperty("waveformWidth", 1188.0);
    holder(w, "waveformWidth")->setProperty("waveformWidth", 1188.0);
    EditorSettingsGadget changed;
    changed.undo_disk = true;
    // One changed flag, `undo_disk`, is enough to make the record differ from the default one, and
    // it must arrive in the port's own record below.
    holder(w, "editorSettings")->setProperty("editorSettings", QVariant::fromValue(changed));
    EXPECT_EQ(title.count(), 1);
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(level.count(), 1);
    EXPECT_EQ(width.count(), 1);
    EXPECT_EQ(settings.count(), 1);
    EXPECT_FLOAT_EQ(port.waveform_width.get(), 1188.0f);
    EXPECT_TRUE(port.dialogs().editor_settings.get().undo_disk);
    // The dash lies outside ASCII, so this also shows that the port's text is taken as UTF-8; read
    // byte by byte it would come out as several wrong characters.
    EXPECT_EQ(holder(w, "windowTitle")->property("windowTitle").toString(), QString::fromUtf8("tovu_editor – a.wav"));
}

TEST(QmlPort, PicturesReachTheMarkupAsImagesOfTheirSize) {
    QmlEditorWindow w;
    EditorWindow& port = w;
    Image picture;
    picture.width = 3;
    picture.height = 2;
    picture.pixels.assign(3 * 2 * 4, 0);
    // With four bytes per pixel and no padding between rows, pixel (1, 1) has the index 1 * 3 + 1
    // = 4, so its bytes start at 16: red at 16, alpha at 19. Were red and blue exchanged on the
    // way, the colour check below would see blue.
    picture.pixels[4 * 4 + 0] = 255;  // pixel (1, 1) red
    picture.pixels[4 * 4 + 3] = 255;
    port.first_channel_image.set(picture);
    const QImage shown = holder(w, "firstChannelImage")->property("firstChannelImage").value<QImage>();
    ASSERT_EQ(shown.size(), QSize(3, 2));
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(255, 0, 0, 255));
    // A picture whose pixels do not fill its size is shown as none.
    picture.pixels.resize(5);
    // Five bytes are left where 3 x 2 pixels need 24. The picture shown before must go as well, so
    // the null image below is the answer to this write.
    port.first_channel_image.set(picture);
    EXPECT_TRUE(holder(w, "firstChannelImage")->property("firstChannelImage").value<QImage>().isNull());
}

// A new list is compared with the rows already there and only the difference is signalled, so a
// view can keep the items of untouched rows. The four spies show which kind of change each write
// caused.
TEST(QmlPort, PositionListsUpdateTheirModelsInPlace) {
    QmlEditorWindow w;
    EditorWindow& port = w;
    PositionModel* model = w.wave_view_model()->marker_positions_model();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    port.marker_positions.set({-1.0f, 0.0f, 250.0f});
    EXPECT_EQ(inserted.count(), 1);
    port.marker_positions.set({-1.0f, 10.0f, 250.0f, 300.0f});
    // Rows 0 and 2 keep -1 and 250, row 1 goes from 0 to 10 and row 3 is new, so there is one
    // change and one further insertion. It is an ASSERT because the next lines read the first
    // recorded signal.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 1);
    EXPECT_EQ(inserted.count(), 2);
    // Going from four rows to one takes away the last three in a single removal.
    port.marker_positions.set({-1.0f});
    EXPECT_EQ(removed.count(), 1);
    // A reset would make a view rebuild all its items, so none of the writes above may cause one.
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->data(model->index(0), PositionModel::PositionRole).toDouble(), -1.0);
    // A NaN written twice is no change.
    port.marker_positions.set({std::nanf("")});
    port.marker_positions.set({std::nanf("")});
    // The first NaN replaces -1 and gives the second change, after the one for row 1. NaN is
    // unequal to itself, so a plain comparison would signal the second write too and make it
    // three.
    EXPECT_EQ(changed.count(), 2);
}

// Both conditions are tried with callbacks installed that would answer, so silence means the call
// was held back before them. A held back call that owes an answer gives false.
TEST(QmlPort, CallbacksReachTheProgramOnlyFromTheWindowsThreadWhileAttached) {
    QmlEditorWindow w;
    EditorWindow& port = w;
    int clicks = 0;
    // A wrong argument adds 100 instead of 1, so the count tells a garbled call from a missing
    // one.
    port.waveform_clicked.install([&](float x) { clicks += x == 12.5f ? 1 : 100; });
    port.key_pressed.install([](const std::string& text, bool ctrl, bool) { return text == "z" && ctrl; });
    w.wave_view_model()->waveformClicked(12.5);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(w.keyPressed("z", true, false));

    // Starts as true, so the false checked below must have been written by the call on the other
    // thread.
    bool other_thread_answer = true;
    // The join comes before the checks, so `clicks` and the answer are read after the thread has
    // ended and plain variables are enough.
    std::thread([&] {
        w.wave_view_model()->waveformClicked(12.5);
        other_thread_answer = w.keyPressed("z", true, false);
    }).join();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(other_thread_answer);

    // From here even the window's own thread gets nothing through, although both callbacks are
    // still installed.
    w.detach();
    w.wave_view_model()->waveformClicked(12.5);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(w.keyPressed("z", true, false));
}

// Navigation keys and Delete go out by name, even though Delete carries the text 0x7f. Ctrl+Z goes
// out as the control character it arrives with, and Ctrl+S, which has no text here, as the lower
// case letter of its key.
TEST(QmlPort, KeysWithoutTextAreEncodedAndNothingGoesOutUnderAnOverlay) {
    QmlEditorWindow w;
    EditorWindow& port = w;
    std::vector<std::string> keys;
    port.key_pressed.install([&](const std::string& text, bool ctrl, bool shift) {
        // Ctrl adds `+c` and Shift `+s`, so Shift with Right is logged as `Right+s`. The callback
        // answers true each time, so a false from forwardKey shows that it was not asked.
        keys.push_back(text + (ctrl ? "+c" : "") + (shift ? "+s" : ""));
        return true;
    });
    EXPECT_TRUE(w.forwardKey(Qt::Key_Left, "", Qt::NoModifier));
    EXPECT_TRUE(w.forwardKey(Qt::Key_Right, "", Qt::ShiftModifier));
    w.forwardKey(Qt::Key_PageUp, "", 0);
    w.forwardKey(Qt::Key_PageDown, "", 0);
    w.forwardKey(Qt::Key_Home, "", 0);
    w.forwardKey(Qt::Key_End, "", 0);
    w.forwardKey(Qt::Key_Delete, "\x7f", 0);
    w.forwardKey(Qt::Key_Z, "\x1a", Qt::ControlModifier);
    w.forwardKey(Qt::Key_S, "", Qt::ControlModifier);
    // Space was offered before the focused element; a key without any text is not offered.
    EXPECT_FALSE(w.forwardKey(Qt::Key_Space, " ", 0));
    EXPECT_FALSE(w.forwardKey(Qt::Key_Shift, "", Qt::ShiftModifier));
    // Eleven calls leave nine entries, as Space and Shift add none. The hex escape in `\x1a+c`
    // ends at the plus sign, which is no hex digit.
    EXPECT_EQ(keys, (std::vector<std::string>{"Left", "Right+s", "PageUp", "PageDown", "Home", "End", "Delete",
                                              "\x1a+c", "s+c"}));
    // Left went out in the first call of this test, so its refusal now comes from the visible
    // progress dialog.
    port.dialogs().progress_visible.set(true);
    EXPECT_FALSE(w.forwardKey(Qt::Key_Left, "", 0));
    EXPECT_EQ(keys.size(), 9u);
}

}  // namespace
}  // namespace tovu::editor

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}
