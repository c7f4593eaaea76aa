// The editor window as the program sees it: EditorWindow with its
// properties and callbacks, the global EditorDialogs with the state and the
// callbacks of the five overlays, and the record EditorSettingsValues. The
// program reaches the window only through this port; the window (or a
// stand-in) derives from EditorWindow, shows what the properties hold and
// raises the callbacks. Every member belongs to the UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/dsp/renderer.hpp"
#include "window_port/port.hpp"

namespace tovu::editor {

using Image = waveform::RgbaImage;
using StringList = std::vector<std::string>;
using FloatList = std::vector<float>;

// The settings dialog's eight values, passed whole.
struct EditorSettingsValues {
    float target_peak_db = 0.0f;
    float target_true_peak_db = 0.0f;
    float silence_threshold_db = 0.0f;
    float pad_target_ms = 0.0f;
    float crossfade_ms = 0.0f;
    float autosave_secs = 0.0f;
    bool snap_zero_crossing = false;
    bool undo_disk = false;
    bool operator==(const EditorSettingsValues&) const = default;
};

// The text `key_pressed` carries for keys that have none of their own.
namespace key_text {
inline constexpr std::string_view left = "\u2190";
inline constexpr std::string_view right = "\u2192";
inline constexpr std::string_view page_up = "\u21DE";
inline constexpr std::string_view page_down = "\u21DF";
inline constexpr std::string_view home = "\u21F1";
inline constexpr std::string_view end = "\u21F2";
inline constexpr std::string_view del = "\u2326";
}  // namespace key_text

class EditorDialogs : public PropertyOwner {
public:
    explicit EditorDialogs(PropertyOwner* window) : window_(window) {}
    void property_changed(std::string_view name) override { window_->property_changed(name); }

    // MessageBox
    Property<std::string> message_box_text{this, "message_box_text"};
    Property<std::string> message_box_button_1_text{this, "message_box_button_1_text"};
    Property<std::string> message_box_button_2_text{this, "message_box_button_2_text"};
    Property<std::string> message_box_button_3_text{this, "message_box_button_3_text"};
    Property<bool> message_box_visible{this, "message_box_visible", false};
    // LoudnessSettingsDialog
    Property<StringList> preset_names{this, "preset_names"};
    Property<std::int32_t> selected_preset{this, "selected_preset", -1};
    Property<std::string> preset_name{this, "preset_name"};
    Property<float> preset_target_lufs{this, "preset_target_lufs", 0.0f};
    Property<float> preset_true_peak_db{this, "preset_true_peak_db", 0.0f};
    Property<bool> preset_compressor_enabled{this, "preset_compressor_enabled", true};
    Property<float> preset_threshold_db{this, "preset_threshold_db", 0.0f};
    Property<std::string> preset_ratio_text{this, "preset_ratio_text"};
    Property<float> preset_attack_ms{this, "preset_attack_ms", 0.0f};
    Property<float> preset_release_ms{this, "preset_release_ms", 0.0f};
    Property<float> preset_knee_db{this, "preset_knee_db", 0.0f};
    Property<std::string> compressor_curve_path{this, "compressor_curve_path"};
    Property<std::string> compressor_threshold_path{this, "compressor_threshold_path"};
    Property<float> compressor_handle_0_x{this, "compressor_handle_0_x", 0.0f};
    Property<float> compressor_handle_0_y{this, "compressor_handle_0_y", 0.0f};
    Property<float> compressor_handle_1_x{this, "compressor_handle_1_x", 0.0f};
    Property<float> compressor_handle_1_y{this, "compressor_handle_1_y", 0.0f};
    Property<float> compressor_handle_2_x{this, "compressor_handle_2_x", 0.0f};
    Property<float> compressor_handle_2_y{this, "compressor_handle_2_y", 0.0f};
    Property<bool> loudness_dialog_visible{this, "loudness_dialog_visible", false};
    // EditorSettingsDialog
    Property<EditorSettingsValues> editor_settings{this, "editor_settings"};
    Property<std::string> settings_message_text{this, "settings_message_text"};
    Property<bool> settings_dialog_visible{this, "settings_dialog_visible", false};
    // SilenceDetectDialog
    Property<float> silence_dialog_threshold_db{this, "silence_dialog_threshold_db", 0.0f};
    Property<float> silence_dialog_min_ms{this, "silence_dialog_min_ms", 0.0f};
    Property<bool> silence_dialog_replace_markers{this, "silence_dialog_replace_markers", false};
    Property<bool> silence_dialog_visible{this, "silence_dialog_visible", false};
    // ProgressDialog
    Property<std::string> progress_text{this, "progress_text"};
    Property<std::string> progress_log_text{this, "progress_log_text"};
    Property<bool> progress_cancellable{this, "progress_cancellable", true};
    Property<bool> progress_visible{this, "progress_visible", false};

