// Settings that the main program owns and every program reads
// (main_to_all.json), and the record and export folders (verazed_to_all.json).
// Both files lie in the work folder and follow the settings load rule of
// config/settings_file.hpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/core/error.hpp"
#include "tovu/core/json_io.hpp"

namespace tovu::settings {

// One segment of the day: `sort` is the value of {sorthelper}, `name` the
// value of {daytime}, `start` the time of day it begins ("06:00").
struct DaytimeSegment {
    std::string sort;
    std::string name;
    std::string start;
    bool operator==(const DaytimeSegment&) const = default;
};

struct WindowPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const WindowPosition&) const = default;
};

// Format of a marker sidecar; None writes no sidecar.
enum class MarkerExportFormat { None, Audacity, Json, Xml, WaveLab };
// Sample format of title WAV files: 16-bit and 24-bit PCM, 32-bit float.
enum class WavExportFormat { Pcm16, Pcm24, Float32 };

// The JSON names of the values ("None", "Pcm16", ...).
const char* json_name(MarkerExportFormat v);
const char* json_name(WavExportFormat v);
// The texts the windows and logs show: "16-bit PCM", "24-bit PCM",
// "32-bit Float"; any other text reads as 32-bit float.
const char* wav_export_format_label(WavExportFormat v);
WavExportFormat wav_export_format_from_label(std::string_view label);

struct MainToAll {
    // Free-form map of window positions; every writer passes on what it loaded.
    std::map<std::string, WindowPosition> window_positions;
    std::string path_template;
    std::string export_path_template;
    std::uint32_t mp3_bitrate = 192;
    std::vector<DaytimeSegment> daytime_segments;
    MarkerExportFormat marker_export_format_recording = MarkerExportFormat::Xml;
    MarkerExportFormat marker_export_format_export = MarkerExportFormat::None;
    bool normalize_on_export = false;
    float normalize_peak_db = 0.0f;
    bool skip_silence_on_export = true;
    std::string default_album_template;
    WavExportFormat wav_export_format = WavExportFormat::Float32;
    bool operator==(const MainToAll&) const = default;
};

// The six segments Früh, Morgen, Mittag, Nachmittag, Abend, Nacht.
std::vector<DaytimeSegment> default_daytime_segments();
MainToAll default_main_to_all();

// main_to_all.json in the work folder. A missing file is created with the
// defaults; warnings go to "tovu_audio_base::config::shared".
Result<MainToAll> load_main_to_all();
// The file's free-form maps (a name given twice keeps its last value).
inline constexpr std::string_view kMainToAllMapKeys[] = {"window_positions"};
VoidResult save_main_to_all(const MainToAll& rec);

// Record and export folders, stored as the user wrote them ("~/Aufnahmen");
// users expand them with expand_tilde right before use.
struct VerazedToAll {
    std::filesystem::path target_dir;
    std::filesystem::path export_dir;
    // Carried for the programs; sizes nothing.
    std::uint64_t shm_audio_size = 4194304;
    bool operator==(const VerazedToAll&) const = default;
};

VerazedToAll default_verazed_to_all();

// verazed_to_all.json in the work folder; all three keys are required.
// Saving a path that is not valid UTF-8 fails with the Json case
// "path contains invalid UTF-8 characters".
Result<VerazedToAll> load_verazed_to_all();
VoidResult save_verazed_to_all(const VerazedToAll& rec);

// JSON form of the records (the file's object, before pretty printing).
// The readers throw JsonError when the value does not fit the record.
void read_json(const Json& v, DaytimeSegment& out);
void read_json(const Json& v, WindowPosition& out);
void read_json(const Json& v, MainToAll& out);
void read_json(const Json& v, VerazedToAll& out);
Json to_json_value(const DaytimeSegment& v);
Json to_json_value(const WindowPosition& v);
Json to_json_value(const MainToAll& v);
// Throws JsonError for a path that is not valid UTF-8.
Json to_json_value(const VerazedToAll& v);

}  // namespace tovu::settings
