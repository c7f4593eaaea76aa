// The port as the markup sees it: every property under its own name with its
// start value and change signal, writes that change nothing, and callbacks
// that reach the program only from the window's own thread while it lives.
#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QSignalSpy>
#include <QThread>

#include <cmath>
#include <thread>

#include "qt_test_support/ui_test.hpp"
#include "window/qml_editor_window.hpp"

namespace tovu::editor {
namespace {

// The window object and its view models: the one that has the property `name`
// (none when no object has it).
QObject* holder(QmlEditorWindow& w, const char* name) {
    if (w.metaObject()->indexOfProperty(name) >= 0) return &w;
    for (QObject* model : w.children())
        if (model->metaObject()->indexOfProperty(name) >= 0 && qobject_cast<PositionModel*>(model) == nullptr)
            return model;
    return nullptr;
}

TEST(QmlPort, EveryPortMemberIsAPropertyOrMethodUnderItsName) {
    QmlEditorWindow w;
    int properties = 0;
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
    for (const char* name : {"window_title",
                             "status_text",
                             "file_info_text",
                             "cursor_position_text",
                             "selection_text",
                             "zoom_text",
                             "loudness_readout_text",
                             "document_tabs",
                             "active_document",
                             "has_document",
                             "has_selection",
                             "can_paste",
                             "can_save",
                             "can_undo",
                             "can_redo",
                             "channel_count",
                             "is_playing",
                             "playback_level_left",
                             "playback_level_right",
                             "view_follows_cursor",
                             "first_channel_image",
                             "second_channel_image",
                             "time_ruler_image",
                             "overview_image",
                             "spectrum_image",
                             "cursor_x",
                             "playhead_x",
                             "selection_x",
                             "selection_width",
                             "marker_positions",
                             "overview_view_x",
                             "overview_view_width",
                             "overview_cursor_x",
                             "overview_playhead_x",
                             "overview_marker_positions",
                             "channel_target_options",
                             "output_device_options",
                             "save_format_options",
                             "save_rate_options",
                             "waveform_width",
                             "waveform_height",
                             "overview_width",
                             "loop_enabled",
                             "show_spectrogram",
                             "show_spectrum",
                             "monitor_volume",
                             "output_device_text",
                             "save_format_text",
                             "save_rate_text",
                             "dither_enabled",
                             "channel_target_text",
                             "fade_preview_enabled",
                             "gain_db",
                             "peak_target_db",
                             "true_peak_target_db",
                             "message_box_text",
                             "message_box_button_1_text",
                             "message_box_button_2_text",
                             "message_box_button_3_text",
                             "message_box_visible",
                             "message_box_escape_answer",
                             "preset_names",
                             "selected_preset",
                             "preset_name",
                             "preset_target_lufs",
                             "preset_true_peak_db",
                             "preset_compressor_enabled",
                             "preset_threshold_db",
                             "preset_ratio_text",
                             "preset_attack_ms",
                             "preset_release_ms",
                             "preset_knee_db",
                             "compressor_curve_path",
                             "compressor_threshold_path",
                             "compressor_handle_0_x",
                             "compressor_handle_0_y",
                             "compressor_handle_1_x",
                             "compressor_handle_1_y",
                             "compressor_handle_2_x",
                             "compressor_handle_2_y",
                             "loudness_dialog_visible",
                             "editor_settings",
                             "settings_message_text",
                             "settings_dialog_visible",
                             "silence_dialog_threshold_db",
                             "silence_dialog_min_ms",
                             "silence_dialog_replace_markers",
                             "silence_dialog_visible",
                             "progress_text",
                             "progress_log_text",
                             "progress_cancellable",
                             "progress_visible"})
        check_property(name);
    EXPECT_EQ(properties, 55 + 37);
    int callbacks = 0;
    auto check_method = [&](const char* name) {
        ++callbacks;
        bool found = false;
        std::vector<const QObject*> owners{&w};
        for (const QObject* model : w.children()) owners.push_back(model);
        for (const QObject* owner : owners) {
            const QMetaObject* meta = owner->metaObject();
            for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
                found |= meta->method(i).name() == name && meta->method(i).methodType() == QMetaMethod::Method;
        }
        EXPECT_TRUE(found) << name;
    };
    EditorWindow& port = w;
    port.visit_callbacks([&](const auto& callback) { check_method(callback.name()); });
    EXPECT_EQ(callbacks, 22 + 13);
}

TEST(QmlPort, StartValuesOfAllProperties) {
    QmlEditorWindow w;
    const QStringList no_strings;
    const QList<double> no_floats;
    const struct {
        const char* name;
        QVariant value;
    } table[] = {
        {"window_title", QString("tovu_editor")},
        {"status_text", QString()},
        {"file_info_text", QString()},
        {"cursor_position_text", QString()},
        {"selection_text", QString()},
        {"zoom_text", QString()},
        {"loudness_readout_text", QString()},
        {"document_tabs", no_strings},
        {"active_document", -1},
        {"has_document", false},
        {"has_selection", false},
        {"can_paste", false},
        {"can_save", false},
        {"can_undo", false},
        {"can_redo", false},
        {"channel_count", 1},
        {"is_playing", false},
        {"playback_level_left", 0.0f},
        {"playback_level_right", 0.0f},
        {"view_follows_cursor", true},
        {"cursor_x", -1.0f},
        {"playhead_x", -1.0f},
        {"selection_x", -1.0f},
        {"selection_width", 0.0f},
        {"marker_positions", QVariant::fromValue(no_floats)},
        {"overview_view_x", 0.0f},
        {"overview_view_width", 0.0f},
        {"overview_cursor_x", -1.0f},
        {"overview_playhead_x", -1.0f},
        {"overview_marker_positions", QVariant::fromValue(no_floats)},
        {"channel_target_options", no_strings},
        {"output_device_options", no_strings},
        {"save_format_options", no_strings},
        {"save_rate_options", no_strings},
        {"waveform_width", 0.0f},
        {"waveform_height", 0.0f},
        {"overview_width", 0.0f},
        {"loop_enabled", false},
        {"show_spectrogram", false},
        {"show_spectrum", false},
        {"monitor_volume", 0.0f},
        {"output_device_text", QString("Standard")},
        {"save_format_text", QString("Wie Eingangsformat")},
        {"save_rate_text", QString("Original")},
        {"dither_enabled", true},
        {"channel_target_text", QString("Beide")},
        {"fade_preview_enabled", false},
        {"gain_db", -3.0f},
        {"peak_target_db", -1.0f},
        {"true_peak_target_db", -1.0f},
        // Dialogs.
        {"message_box_text", QString()},
        {"message_box_button_1_text", QString()},
        {"message_box_button_2_text", QString()},
        {"message_box_button_3_text", QString()},
        {"message_box_visible", false},
        {"message_box_escape_answer", -1},
        {"preset_names", no_strings},
        {"selected_preset", -1},
        {"preset_name", QString()},
        {"preset_target_lufs", 0.0f},
        {"preset_true_peak_db", 0.0f},
        {"preset_compressor_enabled", true},
        {"preset_threshold_db", 0.0f},
        {"preset_ratio_text", QString()},
        {"preset_attack_ms", 0.0f},
        {"preset_release_ms", 0.0f},
        {"preset_knee_db", 0.0f},
        {"compressor_curve_path", QString()},
        {"compressor_threshold_path", QString()},
        {"compressor_handle_0_x", 0.0f},
        {"compressor_handle_0_y", 0.0f},
        {"compressor_handle_1_x", 0.0f},
        {"compressor_handle_1_y", 0.0f},
        {"compressor_handle_2_x", 0.0f},
        {"compressor_handle_2_y", 0.0f},
        {"loudness_dialog_visible", false},
        {"settings_message_text", QString()},
        {"settings_dialog_visible", false},
        {"silence_dialog_threshold_db", 0.0f},
        {"silence_dialog_min_ms", 0.0f},
        {"silence_dialog_replace_markers", false},
        {"silence_dialog_visible", false},
        {"progress_text", QString()},
        {"progress_log_text", QString()},
        {"progress_cancellable", true},
        {"progress_visible", false},
    };
    int checked = 0;
    for (const auto& row : table) {
        const QVariant actual = holder(w, row.name)->property(row.name);
        ASSERT_TRUE(actual.isValid()) << row.name;
        EXPECT_EQ(actual, row.value) << row.name << ": " << actual.toString().toStdString();
        ++checked;
    }
    // The five pictures start empty, the settings record at zero.
    for (const char* name :
         {"first_channel_image", "second_channel_image", "time_ruler_image", "overview_image", "spectrum_image"}) {
        EXPECT_TRUE(holder(w, name)->property(name).value<QImage>().isNull()) << name;
        ++checked;
    }
    EXPECT_EQ(holder(w, "editor_settings")->property("editor_settings").value<EditorSettingsGadget>(),
              EditorSettingsGadget{});
    ++checked;
    EXPECT_EQ(checked, 92);
}

TEST(QmlPort, OnlyARealChangeIsSignalledFromEitherSide) {
    QmlEditorWindow w;
    EditorWindow& port = w;
    QSignalSpy title(&w, &QmlEditorWindow::window_titleChanged);
    QSignalSpy tabs(w.document_model(), &DocumentModel::document_tabsChanged);
    QSignalSpy level(w.status_model(), &StatusModel::playback_level_leftChanged);
    QSignalSpy width(&w, &QmlEditorWindow::waveform_widthChanged);
    QSignalSpy settings(w.settings_dialog_model(), &SettingsDialogModel::editor_settingsChanged);

    port.window_title.set("tovu_editor");
    port.document_tabs.set({});
    port.playback_level_left.set(0.0f);
    holder(w, "waveform_width")->setProperty("waveform_width", 0.0);
    port.dialogs().editor_settings.set({});
    EXPECT_EQ(title.count() + tabs.count() + level.count() + width.count() + settings.count(), 0);

    port.window_title.set("tovu_editor – a.wav");
    port.document_tabs.set({"a.wav"});
    port.document_tabs.set({"a.wav"});
    port.playback_level_left.set(0.5f);
    holder(w, "waveform_width")->setProperty("waveform_width", 1188.0);
    holder(w, "waveform_width")->setProperty("waveform_width", 1188.0);
    EditorSettingsGadget changed;
    changed.undo_disk = true;
    holder(w, "editor_settings")->setProperty("editor_settings", QVariant::fromValue(changed));
    EXPECT_EQ(title.count(), 1);
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(level.count(), 1);
    EXPECT_EQ(width.count(), 1);
    EXPECT_EQ(settings.count(), 1);
    EXPECT_FLOAT_EQ(port.waveform_width.get(), 1188.0f);
    EXPECT_TRUE(port.dialogs().editor_settings.get().undo_disk);
    EXPECT_EQ(holder(w, "window_title")->property("window_title").toString(), QString::fromUtf8("tovu_editor – a.wav"));
}

TEST(QmlPort, PicturesReachTheMarkupAsImagesOfTheirSize) {
    QmlEditorWindow w;
    EditorWindow& port = w;
    Image picture;
    picture.width = 3;
    picture.height = 2;
    picture.pixels.assign(3 * 2 * 4, 0);
    picture.pixels[4 * 4 + 0] = 255;  // pixel (1, 1) red
    picture.pixels[4 * 4 + 3] = 255;
    port.first_channel_image.set(picture);
    const QImage shown = holder(w, "first_channel_image")->property("first_channel_image").value<QImage>();
    ASSERT_EQ(shown.size(), QSize(3, 2));
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(255, 0, 0, 255));
    // A picture whose pixels do not fill its size is shown as none.
    picture.pixels.resize(5);
    port.first_channel_image.set(picture);
    EXPECT_TRUE(holder(w, "first_channel_image")->property("first_channel_image").value<QImage>().isNull());
}

TEST(QmlPort, PositionListsUpdateTheirModelsInPlace) {
    QmlEditorWindow w;
    EditorWindow& port = w;
    PositionModel* model = w.wave_view_model()->get_marker_positions_model();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    port.marker_positions.set({-1.0f, 0.0f, 250.0f});
    EXPECT_EQ(inserted.count(), 1);
    port.marker_positions.set({-1.0f, 10.0f, 250.0f, 300.0f});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 1);
    EXPECT_EQ(inserted.count(), 2);
    port.marker_positions.set({-1.0f});
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->data(model->index(0), PositionModel::PositionRole).toDouble(), -1.0);
    // A NaN written twice is no change.
    port.marker_positions.set({std::nanf("")});
    port.marker_positions.set({std::nanf("")});
    EXPECT_EQ(changed.count(), 2);
}