    // Callbacks
    Callback<void(std::int32_t)> message_box_answered{"message_box_answered"};
    Callback<void()> job_cancel_clicked{"job_cancel_clicked"};
    Callback<void(std::int32_t)> preset_selected{"preset_selected"};
    Callback<void()> preset_new_clicked{"preset_new_clicked"};
    Callback<void()> preset_delete_clicked{"preset_delete_clicked"};
    Callback<void()> preset_save_clicked{"preset_save_clicked"};
    Callback<void()> loudness_dialog_closed{"loudness_dialog_closed"};
    Callback<void()> compressor_field_edited{"compressor_field_edited"};
    Callback<void(float, float, float, float)> compressor_curve_pressed{"compressor_curve_pressed"};
    Callback<void(float, float, float, float)> compressor_curve_dragged{"compressor_curve_dragged"};
    Callback<void()> compressor_curve_released{"compressor_curve_released"};
    Callback<void()> editor_settings_opened{"editor_settings_opened"};
    Callback<void()> editor_settings_applied{"editor_settings_applied"};
    Callback<void()> silence_dialog_opened{"silence_dialog_opened"};
    Callback<void()> silence_detect_run{"silence_detect_run"};

private:
    PropertyOwner* window_;
};

class EditorWindow : public PropertyOwner {
public:
    EditorWindow() = default;
    virtual ~EditorWindow() = default;
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Called after each change of a property of the window or its dialogs.
    void property_changed(std::string_view) override {}

    EditorDialogs& dialogs() { return dialogs_; }

    // Written by the program.
    Property<std::string> window_title{this, "window_title", "tovu_editor"};
    Property<std::string> status_text{this, "status_text"};
    Property<std::string> file_info_text{this, "file_info_text"};
    Property<std::string> cursor_position_text{this, "cursor_position_text"};
    Property<std::string> selection_text{this, "selection_text"};
    Property<std::string> zoom_text{this, "zoom_text"};
    Property<std::string> loudness_readout_text{this, "loudness_readout_text"};
    Property<StringList> document_tabs{this, "document_tabs"};
    Property<std::int32_t> active_document{this, "active_document", -1};
    Property<bool> has_document{this, "has_document", false};
    Property<bool> has_selection{this, "has_selection", false};
    Property<bool> can_paste{this, "can_paste", false};
    Property<bool> can_save{this, "can_save", false};
    Property<bool> can_undo{this, "can_undo", false};
    Property<bool> can_redo{this, "can_redo", false};
    Property<std::int32_t> channel_count{this, "channel_count", 1};
    Property<bool> is_playing{this, "is_playing", false};
    Property<float> playback_level_left{this, "playback_level_left", 0.0f};
    Property<float> playback_level_right{this, "playback_level_right", 0.0f};
    Property<bool> view_follows_cursor{this, "view_follows_cursor", true};
    Property<Image> first_channel_image{this, "first_channel_image"};
    Property<Image> second_channel_image{this, "second_channel_image"};
    Property<Image> time_ruler_image{this, "time_ruler_image"};
    Property<Image> overview_image{this, "overview_image"};
    Property<Image> spectrum_image{this, "spectrum_image"};
    Property<float> cursor_x{this, "cursor_x", -1.0f};
    Property<float> playhead_x{this, "playhead_x", -1.0f};
    Property<float> selection_x{this, "selection_x", -1.0f};
    Property<float> selection_width{this, "selection_width", 0.0f};
    Property<FloatList> marker_positions{this, "marker_positions"};
    Property<float> overview_view_x{this, "overview_view_x", 0.0f};
    Property<float> overview_view_width{this, "overview_view_width", 0.0f};
    Property<float> overview_cursor_x{this, "overview_cursor_x", -1.0f};
    Property<float> overview_playhead_x{this, "overview_playhead_x", -1.0f};
    Property<FloatList> overview_marker_positions{this, "overview_marker_positions"};
    Property<StringList> channel_target_options{this, "channel_target_options"};
    Property<StringList> output_device_options{this, "output_device_options"};
    Property<StringList> save_format_options{this, "save_format_options"};
    Property<StringList> save_rate_options{this, "save_rate_options"};

