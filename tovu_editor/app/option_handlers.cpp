#include "app/option_handlers.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>

#include <fmt/format.h>

#include "app/editor_app.hpp"
#include "edits/edit_actions.hpp"
#include "kernels/kernels.hpp"
#include "navigation/navigation.hpp"
#include "processing/processing.hpp"
#include "proclog/file_log.hpp"
#include "tovu/core/text.hpp"

namespace tovu::editor {

std::uint32_t save_rate_from_text(std::string_view text) {
    while (text.ends_with(" Hz")) text.remove_suffix(3);
    return parse_decimal<std::uint32_t>(text).value_or(0);
}

config::SaveFormat save_format_from_text(std::string_view text) {
    if (text == "16-bit PCM") return config::SaveFormat::Pcm16;
    if (text == "24-bit PCM") return config::SaveFormat::Pcm24;
    if (text == "32-bit Float") return config::SaveFormat::Float32;
    return config::SaveFormat::Original;
}

std::uint8_t channel_target_from_text(std::string_view text) {
    if (text == "Links") return 1;
    if (text == "Rechts") return 2;
    return 0;
}

float monitor_gain_from_db(float db) {
    if (!(db > -39.5f)) return 0.0f;  // NaN mutes too
    return static_cast<float>(std::pow(10.0, static_cast<double>(std::min(db, 0.0f)) / 20.0));
}

int fade_curve_number(std::string_view curve) {
    if (curve == "linear") return 0;
    if (curve == "log") return 1;
    if (curve == "exp") return 2;
    if (curve == "equalpower") return 4;
    return 3;
}

namespace {
constexpr float kSqrt2 = 1.4142135f;
}

float vertical_zoom_in(float zoom) {
    return std::min(zoom * kSqrt2, 64.0f);
}
float vertical_zoom_out(float zoom) {
    return std::max(zoom / kSqrt2, 1.0f);
}

void zoom_one_to_one(Document& doc, float waveform_width) {
    const ViewMetrics m = view_metrics(doc, waveform_width);
    const Frame h = std::max<Frame>(m.h, 1);
    doc.zoom = static_cast<std::int32_t>(std::bit_width(h));
    const Frame last = m.frames > m.width ? m.frames - m.width : 0;
    const Frame cursor = std::min(doc.cursor, m.frames);
    const Frame centred = cursor > m.width / 2 ? cursor - m.width / 2 : 0;
    doc.view_start = std::min(last, centred);
}

void cursor_to_end(Document& doc, float waveform_width) {
    const ViewMetrics m = view_metrics(doc, waveform_width);
    doc.cursor = m.frames;
    doc.view_start = m.last_start();
}

namespace {

// Stores a changed normalisation target in the settings; a target that is
// not a finite number is never stored (it would set the whole file aside
// at the next start) and never applied.
bool take_target(float target, float& stored) {
    if (!std::isfinite(target)) return false;
    if (stored == target) return false;
    stored = target;
    return true;
}

}  // namespace

void EditorApp::normalize_action(bool true_peak) {
    const float target = true_peak ? window_.true_peak_target_db.get() : window_.peak_target_db.get();
    if (!std::isfinite(target)) return;
    if (take_target(target, true_peak ? config.target_true_peak_db : config.target_peak_db)) save_config_reporting();
    Document* doc = editable_doc();
    if (!doc) return;
    NormalizeOutcome outcome = true_peak ? true_peak_normalize(*doc, target) : peak_normalize(*doc, target);
    if (outcome.applied) {
        redraw = true;
        if (doc->path)
            pool_.post(
                [path = *doc->path, message = std::move(outcome.log_message),
                 detail = std::move(outcome.log_detail)](std::stop_token) { append_file_log(path, message, detail); });
    }
    window_.status_text.set(outcome.status);
}

void EditorApp::fade_action(int curve, bool fade_in) {
    Document* doc = editable_doc();
    if (!doc || !edit_range(*doc)) return;
    const auto shape = static_cast<FadeCurve>(curve);
    if (!window_.fade_preview_enabled.get()) {
        if (auto text = fade_selection(*doc, shape, fade_in, channel_target)) {
            redraw = true;
            window_.status_text.set(*text);
        }
        return;
    }
    // Preview: the faded copy plays in a loop; the document stays as it is.
    auto faded = faded_selection(*doc, shape, fade_in, channel_target);
    if (!faded) return;
    const auto [s, e] = *edit_range(*doc);
    stop_playback();
    play_loop = true;
    play_loop_forced = true;
    if (!start_segment(*doc, *faded, s, e)) {
        play_loop = false;
        play_loop_forced = false;
        return;
    }
    window_.status_text.set(
        fmt::format("Vorschau {} ({}) – Stopp beendet", fade_label(fade_in), fade_curve_name(shape)));
}

void EditorApp::open_file_action() {
    if (!chooser_) return;
    FileChooserRequest request;
    request.filters = {
        {"Audio-Dateien", {"wav", "wave", "mp3", "flac", "ogg", "oga", "opus", "m4a", "aac", "wma", "aiff", "aif"}},
        {"WAV-Dateien", {"wav", "wave"}},
        {"MP3-Dateien", {"mp3"}}};
    const auto chosen = ask_chooser(request, "Öffnen");
    if (chosen && handler_may_run()) open_path(*chosen);
}

void EditorApp::wire_options() {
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