TEST(QmlPort, CallbacksReachTheProgramOnlyFromTheWindowsThreadWhileAttached) {
    QmlEditorWindow w;
    EditorWindow& port = w;
    int clicks = 0;
    port.waveform_clicked.install([&](float x) { clicks += x == 12.5f ? 1 : 100; });
    port.key_pressed.install([](const std::string& text, bool ctrl, bool) { return text == "z" && ctrl; });
    w.wave_view_model()->waveform_clicked(12.5);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(w.key_pressed("z", true, false));

    bool other_thread_answer = true;
    std::thread([&] {
        w.wave_view_model()->waveform_clicked(12.5);
        other_thread_answer = w.key_pressed("z", true, false);
    }).join();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(other_thread_answer);

    w.detach();
    w.wave_view_model()->waveform_clicked(12.5);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(w.key_pressed("z", true, false));
}

TEST(QmlPort, KeysWithoutTextAreEncodedAndNothingGoesOutUnderAnOverlay) {
    QmlEditorWindow w;
    EditorWindow& port = w;
    std::vector<std::string> keys;
    port.key_pressed.install([&](const std::string& text, bool ctrl, bool shift) {
        keys.push_back(text + (ctrl ? "+c" : "") + (shift ? "+s" : ""));
        return true;
    });
    EXPECT_TRUE(w.forward_key(Qt::Key_Left, "", Qt::NoModifier));
    EXPECT_TRUE(w.forward_key(Qt::Key_Right, "", Qt::ShiftModifier));
    w.forward_key(Qt::Key_PageUp, "", 0);
    w.forward_key(Qt::Key_PageDown, "", 0);
    w.forward_key(Qt::Key_Home, "", 0);
    w.forward_key(Qt::Key_End, "", 0);
    w.forward_key(Qt::Key_Delete, "\x7f", 0);
    w.forward_key(Qt::Key_Z, "\x1a", Qt::ControlModifier);
    w.forward_key(Qt::Key_S, "", Qt::ControlModifier);
    // Space was offered before the focused element; a key without any text is not offered.
    EXPECT_FALSE(w.forward_key(Qt::Key_Space, " ", 0));
    EXPECT_FALSE(w.forward_key(Qt::Key_Shift, "", Qt::ShiftModifier));
    EXPECT_EQ(keys, (std::vector<std::string>{"Left", "Right+s", "PageUp", "PageDown", "Home", "End", "Delete",
                                              "\x1a+c", "s+c"}));
    port.dialogs().progress_visible.set(true);
    EXPECT_FALSE(w.forward_key(Qt::Key_Left, "", 0));
    EXPECT_EQ(keys.size(), 9u);
}

}  // namespace
}  // namespace tovu::editor

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}