    // Kept by the window, read by the program.
    Property<float> waveform_width{this, "waveform_width", 0.0f};
    Property<float> waveform_height{this, "waveform_height", 0.0f};
    Property<float> overview_width{this, "overview_width", 0.0f};
    Property<bool> loop_enabled{this, "loop_enabled", false};
    Property<bool> show_spectrogram{this, "show_spectrogram", false};
    Property<bool> show_spectrum{this, "show_spectrum", false};

    // Control values, written by both.
    Property<float> monitor_volume{this, "monitor_volume", 0.0f};
    Property<std::string> output_device_text{this, "output_device_text", "Standard"};
    Property<std::string> save_format_text{this, "save_format_text", "Wie Eingangsformat"};
    Property<std::string> save_rate_text{this, "save_rate_text", "Original"};
    Property<bool> dither_enabled{this, "dither_enabled", true};
    Property<std::string> channel_target_text{this, "channel_target_text", "Beide"};
    Property<bool> fade_preview_enabled{this, "fade_preview_enabled", false};
    Property<float> gain_db{this, "gain_db", -3.0f};
    Property<float> peak_target_db{this, "peak_target_db", -1.0f};
    Property<float> true_peak_target_db{this, "true_peak_target_db", -1.0f};

    // Toolbar, no arguments.
    Callback<void()> open_file_clicked{"open_file_clicked"};
    Callback<void()> save_clicked{"save_clicked"};
    Callback<void()> save_as_clicked{"save_as_clicked"};
    Callback<void()> export_clicked{"export_clicked"};
    Callback<void()> undo_clicked{"undo_clicked"};
    Callback<void()> redo_clicked{"redo_clicked"};
    Callback<void()> play_stop_clicked{"play_stop_clicked"};
    Callback<void()> zoom_out_clicked{"zoom_out_clicked"};
    Callback<void()> zoom_in_clicked{"zoom_in_clicked"};
    Callback<void()> zoom_whole_file_clicked{"zoom_whole_file_clicked"};
    Callback<void()> zoom_one_to_one_clicked{"zoom_one_to_one_clicked"};
    Callback<void()> vertical_zoom_in_clicked{"vertical_zoom_in_clicked"};
    Callback<void()> vertical_zoom_out_clicked{"vertical_zoom_out_clicked"};
    Callback<void()> cut_clicked{"cut_clicked"};
    Callback<void()> copy_clicked{"copy_clicked"};
    Callback<void()> paste_clicked{"paste_clicked"};
    Callback<void()> delete_clicked{"delete_clicked"};
    Callback<void()> silence_selection_clicked{"silence_selection_clicked"};
    Callback<void()> trim_to_selection_clicked{"trim_to_selection_clicked"};
    Callback<void()> insert_silence_clicked{"insert_silence_clicked"};
    Callback<void()> cursor_to_start_clicked{"cursor_to_start_clicked"};
    Callback<void()> cursor_to_first_signal_clicked{"cursor_to_first_signal_clicked"};
    Callback<void()> cursor_to_last_signal_clicked{"cursor_to_last_signal_clicked"};
    Callback<void()> cursor_to_end_clicked{"cursor_to_end_clicked"};
    Callback<void()> pad_trim_start_clicked{"pad_trim_start_clicked"};
    Callback<void()> pad_trim_end_clicked{"pad_trim_end_clicked"};
    Callback<void()> toggle_marker_clicked{"toggle_marker_clicked"};
    Callback<void()> detect_blocks_clicked{"detect_blocks_clicked"};
    Callback<void()> previous_marker_clicked{"previous_marker_clicked"};
    Callback<void()> next_marker_clicked{"next_marker_clicked"};
    Callback<void()> delete_all_markers_clicked{"delete_all_markers_clicked"};
    Callback<void()> gain_clicked{"gain_clicked"};
    Callback<void()> remove_dc_clicked{"remove_dc_clicked"};
    Callback<void()> swap_channels_clicked{"swap_channels_clicked"};
    Callback<void()> mono_clicked{"mono_clicked"};
    Callback<void()> peak_normalize_clicked{"peak_normalize_clicked"};
    Callback<void()> true_peak_normalize_clicked{"true_peak_normalize_clicked"};
    Callback<void()> loudness_settings_clicked{"loudness_settings_clicked"};
    Callback<void()> statistics_clicked{"statistics_clicked"};
    // Toolbar, with arguments.
    Callback<void(bool fade_in, std::string curve)> fade_clicked{"fade_clicked"};
    Callback<void(std::int32_t preset_index)> lufs_normalize_clicked{"lufs_normalize_clicked"};
    // Tabs, waveform and overview.
    Callback<void(std::int32_t index)> document_tab_selected{"document_tab_selected"};
    Callback<void(std::int32_t index)> document_close_requested{"document_close_requested"};
    Callback<void()> play_stop_clicked_2{"play_stop_clicked_2"};
    Callback<void()> stop_clicked{"stop_clicked"};
    Callback<void(float x)> waveform_clicked{"waveform_clicked"};
    Callback<void(float press_x, float current_x)> waveform_dragged{"waveform_dragged"};
    Callback<void()> waveform_released{"waveform_released"};
    Callback<void(float x)> marker_right_clicked{"marker_right_clicked"};
    Callback<void(float x)> select_between_markers{"select_between_markers"};
    Callback<void(float delta, bool ctrl)> waveform_wheel{"waveform_wheel"};
    Callback<void(float position)> scrollbar_moved{"scrollbar_moved"};
    // Controls.
    Callback<void(float db)> monitor_volume_moved{"monitor_volume_moved"};
    Callback<void(float db)> monitor_volume_changed{"monitor_volume_changed"};
    Callback<void(std::string name)> output_device_selected{"output_device_selected"};
    Callback<void(std::string text)> save_format_selected{"save_format_selected"};
    Callback<void(std::string text)> save_rate_selected{"save_rate_selected"};
    Callback<void(std::string text)> channel_target_selected{"channel_target_selected"};
    Callback<void(bool ticked)> dither_toggled{"dither_toggled"};
    Callback<void(bool ticked)> follow_cursor_toggled{"follow_cursor_toggled"};
    Callback<bool(std::string text, bool ctrl, bool shift)> key_pressed{"key_pressed"};

private:
    EditorDialogs dialogs_{this};
};

// A window that shows nothing and remembers the name of every property
// change in order: for tests and for running without a display.
class RecordingEditorWindow final : public EditorWindow {
public:
    void property_changed(std::string_view name) override { changes_.emplace_back(name); }
    const std::vector<std::string>& changes() const { return changes_; }
    void clear_changes() { changes_.clear(); }

private:
    std::vector<std::string> changes_;
};

}  // namespace tovu::editor
