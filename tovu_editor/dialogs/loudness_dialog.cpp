/*
 * Carries loudness presets between the stored list and the dialog's fields, which hold all the
 * state. Showing a preset fills the fields and then redraws the graph from them, so the graph
 * follows the fields and not the preset. The ratio is a text there, so both ways of reading the
 * fields go through parse_ratio and fail only on it. The check for changes finds its preset
 * through selected_preset, so that index must still belong to the list passed in.
 */
#include "dialogs/loudness_dialog.hpp"

#include <fmt/format.h>

#include "tovu/core/text.hpp"

namespace tovu::editor {

namespace {

float at_least_zero(float v) {
    return v > 0.0f ? v : 0.0f;
}

}  // namespace

void set_preset_names_model(const std::vector<settings::LoudnessPreset>& presets, EditorDialogs& dialogs) {
    StringList names;
    names.reserve(presets.size());
    for (const auto& p : presets) names.push_back(p.name);
    dialogs.preset_names.set(std::move(names));
}

void show_loudness_preset(const std::vector<settings::LoudnessPreset>& presets, EditorDialogs& dialogs,
                          std::int32_t index) {
    // Cleared for either outcome, so a message about the previous preset does not stay beside the
    // new one.
    dialogs.preset_message_text.set("");
    if (index >= 0 && std::size_t(index) < presets.size()) {
        const settings::LoudnessPreset& p = presets[std::size_t(index)];
        dialogs.selected_preset.set(index);
        dialogs.preset_name.set(p.name);
        dialogs.preset_target_lufs.set(p.target_lufs);
        dialogs.preset_true_peak_db.set(p.true_peak_db);
        dialogs.preset_compressor_enabled.set(p.comp_enabled);
        dialogs.preset_threshold_db.set(p.comp_threshold_db);
        dialogs.preset_ratio_text.set(ratio_text(p.comp_ratio));
        dialogs.preset_attack_ms.set(p.comp_attack_ms);
        dialogs.preset_release_ms.set(p.comp_release_ms);
        dialogs.preset_knee_db.set(p.comp_knee_db);
    } else {
        // With −1 here loudness_fields_changed reports false, so the emptied fields do not count
        // as edits.
        dialogs.selected_preset.set(-1);
        dialogs.preset_name.set("");
        dialogs.preset_target_lufs.set(0.0f);
        dialogs.preset_true_peak_db.set(0.0f);
        dialogs.preset_threshold_db.set(0.0f);
        // An empty ratio does not parse, so the redraw at the end empties both paths.
        dialogs.preset_ratio_text.set("");
        dialogs.preset_attack_ms.set(0.0f);
        dialogs.preset_release_ms.set(0.0f);
        dialogs.preset_knee_db.set(0.0f);
    }
    // Must come after the fields are set, because it reads its parameters back from them.
    update_compressor_curve(dialogs);
}

std::expected<settings::LoudnessPreset, std::string> read_loudness_preset(const EditorDialogs& dialogs) {
    settings::LoudnessPreset p;
    p.name = std::string(trim_unicode_space(dialogs.preset_name.get()));
    if (p.name.empty()) p.name = "Preset";
    const auto ratio = parse_ratio(dialogs.preset_ratio_text.get());
    // The message quotes the field as typed, before trimming and the comma change.
    if (!ratio) return std::unexpected(fmt::format("Ungültiger Wert für Ratio: {}", dialogs.preset_ratio_text.get()));
    p.target_lufs = dialogs.preset_target_lufs.get();
    p.true_peak_db = dialogs.preset_true_peak_db.get();
    p.comp_enabled = dialogs.preset_compressor_enabled.get();
    p.comp_threshold_db = dialogs.preset_threshold_db.get();
    p.comp_ratio = *ratio;
    // Negative or NaN times and knee become 0; target, true peak and threshold are taken as they
    // stand.
    p.comp_attack_ms = at_least_zero(dialogs.preset_attack_ms.get());
    p.comp_release_ms = at_least_zero(dialogs.preset_release_ms.get());
    p.comp_knee_db = at_least_zero(dialogs.preset_knee_db.get());
    return p;
}

bool loudness_fields_changed(const std::vector<settings::LoudnessPreset>& presets, const EditorDialogs& dialogs) {
    const std::int32_t index = dialogs.selected_preset.get();
    if (index < 0 || std::size_t(index) >= presets.size()) return false;
    const settings::LoudnessPreset& p = presets[std::size_t(index)];
    // The ratio is compared as text because the field holds the rounded form: a stored 2.54 is
    // shown as "2.5", and comparing numbers would report a change nobody made. In turn, "3,0"
    // typed over "3.0" counts as a change although both read as 3.
    return dialogs.preset_name.get() != p.name || dialogs.preset_target_lufs.get() != p.target_lufs ||
           dialogs.preset_true_peak_db.get() != p.true_peak_db ||
           dialogs.preset_compressor_enabled.get() != p.comp_enabled ||
           dialogs.preset_threshold_db.get() != p.comp_threshold_db ||
           dialogs.preset_ratio_text.get() != ratio_text(p.comp_ratio) ||
           dialogs.preset_attack_ms.get() != p.comp_attack_ms || dialogs.preset_release_ms.get() != p.comp_release_ms ||
           dialogs.preset_knee_db.get() != p.comp_knee_db;
}

std::optional<CompressorParams> read_compressor_dialog(const EditorDialogs& dialogs) {
    const auto ratio = parse_ratio(dialogs.preset_ratio_text.get());
    if (!ratio) return std::nullopt;
    CompressorParams params;
    params.threshold_db = dialogs.preset_threshold_db.get();
    params.ratio = *ratio;
    // Bounded as in read_loudness_preset, so the graph shows the knee that would be stored.
    params.knee_db = at_least_zero(dialogs.preset_knee_db.get());
    return params;
}

void update_compressor_curve(EditorDialogs& dialogs) {
    const auto params = read_compressor_dialog(dialogs);
    if (!params) {
        // While a ratio is half typed, the old curve is removed rather than left to show settings
        // the fields no longer hold.
        dialogs.compressor_curve_path.set("");
        dialogs.compressor_threshold_path.set("");
        return;
    }
    dialogs.compressor_curve_path.set(compressor_curve_path(*params));
    dialogs.compressor_threshold_path.set(compressor_threshold_path(params->threshold_db));
    // The indices are the CompressorHandle numbers: 0 threshold, 1 ratio, 2 knee.
    const auto points = compressor_curve_points(*params);
    dialogs.compressor_handle_0_x.set(points[0].x);
    dialogs.compressor_handle_0_y.set(points[0].y);
    dialogs.compressor_handle_1_x.set(points[1].x);
    dialogs.compressor_handle_1_y.set(points[1].y);
    dialogs.compressor_handle_2_x.set(points[2].x);
    dialogs.compressor_handle_2_y.set(points[2].y);
}

}  // namespace tovu::editor
