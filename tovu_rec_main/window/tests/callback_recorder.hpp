// Sets every port of a window's view models to one that records each action's
// name and its arguments as text, so tests can compare raises with a table.
#pragma once

#include "window/main_window.hpp"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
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
        auto capture = std::make_shared<CapturePorts>(this);
        w.capture_model().set_port(std::static_pointer_cast<CaptureCommandPort>(capture));
        w.capture_model().set_port(std::static_pointer_cast<ScanCommandPort>(capture));
        w.capture_model().set_port(std::static_pointer_cast<CaptureSwitchPort>(capture));
        w.capture_model().set_port(std::static_pointer_cast<PastSessionPort>(capture));
        auto view = std::make_shared<ViewPorts>(this);
        w.view_model().set_port(std::static_pointer_cast<ViewNavigationPort>(view));
        w.view_model().set_port(std::static_pointer_cast<ViewSwitchPort>(view));
        w.playback_model().set_port(std::make_shared<PlaybackPorts>(this));
        auto markers = std::make_shared<MarkerPorts>(this);
        w.marker_model().set_port(std::static_pointer_cast<MarkerEditPort>(markers));
        w.marker_model().set_port(std::static_pointer_cast<MarkerMenuPort>(markers));
        w.marker_model().set_port(std::static_pointer_cast<BoundaryScanPort>(markers));
        auto titles = std::make_shared<TitlePorts>(this);
        w.title_model().set_port(std::static_pointer_cast<TitleEditPort>(titles));
        w.title_model().set_port(std::static_pointer_cast<TitleFolderPort>(titles));
        w.title_model().set_port(std::static_pointer_cast<TitleRefreshPort>(titles));
        w.title_model().set_port(std::static_pointer_cast<TitleExportPort>(titles));
        w.title_model().set_port(std::static_pointer_cast<SpellingFixPort>(titles));
        w.suggestion_model().set_port(std::make_shared<SuggestionPorts>(this));
        auto settings = std::make_shared<SettingsPorts>(this);
        w.settings().set_port(std::static_pointer_cast<SettingsPagePort>(settings));
        w.settings().set_port(std::static_pointer_cast<AboutPagePort>(settings));
        w.confirm_model().set_port(std::make_shared<ConfirmPorts>(this));
        w.lists_model().set_port(std::make_shared<ListPorts>(this));
        w.daytime_model().set_port(std::make_shared<DaytimePorts>(this));
    }
    // The raises since the last take(), in order.
    std::vector<Raise> take() { return std::exchange(raises, {}); }
    std::vector<Raise> raises;

