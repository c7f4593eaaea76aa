// Installs a handler on every callback of a window that records the callback's
// name and its arguments as text, so tests can compare raises with a table.
#pragma once

#include "window/main_window.hpp"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tovu::rec::window::test {

struct Raise {
    std::string name;
    QStringList args;
    bool operator==(const Raise&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Raise& r) {
    return os << r.name << "(" << r.args.join(QStringLiteral(", ")).toStdString() << ")";
}

inline QString arg_text(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString arg_text(int v) {
    return QString::number(v);
}
inline QString arg_text(std::int64_t v) {
    return QString::number(static_cast<qlonglong>(v));
}
inline QString arg_text(double v) {
    return QString::number(v, 'g', 12);
}
inline QString arg_text(const QString& v) {
    return v;
}

class CallbackRecorder {
public:
    explicit CallbackRecorder(MainWindow& w) {
        record(w.capture_model(), &CaptureModel::on_start_recording, "on_start_recording");
        record(w.capture_model(), &CaptureModel::on_arm_recording, "on_arm_recording");
        record(w.capture_model(), &CaptureModel::on_stop_recording, "on_stop_recording");
        record(w.capture_model(), &CaptureModel::on_start_verazed_idle, "on_start_verazed_idle");
        record(w.capture_model(), &CaptureModel::on_stop_background_program, "on_stop_background_program");
        record(w.capture_model(), &CaptureModel::on_delete_recording, "on_delete_recording");
        record(w.capture_model(), &CaptureModel::on_open_past_session, "on_open_past_session");
        record(w.capture_model(), &CaptureModel::on_request_manual_refresh, "on_request_manual_refresh");
        record(w.capture_model(), &CaptureModel::on_request_device_change, "on_request_device_change");
        record(w.capture_model(), &CaptureModel::on_detect_silence, "on_detect_silence");
        record(w.capture_model(), &CaptureModel::on_detect_blocks, "on_detect_blocks");
        record(w.capture_model(), &CaptureModel::on_set_live_block_scan, "on_set_live_block_scan");
        record(w.view_model(), &ViewModel::on_misc_toggle, "on_misc_toggle");
        record(w.view_model(), &ViewModel::on_wave_scroll, "on_wave_scroll");
        record(w.view_model(), &ViewModel::on_zoom, "on_zoom");
        record(w.view_model(), &ViewModel::on_overview_scroll, "on_overview_scroll");
        record(w.view_model(), &ViewModel::on_overview_clicked, "on_overview_clicked");
        record(w.view_model(), &ViewModel::on_view_toggle, "on_view_toggle");
        record(w.playback_model(), &PlaybackModel::on_play_from_cursor, "on_play_from_cursor");
        record(w.playback_model(), &PlaybackModel::on_stop_playback, "on_stop_playback");
        record(w.playback_model(), &PlaybackModel::on_playback_volume_changed, "on_playback_volume_changed");
        record(w.playback_model(), &PlaybackModel::on_save_playback_volume, "on_save_playback_volume");
        record(w.marker_model(), &MarkerModel::on_add_start_marker, "on_add_start_marker");
        record(w.marker_model(), &MarkerModel::on_add_end_marker, "on_add_end_marker");
        record(w.marker_model(), &MarkerModel::on_add_pause_start_marker, "on_add_pause_start_marker");
        record(w.marker_model(), &MarkerModel::on_add_pause_end_marker, "on_add_pause_end_marker");
        record(w.marker_model(), &MarkerModel::on_add_custom_marker, "on_add_custom_marker");
        record(w.marker_model(), &MarkerModel::on_add_marker_at_cursor, "on_add_marker_at_cursor");
        record(w.marker_model(), &MarkerModel::on_add_marker_at_click, "on_add_marker_at_click");
        record(w.marker_model(), &MarkerModel::on_marker_menu_probe, "on_marker_menu_probe");
        record(w.marker_model(), &MarkerModel::on_add_typed_marker, "on_add_typed_marker");
        record(w.marker_model(), &MarkerModel::on_place_marker_at, "on_place_marker_at");
        record(w.marker_model(), &MarkerModel::on_marker_drag_begin, "on_marker_drag_begin");
        record(w.marker_model(), &MarkerModel::on_marker_drag_end, "on_marker_drag_end");
        record(w.marker_model(), &MarkerModel::on_delete_marker, "on_delete_marker");
        record(w.marker_model(), &MarkerModel::on_change_marker_type, "on_change_marker_type");
        record(w.marker_model(), &MarkerModel::on_select_marker, "on_select_marker");
        record(w.marker_model(), &MarkerModel::on_set_marker_label, "on_set_marker_label");
        record(w.marker_model(), &MarkerModel::on_next_marker, "on_next_marker");
        record(w.marker_model(), &MarkerModel::on_prev_marker, "on_prev_marker");
        record(w.marker_model(), &MarkerModel::on_jump_to_selected_marker, "on_jump_to_selected_marker");
        record(w.marker_model(), &MarkerModel::on_snap_marker_to_pause, "on_snap_marker_to_pause");
        record(w.marker_model(), &MarkerModel::on_convert_block_boundary, "on_convert_block_boundary");
        record(w.marker_model(), &MarkerModel::on_convert_block_boundaries, "on_convert_block_boundaries");
        record(w.marker_model(), &MarkerModel::on_step_block_boundary, "on_step_block_boundary");
        record(w.marker_model(), &MarkerModel::on_delete_all_markers, "on_delete_all_markers");
        record(w.marker_model(), &MarkerModel::on_undo_marker_action, "on_undo_marker_action");
        record(w.marker_model(), &MarkerModel::on_remove_marker_at_row, "on_remove_marker_at_row");
        record(w.title_model(), &TitleModel::on_add_title, "on_add_title");
        record(w.title_model(), &TitleModel::on_titles_from_markers, "on_titles_from_markers");
        record(w.title_model(), &TitleModel::on_delete_title, "on_delete_title");
        record(w.title_model(), &TitleModel::on_open_folder, "on_open_folder");
        record(w.title_model(), &TitleModel::on_open_title_folder, "on_open_title_folder");
        record(w.title_model(), &TitleModel::on_external_export, "on_external_export");
        record(w.title_model(), &TitleModel::on_open_title_editor, "on_open_title_editor");
        record(w.title_model(), &TitleModel::on_save_title_wav, "on_save_title_wav");
        record(w.title_model(), &TitleModel::on_export_title_mp3, "on_export_title_mp3");
        record(w.title_model(), &TitleModel::on_open_title_in_editor, "on_open_title_in_editor");
        record(w.title_model(), &TitleModel::on_retag_title, "on_retag_title");
        record(w.title_model(), &TitleModel::on_apply_title_editor, "on_apply_title_editor");
        record(w.title_model(), &TitleModel::on_refresh_titles, "on_refresh_titles");
        record(w.title_model(), &TitleModel::on_title_editor_start_marker, "on_title_editor_start_marker");
        record(w.title_model(), &TitleModel::on_title_editor_end_marker, "on_title_editor_end_marker");
        record(w.title_model(), &TitleModel::on_album_text_changed, "on_album_text_changed");
        record(w.title_model(), &TitleModel::on_apply_spelling_suggestion, "on_apply_spelling_suggestion");
        record(w.suggestion_model(), &SuggestionModel::on_take_bible_completion, "on_take_bible_completion");
        record(w.suggestion_model(), &SuggestionModel::on_take_list_entry, "on_take_list_entry");
        record(w.suggestion_model(), &SuggestionModel::on_suggest_part_entries, "on_suggest_part_entries");
        record(w.suggestion_model(), &SuggestionModel::on_spellcheck_request, "on_spellcheck_request");
        record(w.suggestion_model(), &SuggestionModel::on_spellcheck_request_plain, "on_spellcheck_request_plain");
        record(w.suggestion_model(), &SuggestionModel::on_request_spelling_suggestions,
               "on_request_spelling_suggestions");
        record(w.confirm_model(), &ConfirmModel::on_confirm_accept, "on_confirm_accept");
        record(w.confirm_model(), &ConfirmModel::on_confirm_cancel, "on_confirm_cancel");
        record(w.lists_model(), &ListsModel::on_select_list, "on_select_list");
        record(w.lists_model(), &ListsModel::on_create_list, "on_create_list");
        record(w.lists_model(), &ListsModel::on_rename_list, "on_rename_list");
        record(w.lists_model(), &ListsModel::on_delete_list, "on_delete_list");
        record(w.lists_model(), &ListsModel::on_save_list, "on_save_list");
        record(w.lists_model(), &ListsModel::on_sort_list, "on_sort_list");
        record(w.lists_model(), &ListsModel::on_import_list, "on_import_list");
        record(w.lists_model(), &ListsModel::on_export_list, "on_export_list");
        record(w.lists_model(), &ListsModel::on_backup_lists, "on_backup_lists");
        record(w.daytime_model(), &DaytimeModel::on_set_daytime_override, "on_set_daytime_override");
        record(w.settings(), &SettingsGlobal::on_save_settings, "on_save_settings");
        record(w.settings(), &SettingsGlobal::on_pick_target_dir, "on_pick_target_dir");
        record(w.settings(), &SettingsGlobal::on_pick_export_dir, "on_pick_export_dir");
        record(w.settings(), &SettingsGlobal::on_pick_full_export_dir, "on_pick_full_export_dir");
        record(w.settings(), &SettingsGlobal::on_pick_external_editor, "on_pick_external_editor");
        record(w.settings(), &SettingsGlobal::on_update_filename_preview, "on_update_filename_preview");
        record(w.settings(), &SettingsGlobal::on_set_playback_backend, "on_set_playback_backend");
        record(w.settings(), &SettingsGlobal::on_refresh_output_devices, "on_refresh_output_devices");
        record(w.settings(), &SettingsGlobal::on_refresh_asio_drivers, "on_refresh_asio_drivers");
        record(w.settings(), &SettingsGlobal::on_open_asio_setup, "on_open_asio_setup");
        record(w.settings(), &SettingsGlobal::on_add_daytime_segment, "on_add_daytime_segment");
        record(w.settings(), &SettingsGlobal::on_remove_daytime_segment, "on_remove_daytime_segment");
        record(w.settings(), &SettingsGlobal::on_update_daytime_segment, "on_update_daytime_segment");
        record(w.settings(), &SettingsGlobal::on_add_title_part, "on_add_title_part");
        record(w.settings(), &SettingsGlobal::on_remove_title_part, "on_remove_title_part");
        record(w.settings(), &SettingsGlobal::on_move_title_part_up, "on_move_title_part_up");
        record(w.settings(), &SettingsGlobal::on_move_title_part_down, "on_move_title_part_down");
        record(w.settings(), &SettingsGlobal::on_set_title_part_heading, "on_set_title_part_heading");
        record(w.settings(), &SettingsGlobal::on_set_title_part_list, "on_set_title_part_list");
        record(w.settings(), &SettingsGlobal::on_set_title_part_id3_field, "on_set_title_part_id3_field");
        record(w.settings(), &SettingsGlobal::on_set_title_part_bible, "on_set_title_part_bible");
        record(w.settings(), &SettingsGlobal::on_set_title_part_spellcheck, "on_set_title_part_spellcheck");
        record(w.settings(), &SettingsGlobal::on_check_for_updates, "on_check_for_updates");
        record(w.settings(), &SettingsGlobal::on_install_update, "on_install_update");
        record(w.settings(), &SettingsGlobal::on_install_ffmpeg, "on_install_ffmpeg");
        record(w.settings(), &SettingsGlobal::on_update_ffmpeg, "on_update_ffmpeg");
        record(w.settings(), &SettingsGlobal::on_show_license, "on_show_license");
        record(w.settings(), &SettingsGlobal::on_open_license_file, "on_open_license_file");
        record(w.settings(), &SettingsGlobal::on_close_license, "on_close_license");
        record(w.settings(), &SettingsGlobal::on_open_source_page, "on_open_source_page");
    }
    // The raises since the last take(), in order.
    std::vector<Raise> take() { return std::exchange(raises, {}); }
    std::vector<Raise> raises;

private:
    // Installs a recording handler with the installer `install` of `model`.
    template <class Model, class... Args>
    void record(Model& model, void (Model::*install)(std::function<void(Args...)>), const char* name) {
        (model.*install)([this, name](Args... a) { raises.push_back(Raise{name, QStringList{arg_text(a)...}}); });
    }
};

}  // namespace tovu::rec::window::test
