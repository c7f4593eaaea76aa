// The editor's settings (editor_config.json in the work folder), read and
// written only by the editor. The file follows the settings load rule of
// settings_file.hpp; warnings go to "tovu_audio_base::config::editor".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovu/core/error.hpp"
#include "tovu/core/json_io.hpp"

namespace tovu::settings {

inline constexpr std::string_view kEditorConfigFile = "editor_config.json";

// Sample format of saved files; written "original", "pcm16", "pcm24", "float32".
enum class SaveFormat : std::uint8_t { Original = 0, Pcm16 = 1, Pcm24 = 2, Float32 = 3 };

const char* json_name(SaveFormat v);
// The save-format choice's text: "Wie Eingangsformat", "16-bit PCM", "24-bit PCM", "32-bit Float".
const char* save_format_label(SaveFormat v);

struct EditorWindowState {
    std::int32_t x = 0;  // physical pixels
    std::int32_t y = 0;
    std::uint32_t width = 0;  // logical pixels
    std::uint32_t height = 0;
    bool maximized = false;
    bool operator==(const EditorWindowState&) const = default;
};

struct LoudnessPreset {
    std::string name;
    float target_lufs = 0.0f;
    float true_peak_db = 0.0f;
    bool comp_enabled = true;
    float comp_threshold_db = 0.0f;
    float comp_ratio = 0.0f;  // n:1, 100 and above is a limiter
    float comp_attack_ms = 0.0f;
    float comp_release_ms = 0.0f;
    float comp_knee_db = 0.0f;
    bool operator==(const LoudnessPreset&) const = default;
};

// "−16 LUFS" and "−14 LUFS" (the names begin with U+2212).
std::vector<LoudnessPreset> default_loudness_presets();
// "scurve".
std::string default_fade_curve();

// Member initialisers are the default record; members in file order.
struct EditorConfig {
    std::optional<EditorWindowState> window_state;
    bool follow_cursor = true;
    float target_lufs = -16.0f;
    float target_peak_db = -1.0f;
    float target_true_peak_db = -1.0f;
    float silence_threshold_db = -60.0f;
    std::uint32_t pad_target_ms = 500;
    bool snap_zero_crossing = true;
    float crossfade_ms = 3.0f;
    std::string fade_curve = default_fade_curve();
    SaveFormat save_format = SaveFormat::Original;
    std::uint32_t save_rate = 0;  // 0: the file's rate
    bool dither_16bit = true;
    std::optional<std::string> output_device;  // none: the default device ("Standard")
    float monitor_volume_db = 0.0f;
    std::uint32_t autosave_secs = 60;  // 0: off
    bool undo_disk = true;
    std::vector<LoudnessPreset> loudness_presets = default_loudness_presets();
    float silence_detect_threshold_db = -50.0f;
    std::uint32_t silence_detect_min_ms = 2000;
    float block_seconds = 20.0f;
    float block_merge_lu = 4.0f;
    float block_boundary_search_s = 10.0f;
    bool operator==(const EditorConfig&) const = default;
};

EditorConfig default_editor_config();

// Loads editor_config.json; a missing file is created with the defaults.
// Errors: Io (the file is there but cannot be read, or the defaults cannot
// be written), Json (the file did not parse and was moved aside to
// editor_config.json.broken).
Result<EditorConfig> load_editor_config();
// Writes the whole record (creating the work folder). Errors: Io.
VoidResult save_editor_config(const EditorConfig& rec);

void read_json(const Json& v, EditorConfig& out);
Json to_json_value(const EditorConfig& v);
void read_json(const Json& v, EditorWindowState& out);
Json to_json_value(const EditorWindowState& v);
void read_json(const Json& v, LoudnessPreset& out);
Json to_json_value(const LoudnessPreset& v);

}  // namespace tovu::settings
