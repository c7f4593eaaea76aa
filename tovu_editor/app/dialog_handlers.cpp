/*
 * Wires the editor's dialogs to the configuration and the open documents: loudness presets, the
 * compressor graph, editor settings and silence detection. install() hands the window its
 * callbacks; they read the dialog fields, change config_ and then have it saved. Actions that
 * would lose preset edits, and deleting a preset, only register a pending prompt and show a
 * message box here. An editor settings save may finish later: the callback keeps a version number,
 * and collect_settings_save() picks up the result and passes it to finish_settings_save().
 */
#include "app/dialog_handlers.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "dialogs/dialog_values.hpp"
#include "dialogs/loudness_dialog.hpp"

namespace tovu::editor {

namespace {

constexpr std::string_view kTarget = "tovu_editor::app";

// Starting values for an added preset. The name is only a base, which add_preset() numbers when it
// is taken.
settings::LoudnessPreset new_preset() {
    settings::LoudnessPreset p;
    p.name = "Neu";
    p.target_lufs = -16.0f;
    p.true_peak_db = -1.0f;
    p.comp_enabled = true;
    p.comp_threshold_db = -30.0f;
    p.comp_ratio = 3.0f;
    p.comp_attack_ms = 5.0f;
    p.comp_release_ms = 100.0f;
    p.comp_knee_db = 6.0f;
    return p;
}

}  // namespace

DialogHandlers::DialogHandlers(EditorState& state) : state_(state), window_(state.window()), config_(state.config()) {}

// Takes the dialog fields over into the selected preset. Returns true only when the preset was
// replaced; on false the list is unchanged, so a caller can tell whether the edits are still open.
bool DialogHandlers::store_shown_preset() {
    auto& d = window_.dialogs();
    const std::int32_t selected = d.selected_preset.get();
    auto preset = read_loudness_preset(d);
    // What stops the fields is said in the dialog, beside "Übernehmen".
    auto refuse = [&](const std::string& why) {
        d.preset_message_text.set(why);
        window_.status_text.set(why);
        return false;
    };
    if (!preset) return refuse(preset.error());
    auto& presets = config_.loudness_presets;
    // A negative selection counts as 0. The bounds check after it also covers an empty list, where
    // even 0 is out of range; that case returns false without a message.
    const std::size_t i = std::size_t(std::max(selected, 0));
    if (i >= presets.size()) return false;
    // Two presets of one name would be two toolbar buttons nobody tells apart.
    for (std::size_t k = 0; k < presets.size(); ++k)
        if (k != i && presets[k].name == preset->name)
            return refuse(fmt::format(
                "Eine Lautheits-Einstellung „{}“ gibt es schon – bitte einen anderen Namen wählen", preset->name));
    presets[i] = std::move(*preset);
    // Clears the reason left by an earlier refusal, which would otherwise stay beside a preset
    // that is now stored.
    d.preset_message_text.set("");
    state_.save_config_reporting();
    // The name may have changed with the fields, so the list of names is rebuilt from the presets.
    set_preset_names_model(presets, d);
    window_.status_text.set("Lautheits-Einstellung gespeichert");
    return true;
}

void DialogHandlers::add_preset() {
    auto& d = window_.dialogs();
    auto& presets = config_.loudness_presets;
    settings::LoudnessPreset preset = new_preset();
    // Counts up until no preset has the name: with "Neu" and "Neu 2" present, n = 2 gives a taken
    // name and n = 3 gives "Neu 3". The list is finite, so the loop ends.
    for (int n = 2; std::any_of(presets.begin(), presets.end(), [&](const auto& p) { return p.name == preset.name; });
         ++n)
        preset.name = fmt::format("Neu {}", n);
    presets.push_back(std::move(preset));
    state_.save_config_reporting();
    set_preset_names_model(presets, d);
    // The new preset was appended, so its index is the size less one.
    show_loudness_preset(presets, d, std::int32_t(presets.size()) - 1);
}

void DialogHandlers::show_preset(std::int32_t index) {
    show_loudness_preset(config_.loudness_presets, window_.dialogs(), index);
}

// Finds the preset by name, not by index; an unknown name changes nothing. `name` is read again
// after the erase, so it must not refer to the string inside the list.
void DialogHandlers::delete_preset(const std::string& name) {
    auto& d = window_.dialogs();
    auto& presets = config_.loudness_presets;
    const auto found = std::find_if(presets.begin(), presets.end(), [&](const auto& p) { return p.name == name; });
    if (found == presets.end()) return;
    const std::size_t i = std::size_t(found - presets.begin());
    presets.erase(found);
    state_.save_config_reporting();
    set_preset_names_model(presets, d);
    // Shows the preset that moved into the gap, or the new last one. Deleting index 2 of three
    // leaves two, and min(2, 1) shows index 1; deleting index 0 shows the former second. An empty
    // list passes 0.
    show_loudness_preset(presets, d, presets.empty() ? 0 : std::int32_t(std::min(i, presets.size() - 1)));
    window_.status_text.set(fmt::format("Lautheits-Einstellung „{}“ gelöscht", name));
}

void DialogHandlers::open_loudness_settings() {
    auto& d = window_.dialogs();
    show_loudness_preset(config_.loudness_presets, d, 0);
    d.loudness_dialog_visible.set(true);
}

void DialogHandlers::open_editor_settings() {
    auto& d = window_.dialogs();
    // The dialog works on values filled in from config_ at opening, so edits reach config_ only
    // when they are applied.
    d.editor_settings.set(settings_values_from(config_));
    d.settings_message_text.set("");
    d.settings_dialog_visible.set(true);
}

void DialogHandlers::open_silence_detection() {
    auto& d = window_.dialogs();
    d.silence_dialog_threshold_db.set(config_.silence_detect_threshold_db);
    d.silence_dialog_min_ms.set(float(config_.silence_detect_min_ms));
    d.silence_dialog_visible.set(true);
}

// The callbacks keep `this` and a reference to the window's dialogs, so both must outlive any call
// of them.
void DialogHandlers::install() {
    auto& d = window_.dialogs();
    set_preset_names_model(config_.loudness_presets, d);

    // ---- loudness presets ----
    d.loudness_dialog_closed.install([&d] { d.loudness_dialog_visible.set(false); });
    // Edits not taken over, another preset shown instead, and a preset about
    // to go are asked about first.
    d.preset_selected.install([this, &d](std::int32_t i) {
        // Clamped before the prompt stores it as an unsigned number; -1 would otherwise turn into
        // a huge index.
        const std::int32_t target = std::max(i, 0);
        if (!loudness_fields_changed(config_.loudness_presets, d)) {
            show_preset(target);
            return;
        }
        const std::string name = config_.loudness_presets[std::size_t(d.selected_preset.get())].name;
        state_.ask(PendingPrompt{PendingPrompt::Kind::SelectPresetOverEdits, std::uint64_t(target), {}, {}, name});
        state_.show_message_box(fmt::format("Die Änderungen an „{}“ sind noch nicht übernommen.", name), "Übernehmen",
                                "Verwerfen", "Abbrechen");
    });
    d.preset_new_clicked.install([this, &d] {
        if (!loudness_fields_changed(config_.loudness_presets, d)) {
            add_preset();
            return;
        }
        const std::string name = config_.loudness_presets[std::size_t(d.selected_preset.get())].name;
        state_.ask(PendingPrompt{PendingPrompt::Kind::NewPresetOverEdits, 0, {}, {}, name});
        state_.show_message_box(fmt::format("Die Änderungen an „{}“ sind noch nicht übernommen.", name), "Übernehmen",
                                "Verwerfen", "Abbrechen");
    });
    d.preset_save_clicked.install([this] { store_shown_preset(); });
    d.preset_delete_clicked.install([this, &d] {
        const std::size_t i = std::size_t(std::max(d.selected_preset.get(), 0));
        if (i >= config_.loudness_presets.size()) return;
        const std::string name = config_.loudness_presets[i].name;
        // The prompt carries the name, which is what delete_preset() searches for, so a shifted
        // index does no harm.
        state_.ask(PendingPrompt{PendingPrompt::Kind::DeletePreset, 0, {}, {}, name});
        state_.show_message_box(fmt::format("Lautheits-Einstellung „{}“ löschen?", name), "Löschen", "Abbrechen", "");
    });

    // ---- the compressor graph: one grabbed handle, shared by the three ----
    auto grabbed = std::make_shared<std::uint8_t>(kNoHandle);
    // Fields that cannot be read leave the grabbed handle as it was.
    d.compressor_curve_pressed.install([&d, grabbed](float x, float y, float w, float h) {
        if (const auto params = read_compressor_dialog(d)) *grabbed = compressor_curve_hit_test(*params, x, y, w, h);
    });
    d.compressor_curve_released.install([grabbed] { *grabbed = kNoHandle; });
    d.compressor_curve_dragged.install([&d, grabbed](float x, float y, float w, float h) {
        const auto params = read_compressor_dialog(d);
        if (!params) return;
        // The parameters are read from the fields at every move, so a drag step builds on what the
        // previous one wrote. Only the values the drag returns are written back.
        const auto drag = compressor_drag(*grabbed, *params, x, y, w, h);
        if (!drag) return;
        if (drag->threshold_db) d.preset_threshold_db.set(*drag->threshold_db);
        if (drag->ratio_text) d.preset_ratio_text.set(*drag->ratio_text);
        if (drag->knee_db) d.preset_knee_db.set(*drag->knee_db);
        update_compressor_curve(d);
    });
    d.compressor_field_edited.install([&d] { update_compressor_curve(d); });

    // ---- editor settings ----
    d.editor_settings_applied.install([this, &d] {
        // config_ takes the values before anything is saved, so they remain in effect for the
        // session even when saving fails.
        store_settings_values(d.editor_settings.get(), config_);
        // Steps already spilled keep their files; only where later ones go
        // changes.
        for (auto& doc : state_.documents()) doc.history.set_spill_dir(undo_spill_dir(config_, doc.recovery_id));
        EditorSettingsStore* store = state_.settings_store();
        // Without a store there is nothing to write or wait for, and the dialog ends as after a
        // successful save.
        if (!store) {
            finish_settings_save(VoidResult{});
            return;
        }
        if (!store->may_save()) {
            finish_settings_save(std::unexpected(BaseError::io(
                fmt::format("{} ist nicht lesbar und wird nicht überschrieben", settings::kEditorConfigFile))));
            return;
        }
        // The store's writer saves; the tick takes the outcome.
        settings_save_version_ = store->update([snapshot = config_](settings::EditorConfig& rec) { rec = snapshot; });
    });

    // ---- silence detection ----
    d.silence_detect_run.install([this, &d] {
        const float threshold = d.silence_dialog_threshold_db.get();
        const std::uint32_t min_ms =
            rounded_unsigned(d.silence_dialog_min_ms.get(), 1, std::numeric_limits<std::uint32_t>::max());
        config_.silence_detect_threshold_db = threshold;
        config_.silence_detect_min_ms = min_ms;
        // Saved before the search, so the chosen values are kept even when no document is open or
        // no silence is found.
        state_.save_config_reporting();
        const bool replace = d.silence_dialog_replace_markers.get();
        if (state_.documents().empty()) return;
        Document* active = state_.editable_doc();
        if (!active) {
            d.silence_dialog_visible.set(false);
            return;
        }
        Document& doc = *active;
        const auto runs = find_silences(doc.samples, doc.ch(), doc.sample_rate, min_ms, threshold);
        d.silence_dialog_visible.set(false);
        // Nothing found leaves every marker as it is, replacing or not.
        if (runs.empty()) {
            window_.status_text.set("Keine Stille gefunden (Schwelle/Mindestdauer anpassen?)");
            return;
        }
        doc.markers = markers_with_silences(runs, doc.markers, doc.frames(), replace);
        state_.documents().mark_redraw();
        window_.status_text.set(
            fmt::format("{} Stille-Bereiche erkannt, {} Marker gesetzt", runs.size(), doc.markers.size()));
    });
}

// Does nothing while no save is awaited or its outcome is still pending, so it can be called
// repeatedly. Only one version is kept: applying again before the outcome is collected means that
// just the newer save is reported.
void DialogHandlers::collect_settings_save() {
    EditorSettingsStore* store = state_.settings_store();
    if (!settings_save_version_ || !store) return;
    auto outcome = store->saved_outcome(*settings_save_version_);
    if (!outcome) return;
    // Reset first, so that one outcome is reported once.
    settings_save_version_.reset();
    // The dialog shows a failure itself.
    if (!*outcome) state_.forget_config_outcome();
    finish_settings_save(*outcome);
}

// Common end of the immediate and the delayed path. A failure leaves the dialog open with the
// reason; only success passes the peak targets to the window and closes it.
void DialogHandlers::finish_settings_save(const VoidResult& saved) {
    auto& d = window_.dialogs();
    if (!saved) {
        d.settings_message_text.set("Speichern fehlgeschlagen: " + saved.error().to_string());
        return;
    }
    window_.peak_target_db.set(config_.target_peak_db);
    window_.true_peak_target_db.set(config_.target_true_peak_db);
    d.settings_dialog_visible.set(false);
    window_.status_text.set("Einstellungen gespeichert");
}

}  // namespace tovu::editor
