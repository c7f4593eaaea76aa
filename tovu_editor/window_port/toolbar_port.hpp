// The toolbar: its buttons' clicks, the choice boxes with their options, the number fields, the toggles and the zoom
// text. The program writes the properties and installs the callbacks; the window shows the one and raises the others.
// Every member belongs to the UI thread.
#pragma once

#include "window_port/port_values.hpp"

namespace tovu::editor {

class ToolbarPort {
public:
    explicit ToolbarPort(PropertyOwner* owner) : owner_(owner) {}
    ToolbarPort(const ToolbarPort&) = delete;
    ToolbarPort& operator=(const ToolbarPort&) = delete;

private:
    PropertyOwner* owner_;

public:
    Property<std::string> zoom_text{owner_, "zoom_text", ""};
    Property<bool> view_follows_cursor{owner_, "view_follows_cursor", true};
    Property<bool> loop_enabled{owner_, "loop_enabled", false};
    Property<bool> show_spectrogram{owner_, "show_spectrogram", false};
    Property<bool> show_spectrum{owner_, "show_spectrum", false};
    Property<StringList> channel_target_options{owner_, "channel_target_options"};
    Property<StringList> output_device_options{owner_, "output_device_options"};
    Property<StringList> save_format_options{owner_, "save_format_options"};
    Property<StringList> save_rate_options{owner_, "save_rate_options"};
    Property<float> monitor_volume{owner_, "monitor_volume", 0.0f};
    Property<std::string> output_device_text{owner_, "output_device_text", "Standard"};
    Property<std::string> save_format_text{owner_, "save_format_text", "Wie Eingangsformat"};
    Property<std::string> save_rate_text{owner_, "save_rate_text", "Original"};
    Property<bool> dither_enabled{owner_, "dither_enabled", true};
    Property<std::string> channel_target_text{owner_, "channel_target_text", "Beide"};
    Property<bool> fade_preview_enabled{owner_, "fade_preview_enabled", false};
    Property<float> gain_db{owner_, "gain_db", -3.0f};
    Property<float> peak_target_db{owner_, "peak_target_db", -1.0f};
    Property<float> true_peak_target_db{owner_, "true_peak_target_db", -1.0f};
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
    Callback<void(bool, std::string)> fade_clicked{"fade_clicked"};  // fade_in, curve
    Callback<void(std::int32_t)> lufs_normalize_clicked{"lufs_normalize_clicked"};
    Callback<void(float)> monitor_volume_moved{"monitor_volume_moved"};
    Callback<void(float)> monitor_volume_changed{"monitor_volume_changed"};
    Callback<void(std::string)> output_device_selected{"output_device_selected"};
    Callback<void(std::string)> save_format_selected{"save_format_selected"};
    Callback<void(std::string)> save_rate_selected{"save_rate_selected"};
    Callback<void(std::string)> channel_target_selected{"channel_target_selected"};
    Callback<void(bool)> dither_toggled{"dither_toggled"};
    Callback<void(bool)> follow_cursor_toggled{"follow_cursor_toggled"};

    // Calls `f` with each callback of the area.
    template <class F>
    void visit_callbacks(F&& f) {
        f(open_file_clicked);
        f(save_clicked);
        f(save_as_clicked);
        f(export_clicked);
        f(undo_clicked);
        f(redo_clicked);
        f(play_stop_clicked);
        f(zoom_out_clicked);
        f(zoom_in_clicked);
        f(zoom_whole_file_clicked);
        f(zoom_one_to_one_clicked);
        f(vertical_zoom_in_clicked);
        f(vertical_zoom_out_clicked);
        f(cut_clicked);
        f(copy_clicked);
        f(paste_clicked);
        f(delete_clicked);
        f(silence_selection_clicked);
        f(trim_to_selection_clicked);
        f(insert_silence_clicked);
        f(cursor_to_start_clicked);
        f(cursor_to_first_signal_clicked);
        f(cursor_to_last_signal_clicked);
        f(cursor_to_end_clicked);
        f(pad_trim_start_clicked);
        f(pad_trim_end_clicked);
        f(toggle_marker_clicked);
        f(detect_blocks_clicked);
        f(previous_marker_clicked);
        f(next_marker_clicked);
        f(delete_all_markers_clicked);
        f(gain_clicked);
        f(remove_dc_clicked);
        f(swap_channels_clicked);
        f(mono_clicked);
        f(peak_normalize_clicked);
        f(true_peak_normalize_clicked);
        f(loudness_settings_clicked);
        f(statistics_clicked);
        f(fade_clicked);
        f(lufs_normalize_clicked);
        f(monitor_volume_moved);
        f(monitor_volume_changed);
        f(output_device_selected);
        f(save_format_selected);
        f(save_rate_selected);
        f(channel_target_selected);
        f(dither_toggled);
        f(follow_cursor_toggled);
    }
};

}  // namespace tovu::editor
