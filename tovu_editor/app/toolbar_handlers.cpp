#include "app/toolbar_handlers.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "app/option_handlers.hpp"
#include "navigation/navigation.hpp"
#include "processing/processing.hpp"

namespace tovu::editor {

namespace {

constexpr std::string_view kTarget = "tovu_editor::app";

}  // namespace

void ToolbarHandlers::install() {
    EditorWindow& w = window_;
    // Each changed setting is saved whole at once.
    w.save_rate_selected.install([this](std::string text) {
        config.save_rate = save_rate_from_text(text);
        save_config_reporting();
    });
    w.save_format_selected.install([this](std::string text) {
        config.save_format = save_format_from_text(text);
        save_config_reporting();
    });
    w.dither_toggled.install([this](bool on) {
        config.dither_16bit = on;
        save_config_reporting();
    });
    w.follow_cursor_toggled.install([this](bool on) {
        config.follow_cursor = on;
        save_config_reporting();
    });
    // The next playback uses the chosen device; a playing stream stays.
    w.output_device_selected.install([this](std::string name) {
        if (name == "Standard")
            config.output_device.reset();
        else
            config.output_device = std::move(name);
        save_config_reporting();
        player.output_device = config.output_device;
    });
    w.channel_target_selected.install([this](std::string text) { channel_target = channel_target_from_text(text); });
    // The playing stream takes the gain at its next block.
    w.monitor_volume_moved.install([this](float db) {
        monitor_gain = monitor_gain_from_db(db);
        player.state->set_volume(monitor_gain);
    });
    w.monitor_volume_changed.install([this](float db) {
        monitor_gain = monitor_gain_from_db(db);
        player.state->set_volume(monitor_gain);
        config.monitor_volume_db = db;
        save_config_reporting();
    });

    // View and cursor buttons act on the active document; without one they
    // do nothing, and a press that changes nothing (at a zoom limit) draws
    // nothing anew.
    auto on_doc = [this](auto f) {
        return [this, f] {
            if (Document* doc = active_doc()) {
                const auto before = std::tuple(doc->zoom, doc->vertical_zoom, doc->view_start, doc->cursor);
                f(*doc);
                if (std::tuple(doc->zoom, doc->vertical_zoom, doc->view_start, doc->cursor) != before) redraw = true;
            }
        };
    };
    w.zoom_whole_file_clicked.install(on_doc([](Document& d) {
        d.zoom = 0;
        d.view_start = 0;
    }));
    w.zoom_one_to_one_clicked.install(
        on_doc([this](Document& d) { zoom_one_to_one(d, window_.waveform_width.get()); }));
    w.vertical_zoom_in_clicked.install(
        on_doc([](Document& d) { d.vertical_zoom = vertical_zoom_in(d.vertical_zoom); }));
    w.vertical_zoom_out_clicked.install(
        on_doc([](Document& d) { d.vertical_zoom = vertical_zoom_out(d.vertical_zoom); }));
    w.cursor_to_start_clicked.install(on_doc([](Document& d) {
        d.cursor = 0;
        d.view_start = 0;
    }));
    w.cursor_to_end_clicked.install(on_doc([this](Document& d) { cursor_to_end(d, window_.waveform_width.get()); }));

    // The question names the document by identity; only that one loses its
    // markers when the answer comes.
    w.delete_all_markers_clicked.install([this] {
        const Document* doc = active_doc();
        if (!doc) return;
        if (doc->markers.empty()) {
            window_.status_text.set("Keine Marker vorhanden");
            return;
        }
        pending_prompt = PendingPrompt{PendingPrompt::Kind::DeleteAllMarkers, doc->recovery_id, {}, {}};
        show_message_box(fmt::format("Alle {} Marker löschen?", doc->markers.size()), "Löschen", "Abbrechen", "");
    });

    // Buttons that hand over to an action.
    w.open_file_clicked.install([this] { open_file_action(); });
    w.save_clicked.install([this] { save_action(); });
    w.save_as_clicked.install([this] { save_as_dialog(); });
    w.export_clicked.install([this] { export_dialog(); });
    w.play_stop_clicked.install([this] { play_toggle(); });
    w.stop_clicked.install([this] { stop_playback(); });
    w.undo_clicked.install([this] { undo_action(); });
    w.redo_clicked.install([this] { redo_action(); });
    w.cut_clicked.install([this] { cut_action(); });
    w.copy_clicked.install([this] { copy_action(); });
    w.paste_clicked.install([this] { paste_action(); });
    w.delete_clicked.install([this] { delete_action(); });
    w.silence_selection_clicked.install([this] { silence_action(); });
    auto edit = [this](auto f) {
        return [this, f] {
            if (Document* doc = editable_doc()) {
                if (auto text = f(*doc)) {
                    redraw = true;
                    window_.status_text.set(*text);
                }
            }
        };
    };
    w.trim_to_selection_clicked.install(edit([](Document& d) { return trim_to_selection(d); }));
    w.insert_silence_clicked.install(edit([this](Document& d) { return insert_silence(d, config.pad_target_ms); }));
    w.pad_trim_start_clicked.install(
        edit([this](Document& d) { return pad_trim_to_target_time(d, config.pad_target_ms, true); }));
    w.pad_trim_end_clicked.install(
        edit([this](Document& d) { return pad_trim_to_target_time(d, config.pad_target_ms, false); }));
    w.cursor_to_first_signal_clicked.install([this] { cursor_to_signal(true); });
    w.cursor_to_last_signal_clicked.install([this] { cursor_to_signal(false); });
    w.toggle_marker_clicked.install([this] { toggle_marker(); });
    w.previous_marker_clicked.install([this] { jump_to_marker(false); });
    w.next_marker_clicked.install([this] { jump_to_marker(true); });
    w.detect_blocks_clicked.install(edit([this](Document& d) -> std::optional<std::string> {
        BlockDetectParams params;
        params.quiet_threshold_db = config.silence_detect_threshold_db;
        params.block_seconds = config.block_seconds;
        params.merge_lu = config.block_merge_lu;
        params.boundary_search_s = config.block_boundary_search_s;
        return detect_loudness_blocks(d, params);
    }));
    w.zoom_in_clicked.install([this] { zoom_step(+1); });
    w.zoom_out_clicked.install([this] { zoom_step(-1); });
    w.gain_clicked.install(edit([this](Document& d) -> std::optional<std::string> {
        return apply_gain_action(d, window_.gain_db.get(), channel_target);
    }));
    w.remove_dc_clicked.install(
        edit([this](Document& d) -> std::optional<std::string> { return remove_dc_offset(d, channel_target); }));
    w.swap_channels_clicked.install(edit([](Document& d) { return swap_channels(d); }));
    w.mono_clicked.install(edit([](Document& d) { return mono_sum(d); }));
    w.peak_normalize_clicked.install([this] { normalize_action(false); });
    w.true_peak_normalize_clicked.install([this] { normalize_action(true); });
    w.statistics_clicked.install([this] {
        if (const Document* doc = active_doc()) show_message_box(loudness_statistics_text(*doc), "Schließen", "", "");
    });
    w.lufs_normalize_clicked.install(
        [this](std::int32_t index) { start_lufs_normalize(static_cast<std::size_t>(std::max(index, 0))); });
    w.fade_clicked.install([this](bool fade_in, std::string curve) { fade_action(fade_curve_number(curve), fade_in); });
}

}  // namespace tovu::editor