private:
    void push(const char* name, QStringList args) { raises.push_back(Raise{name, std::move(args)}); }

    // Records what reaches the capture model's ports.
    struct CapturePorts final : CaptureCommandPort, ScanCommandPort, CaptureSwitchPort, PastSessionPort {
        explicit CapturePorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        void start_recording() override { r->push("on_start_recording", {}); }
        void arm_recording() override { r->push("on_arm_recording", {}); }
        void stop_recording() override { r->push("on_stop_recording", {}); }
        void start_verazed_idle() override { r->push("on_start_verazed_idle", {}); }
        void stop_background_program() override { r->push("on_stop_background_program", {}); }
        void delete_recording() override { r->push("on_delete_recording", {}); }
        void detect_silence() override { r->push("on_detect_silence", {}); }
        void detect_blocks() override { r->push("on_detect_blocks", {}); }
        void request_manual_refresh() override { r->push("on_request_manual_refresh", {}); }
        void request_device_change() override { r->push("on_request_device_change", {}); }
        void set_live_block_scan(bool on) override { r->push("on_set_live_block_scan", {arg_text(on)}); }
        void open_past_session() override { r->push("on_open_past_session", {}); }
    };

    // Records what reaches the view model's ports.
    struct ViewPorts final : ViewNavigationPort, ViewSwitchPort {
        explicit ViewPorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        void wave_scroll(double delta) override { r->push("on_wave_scroll", {arg_text(delta)}); }
        void zoom(double delta) override { r->push("on_zoom", {arg_text(delta)}); }
        void overview_scroll(double delta) override { r->push("on_overview_scroll", {arg_text(delta)}); }
        void overview_clicked(double f) override { r->push("on_overview_clicked", {arg_text(f)}); }
        void misc_toggle() override { r->push("on_misc_toggle", {}); }
        void view_toggle() override { r->push("on_view_toggle", {}); }
    };

    // Records what reaches the playback model's port.
    struct PlaybackPorts final : PlaybackPort {
        explicit PlaybackPorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        void play_from_cursor() override { r->push("on_play_from_cursor", {}); }
        void stop_playback() override { r->push("on_stop_playback", {}); }
        void playback_volume_changed(double gain) override { r->push("on_playback_volume_changed", {arg_text(gain)}); }
        void save_playback_volume(double db) override { r->push("on_save_playback_volume", {arg_text(db)}); }
    };

    struct TitlePorts final : TitleEditPort, TitleFolderPort, TitleRefreshPort, TitleExportPort, SpellingFixPort {
        explicit TitlePorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        void add_title() override { r->push("on_add_title", {}); }
        void titles_from_markers() override { r->push("on_titles_from_markers", {}); }
        void delete_title(int i) override { r->push("on_delete_title", {arg_text(i)}); }
        void open_title_editor(int i) override { r->push("on_open_title_editor", {arg_text(i)}); }
        void apply_title_editor(int i) override { r->push("on_apply_title_editor", {arg_text(i)}); }
        void title_editor_start_marker(int i, int row) override {
            r->push("on_title_editor_start_marker", {arg_text(i), arg_text(row)});
        }
        void title_editor_end_marker(int i, int row) override {
            r->push("on_title_editor_end_marker", {arg_text(i), arg_text(row)});
        }
        void album_text_changed(const QString& text) override { r->push("on_album_text_changed", {text}); }
        void open_folder() override { r->push("on_open_folder", {}); }
        void open_title_folder() override { r->push("on_open_title_folder", {}); }
        void refresh_titles() override { r->push("on_refresh_titles", {}); }
        void save_title_wav(int i) override { r->push("on_save_title_wav", {arg_text(i)}); }
        void export_title_mp3(int i) override { r->push("on_export_title_mp3", {arg_text(i)}); }
        void open_title_in_editor(int i) override { r->push("on_open_title_in_editor", {arg_text(i)}); }
        void retag_title(int i) override { r->push("on_retag_title", {arg_text(i)}); }
        void external_export() override { r->push("on_external_export", {}); }
        void apply_spelling_suggestion(const QString& word, int field, const QString& replacement) override {
            r->push("on_apply_spelling_suggestion", {word, arg_text(field), replacement});
        }
    };
    struct SuggestionPorts final : SuggestionPort {
        explicit SuggestionPorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        void take_bible_completion(int row, const QString& text) override {
            r->push("on_take_bible_completion", {arg_text(row), text});
        }
        void take_list_entry(int row, const QString& text) override {
            r->push("on_take_list_entry", {arg_text(row), text});
        }
        void suggest_part_entries(int row, const QString& text) override {
            r->push("on_suggest_part_entries", {arg_text(row), text});
        }
        void spellcheck_request(const QString& text) override { r->push("on_spellcheck_request", {text}); }
        void spellcheck_request_plain(const QString& text) override { r->push("on_spellcheck_request_plain", {text}); }
        void request_spelling_suggestions(int field, const QString& word) override {
            r->push("on_request_spelling_suggestions", {arg_text(field), word});
        }
    };
    struct SettingsPorts final : SettingsPagePort, AboutPagePort {
        explicit SettingsPorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        void save_settings() override { r->push("on_save_settings", {}); }
        void pick_target_dir() override { r->push("on_pick_target_dir", {}); }
        void pick_export_dir() override { r->push("on_pick_export_dir", {}); }
        void pick_full_export_dir() override { r->push("on_pick_full_export_dir", {}); }
        void pick_external_editor() override { r->push("on_pick_external_editor", {}); }
        void update_filename_preview() override { r->push("on_update_filename_preview", {}); }
        void set_playback_backend(const QString& name) override { r->push("on_set_playback_backend", {name}); }
        void refresh_output_devices() override { r->push("on_refresh_output_devices", {}); }
        void refresh_asio_drivers() override { r->push("on_refresh_asio_drivers", {}); }
        void open_asio_setup() override { r->push("on_open_asio_setup", {}); }
        void add_daytime_segment() override { r->push("on_add_daytime_segment", {}); }
        void remove_daytime_segment(int row) override { r->push("on_remove_daytime_segment", {arg_text(row)}); }
        void update_daytime_segment(int row, const QString& sort, const QString& name, const QString& start) override {
            r->push("on_update_daytime_segment", {arg_text(row), sort, name, start});
        }
        void add_title_part() override { r->push("on_add_title_part", {}); }
        void remove_title_part(int row) override { r->push("on_remove_title_part", {arg_text(row)}); }
        void move_title_part_up(int row) override { r->push("on_move_title_part_up", {arg_text(row)}); }
        void move_title_part_down(int row) override { r->push("on_move_title_part_down", {arg_text(row)}); }
        void set_title_part_heading(int row, const QString& v) override {
            r->push("on_set_title_part_heading", {arg_text(row), v});
        }
        void set_title_part_list(int row, const QString& v) override {
            r->push("on_set_title_part_list", {arg_text(row), v});
        }
        void set_title_part_id3_field(int row, const QString& v) override {
            r->push("on_set_title_part_id3_field", {arg_text(row), v});
        }
        void set_title_part_bible(int row, bool on) override {
            r->push("on_set_title_part_bible", {arg_text(row), arg_text(on)});
        }
        void set_title_part_spellcheck(int row, bool on) override {
            r->push("on_set_title_part_spellcheck", {arg_text(row), arg_text(on)});
        }
        void check_for_updates() override { r->push("on_check_for_updates", {}); }
        void install_update() override { r->push("on_install_update", {}); }
        void install_ffmpeg() override { r->push("on_install_ffmpeg", {}); }
        void update_ffmpeg() override { r->push("on_update_ffmpeg", {}); }
        void show_license() override { r->push("on_show_license", {}); }
        void open_license_file() override { r->push("on_open_license_file", {}); }
        void close_license() override { r->push("on_close_license", {}); }
        void open_source_page() override { r->push("on_open_source_page", {}); }
    };
    struct ConfirmPorts final : ConfirmPort {
        explicit ConfirmPorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        void confirm_accept() override { r->push("on_confirm_accept", {}); }
        void confirm_cancel() override { r->push("on_confirm_cancel", {}); }
    };
    struct ListPorts final : ListManagementPort {
        explicit ListPorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        void select_list(int row) override { r->push("on_select_list", {arg_text(row)}); }
        void create_list(const QString& name) override { r->push("on_create_list", {name}); }
        void rename_list(int row, const QString& name) override { r->push("on_rename_list", {arg_text(row), name}); }
        void delete_list(int row) override { r->push("on_delete_list", {arg_text(row)}); }
        void save_list(int row, const QString& text) override { r->push("on_save_list", {arg_text(row), text}); }
        void sort_list(int row) override { r->push("on_sort_list", {arg_text(row)}); }
        void import_list() override { r->push("on_import_list", {}); }
        void export_list(int row) override { r->push("on_export_list", {arg_text(row)}); }
        void backup_lists() override { r->push("on_backup_lists", {}); }
    };
    struct DaytimePorts final : DaytimePort {
        explicit DaytimePorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        void set_daytime_override(const QString& name) override { r->push("on_set_daytime_override", {name}); }
    };

    // Records what reaches the marker model's ports.
    struct MarkerPorts final : MarkerEditPort, MarkerMenuPort, BoundaryScanPort {
        explicit MarkerPorts(CallbackRecorder* r) : r(r) {}
        CallbackRecorder* r;
        void add_start_marker(std::int64_t s) override { r->push("on_add_start_marker", {arg_text(s)}); }
        void add_end_marker(std::int64_t s) override { r->push("on_add_end_marker", {arg_text(s)}); }
        void add_pause_start_marker(std::int64_t s) override { r->push("on_add_pause_start_marker", {arg_text(s)}); }
        void add_pause_end_marker(std::int64_t s) override { r->push("on_add_pause_end_marker", {arg_text(s)}); }
        void add_custom_marker(std::int64_t s, const QString& label) override {
            r->push("on_add_custom_marker", {arg_text(s), label});
        }
        void add_marker_at_cursor(double p) override { r->push("on_add_marker_at_cursor", {arg_text(p)}); }
        void add_marker_at_click(double f) override { r->push("on_add_marker_at_click", {arg_text(f)}); }
        void marker_menu_probe(double f) override { r->push("on_marker_menu_probe", {arg_text(f)}); }
        void add_typed_marker(double p, int type) override {
            r->push("on_add_typed_marker", {arg_text(p), arg_text(type)});
        }
        void place_marker_at(int id, double p) override { r->push("on_place_marker_at", {arg_text(id), arg_text(p)}); }
        void marker_drag_begin(int id) override { r->push("on_marker_drag_begin", {arg_text(id)}); }
        void marker_drag_end(int id) override { r->push("on_marker_drag_end", {arg_text(id)}); }
        void delete_marker(int id) override { r->push("on_delete_marker", {arg_text(id)}); }
        void change_marker_type(int id, int type) override {
            r->push("on_change_marker_type", {arg_text(id), arg_text(type)});
        }
        void select_marker(int id) override { r->push("on_select_marker", {arg_text(id)}); }
        void set_marker_label(int id, const QString& label) override {
            r->push("on_set_marker_label", {arg_text(id), label});
        }
        void next_marker() override { r->push("on_next_marker", {}); }
        void prev_marker() override { r->push("on_prev_marker", {}); }
        void jump_to_selected_marker() override { r->push("on_jump_to_selected_marker", {}); }
        void snap_marker_to_pause(int id) override { r->push("on_snap_marker_to_pause", {arg_text(id)}); }
        void convert_block_boundary(int id) override { r->push("on_convert_block_boundary", {arg_text(id)}); }
        void convert_block_boundaries() override { r->push("on_convert_block_boundaries", {}); }
        void step_block_boundary(bool forward) override { r->push("on_step_block_boundary", {arg_text(forward)}); }
        void delete_all_markers() override { r->push("on_delete_all_markers", {}); }
        void undo_marker_action() override { r->push("on_undo_marker_action", {}); }
        void remove_marker_at_row(int row) override { r->push("on_remove_marker_at_row", {arg_text(row)}); }
    };
};

}  // namespace tovu::rec::window::test
