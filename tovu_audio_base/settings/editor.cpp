/*
 * Maps the editor's window state, loudness presets and settings record to and from JSON, and loads
 * and saves that record as a settings file. Each record type has one field table that serves both
 * reading and writing, so a key added there takes effect in both directions. The save format is
 * stored under a name from one table and shown under a label from another.
 */
#include "tovu/settings/editor.hpp"

#include "settings/record_fields.hpp"
#include "tovu/settings/settings_file.hpp"

namespace tovu::settings {

namespace {

constexpr std::string_view kTarget = "tovu_audio_base::config::editor";

// These names are the stored form, so renaming one changes what existing files have to contain.
// The labels in the next table are display text only. A new format needs an entry in both.
constexpr std::pair<SaveFormat, const char*> kSaveFormats[] = {
    {SaveFormat::Original, "original"},
    {SaveFormat::Pcm16, "pcm16"},
    {SaveFormat::Pcm24, "pcm24"},
    {SaveFormat::Float32, "float32"},
};
constexpr std::pair<SaveFormat, const char*> kSaveFormatLabels[] = {
    {SaveFormat::Original, "Wie Eingangsformat"},
    {SaveFormat::Pcm16, "16-bit PCM"},
    {SaveFormat::Pcm24, "24-bit PCM"},
    {SaveFormat::Float32, "32-bit Float"},
};

using W = EditorWindowState;
constexpr auto kWindowStateFields = record_fields<W>(
    "EditorWindowState", required_key("x", &W::x), required_key("y", &W::y), required_key("width", &W::width),
    required_key("height", &W::height), optional_key("maximized", &W::maximized));

using P = LoudnessPreset;
// The key strings belong to the file format and stay fixed even when a member is renamed. Only
// comp_enabled may be left out of a preset.
constexpr auto kPresetFields = record_fields<P>(
    "LoudnessPreset", required_key("name", &P::name), required_key("target_lufs", &P::target_lufs),
    required_key("true_peak_db", &P::true_peak_db), optional_key("comp_enabled", &P::comp_enabled),
    required_key("comp_threshold_db", &P::comp_threshold_db), required_key("comp_ratio", &P::comp_ratio),
    required_key("comp_attack_ms", &P::comp_attack_ms), required_key("comp_release_ms", &P::comp_release_ms),
    required_key("comp_knee_db", &P::comp_knee_db));

using C = EditorConfig;
// The keys of this record are all optional, so a file that lacks some of them can still be read.
// The required keys of a nested window state or preset still apply once that object is present.
constexpr auto kEditorConfigFields = record_fields<C>(
    "EditorConfig", optional_key("window_state", &C::window_state), optional_key("follow_cursor", &C::follow_cursor),
    optional_key("target_lufs", &C::target_lufs), optional_key("target_peak_db", &C::target_peak_db),
    optional_key("target_true_peak_db", &C::target_true_peak_db),
    optional_key("silence_threshold_db", &C::silence_threshold_db), optional_key("pad_target_ms", &C::pad_target_ms),
    optional_key("snap_zero_crossing", &C::snap_zero_crossing), optional_key("crossfade_ms", &C::crossfade_ms),
    optional_key("fade_curve", &C::fade_curve), optional_key("save_format", &C::save_format),
    optional_key("save_rate", &C::save_rate), optional_key("dither_16bit", &C::dither_16bit),
    optional_key("output_device", &C::output_device), optional_key("monitor_volume_db", &C::monitor_volume_db),
    optional_key("autosave_secs", &C::autosave_secs), optional_key("undo_disk", &C::undo_disk),
    optional_key("loudness_presets", &C::loudness_presets),
    optional_key("silence_detect_threshold_db", &C::silence_detect_threshold_db),
    optional_key("silence_detect_min_ms", &C::silence_detect_min_ms), optional_key("block_seconds", &C::block_seconds),
    optional_key("block_merge_lu", &C::block_merge_lu),
    optional_key("block_boundary_search_s", &C::block_boundary_search_s));

}  // namespace

// The save format by its name (the record list reads it through this).
static void read_json(const Json& v, SaveFormat& out) {
    read_json_enum(v, out, kSaveFormats);
}

const char* json_name(SaveFormat v) {
    return enum_name(v, kSaveFormats);
}
const char* save_format_label(SaveFormat v) {
    return enum_name(v, kSaveFormatLabels);
}

// The values are positional and must follow the member order of LoudnessPreset; swapping two
// neighbouring floats there would still compile. The minus sign in the names is U+2212, not the
// ASCII hyphen, so comparing a name with a typed "-16 LUFS" finds no match.
std::vector<LoudnessPreset> default_loudness_presets() {
    return {
        {"\u221216 LUFS", -16.0f, -1.0f, true, -30.0f, 3.0f, 5.0f, 100.0f, 6.0f},
        {"\u221214 LUFS", -14.0f, -1.0f, true, -30.0f, 4.0f, 5.0f, 80.0f, 6.0f},
    };
}

std::string default_fade_curve() {
    return "scurve";
}

// The defaults are the record's own member initialisers, so a default is changed there and not
// here.
EditorConfig default_editor_config() {
    return EditorConfig{};
}

void read_json(const Json& v, EditorWindowState& out) {
    read_record(v, out, kWindowStateFields);
}
Json to_json_value(const EditorWindowState& v) {
    return write_record(v, kWindowStateFields);
}
void read_json(const Json& v, LoudnessPreset& out) {
    read_record(v, out, kPresetFields);
}
Json to_json_value(const LoudnessPreset& v) {
    return write_record(v, kPresetFields);
}
void read_json(const Json& v, EditorConfig& out) {
    read_record(v, out, kEditorConfigFields);
}
Json to_json_value(const EditorConfig& v) {
    return write_record(v, kEditorConfigFields);
}

// The defaults are handed over as a function, not as a finished record.
Result<EditorConfig> load_editor_config() {
    return load_settings(kEditorConfigFile, kTarget, default_editor_config);
}

VoidResult save_editor_config(const EditorConfig& rec) {
    return save_settings(kEditorConfigFile, rec);
}

}  // namespace tovu::settings
