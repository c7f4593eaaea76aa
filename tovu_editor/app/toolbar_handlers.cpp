/*
 * Ties the toolbar's controls and buttons to the actions behind them. install() puts a handler on
 * each window event: option controls write the config and save it or hand the value to processing,
 * and a button press goes through run_button back to one of the action methods. Steps that move
 * the view or cursor run inside on_view, edits inside on_edit, and both fetch the document afresh
 * at each press, so no document pointer outlives a call. The handlers capture this object, so it
 * must live as long as the window can raise these events.
 */
#include "app/toolbar_handlers.hpp"

#include <algorithm>
#include <tuple>

#include <fmt/format.h>

#include "app/option_handlers.hpp"
#include "edits/edit_actions.hpp"
#include "navigation/navigation.hpp"
#include "processing/processing.hpp"

namespace tovu::editor {

namespace {

constexpr std::string_view kTarget = "tovu_editor::app";

}  // namespace

ToolbarHandlers::ToolbarHandlers(EditorState& state, ProcessingActions& processing, SaveActions& saving,
                                 DialogHandlers& dialogs)
    : state_(state),
      window_(state.window()),
      config_(state.config()),
      processing_(processing),
      saving_(saving),
      dialogs_(dialogs) {}

void ToolbarHandlers::install() {
    EditorWindow& w = window_;
    // Each changed setting is saved whole at once.
    w.save_rate_selected.install([this](std::string text) {
        config_.save_rate = save_rate_from_text(text);
        state_.save_config_reporting();
    });
    w.save_format_selected.install([this](std::string text) {
        config_.save_format = save_format_from_text(text);
        state_.save_config_reporting();
    });
    w.dither_toggled.install([this](bool on) {
        config_.dither_16bit = on;
        state_.save_config_reporting();
    });
    w.follow_cursor_toggled.install([this](bool on) {
        config_.follow_cursor = on;
        state_.save_config_reporting();
    });
    // The next playback uses the chosen device; a playing stream stays.
    w.output_device_selected.install([this](std::string name) {
        // This entry stands for having no fixed device: the setting is cleared instead of storing
        // the word as a device name.
        if (name == "Standard")
            config_.output_device.reset();
        else
            config_.output_device = std::move(name);
        state_.save_config_reporting();
        processing_.set_output_device(config_.output_device);
    });
    // The target is kept by processing and not written to the config; gain() and
    // remove_dc_offset() read it back from there at each press.
    w.channel_target_selected.install(
        [this](std::string text) { processing_.set_channel_target(channel_target_from_text(text)); });
    // The playing stream takes the gain at its next block.
    w.monitor_volume_moved.install([this](float db) { processing_.set_monitor_gain(monitor_gain_from_db(db)); });
    // Unlike a mere move, this event also stores the value, in dB, and saves the config, so the
    // moves before it write nothing to disk.
    w.monitor_volume_changed.install([this](float db) {
        processing_.set_monitor_gain(monitor_gain_from_db(db));
        config_.monitor_volume_db = db;
        state_.save_config_reporting();
    });

    // Every button's press runs the action of its row in the button table.
    w.button_pressed.install([this](std::string name, std::int32_t preset) { run_button(*this, name, preset); });
    w.stop_clicked.install([this] { processing_.stop_playback(); });
}

// Runs f on the active document, if there is one. Only the four fields compared here lead to a
// redraw, so a step that changes some other field needs that field in both tuples.
template <class F>
void ToolbarHandlers::on_view(F f) {
    Document* doc = state_.documents().active();
    if (!doc) return;
    // The deduced tuple holds copies, not references, so f cannot change the values it is compared
    // with.
    const auto before = std::tuple(doc->zoom, doc->vertical_zoom, doc->view_start, doc->cursor);
    f(*doc);
    if (std::tuple(doc->zoom, doc->vertical_zoom, doc->view_start, doc->cursor) != before)
        state_.documents().mark_redraw();
}

// f returns the status text of a finished edit; an empty optional means neither a redraw nor a new
// status text.
template <class F>
void ToolbarHandlers::on_edit(F f) {
    Document* doc = state_.editable_doc();
    if (!doc) return;
    if (std::optional<std::string> text = f(*doc)) {
        state_.documents().mark_redraw();
        window_.status_text.set(*text);
    }
}

void ToolbarHandlers::zoom_fit() {
    on_view([](Document& d) {
        d.zoom = 0;
        d.view_start = 0;
    });
}

void ToolbarHandlers::zoom_one_to_one() {
    // The member of the same name hides the free function, so the call needs its namespace;
    // without it, lookup would stop at this method.
    on_view([this](Document& d) { editor::zoom_one_to_one(d, window_.waveform_width.get()); });
}

void ToolbarHandlers::vertical_zoom_in() {
    on_view([](Document& d) { d.vertical_zoom = editor::vertical_zoom_in(d.vertical_zoom); });
}

void ToolbarHandlers::vertical_zoom_out() {
    on_view([](Document& d) { d.vertical_zoom = editor::vertical_zoom_out(d.vertical_zoom); });
}

void ToolbarHandlers::cursor_to_start() {
    on_view([](Document& d) {
        d.cursor = 0;
        d.view_start = 0;
    });
}

void ToolbarHandlers::cursor_to_end() {
    on_view([this](Document& d) { editor::cursor_to_end(d, window_.waveform_width.get()); });
}

void ToolbarHandlers::trim_to_selection() {
    on_edit([](Document& d) { return editor::trim_to_selection(d); });
}

void ToolbarHandlers::insert_silence() {
    // The length comes from the same setting as the target of the two fit actions below.
    on_edit([this](Document& d) { return editor::insert_silence(d, config_.pad_target_ms); });
}

void ToolbarHandlers::fit_start_to_target() {
    on_edit([this](Document& d) { return pad_trim_to_target_time(d, config_.pad_target_ms, true); });
}

void ToolbarHandlers::fit_end_to_target() {
    on_edit([this](Document& d) { return pad_trim_to_target_time(d, config_.pad_target_ms, false); });
}

void ToolbarHandlers::detect_blocks() {
    on_edit([this](Document& d) {
        // Filled from the config at each press, so changed settings count at once; fields not set
        // here keep their defaults.
        BlockDetectParams params;
        params.quiet_threshold_db = config_.silence_detect_threshold_db;
        params.block_seconds = config_.block_seconds;
        params.merge_lu = config_.block_merge_lu;
        params.boundary_search_s = config_.block_boundary_search_s;
        return detect_loudness_blocks(d, params);
    });
}

// The question names the document by identity; only that one loses its
// markers when the answer comes.
void ToolbarHandlers::delete_all_markers() {
    // Asking only reads the document, so the active one is enough here.
    const Document* doc = state_.documents().active();
    if (!doc) return;
    if (doc->markers.empty()) {
        window_.status_text.set("Keine Marker vorhanden");
        return;
    }
    // The pending question is handed over before the box is shown, so that an answer finds it in
    // place.
    state_.ask(PendingPrompt{PendingPrompt::Kind::DeleteAllMarkers, doc->recovery_id, {}, {}});
    state_.show_message_box(fmt::format("Alle {} Marker löschen?", doc->markers.size()), "Löschen", "Abbrechen", "");
}

void ToolbarHandlers::gain() {
    on_edit([this](Document& d) { return apply_gain_action(d, window_.gain_db.get(), processing_.channel_target()); });
}

void ToolbarHandlers::remove_dc_offset() {
    on_edit([this](Document& d) { return editor::remove_dc_offset(d, processing_.channel_target()); });
}

void ToolbarHandlers::swap_channels() {
    on_edit([](Document& d) { return editor::swap_channels(d); });
}

void ToolbarHandlers::mix_to_mono() {
    on_edit([](Document& d) { return mono_sum(d); });
}

void ToolbarHandlers::normalize_loudness(std::int32_t preset) {
    // A negative preset becomes 0 before the cast; −1 would otherwise turn into the largest
    // std::size_t.
    processing_.start_lufs_normalize(static_cast<std::size_t>(std::max(preset, 0)));
}

void ToolbarHandlers::show_statistics() {
    if (const Document* doc = state_.documents().active())
        state_.show_message_box(loudness_statistics_text(*doc), "Schließen", "", "");
}

}  // namespace tovu::editor
