/*
 * Converts the shared settings records MainToAll and VerazedToAll between structs and JSON, and
 * loads and saves each under its own file name. MainToAll and the records nested in it go through
 * field lists used for both reading and writing, so a new member needs one new entry there.
 * VerazedToAll is converted key by key instead, in two functions that must name the same keys. The
 * default functions serve the load calls, and the MainToAll defaults also stand in for optional
 * keys a file lacks.
 */
#include "tovu/settings/shared.hpp"

#include "settings/record_fields.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/settings_file.hpp"

namespace tovu::settings {

namespace {

constexpr std::string_view kTarget = "tovu_audio_base::config::shared";
constexpr std::string_view kMainToAllFile = "main_to_all.json";
constexpr std::string_view kVerazedToAllFile = "verazed_to_all.json";

constexpr std::pair<MarkerExportFormat, const char*> kMarkerFormats[] = {
    {MarkerExportFormat::None, "None"}, {MarkerExportFormat::Audacity, "Audacity"}, {MarkerExportFormat::Json, "Json"},
    {MarkerExportFormat::Xml, "Xml"},   {MarkerExportFormat::WaveLab, "WaveLab"},
};
// These names are what the JSON holds, so renaming one changes the file format. The labels in the
// next table can be reworded without that effect.
constexpr std::pair<WavExportFormat, const char*> kWavFormats[] = {
    {WavExportFormat::Pcm16, "Pcm16"},
    {WavExportFormat::Pcm24, "Pcm24"},
    {WavExportFormat::Float32, "Float32"},
};
constexpr std::pair<WavExportFormat, const char*> kWavFormatLabels[] = {
    {WavExportFormat::Pcm16, "16-bit PCM"},
    {WavExportFormat::Pcm24, "24-bit PCM"},
    {WavExportFormat::Float32, "32-bit Float"},
};

constexpr auto kDaytimeSegmentFields = record_fields<DaytimeSegment>(
    "DaytimeSegment", required_key("sort", &DaytimeSegment::sort), required_key("name", &DaytimeSegment::name),
    required_key("start", &DaytimeSegment::start));

constexpr auto kWindowPositionFields = record_fields<WindowPosition>(
    "WindowPosition", required_key("x", &WindowPosition::x), required_key("y", &WindowPosition::y),
    required_key("width", &WindowPosition::width), required_key("height", &WindowPosition::height));

// Only window_positions must be present; a file holding just that key still reads. A member added
// later belongs here as optional_key, because a required one makes read_record throw on every file
// written before it existed.
constexpr auto kMainToAllFields =
    record_fields<MainToAll>("MainToAll", required_key("window_positions", &MainToAll::window_positions),
                             optional_key("path_template", &MainToAll::path_template),
                             optional_key("export_path_template", &MainToAll::export_path_template),
                             optional_key("mp3_bitrate", &MainToAll::mp3_bitrate),
                             optional_key("daytime_segments", &MainToAll::daytime_segments),
                             optional_key("marker_export_format_recording", &MainToAll::marker_export_format_recording),
                             optional_key("marker_export_format_export", &MainToAll::marker_export_format_export),
                             optional_key("normalize_on_export", &MainToAll::normalize_on_export),
                             optional_key("normalize_peak_db", &MainToAll::normalize_peak_db),
                             optional_key("skip_silence_on_export", &MainToAll::skip_silence_on_export),
                             optional_key("default_album_template", &MainToAll::default_album_template),
                             optional_key("wav_export_format", &MainToAll::wav_export_format));

Json path_to_json(const std::filesystem::path& p) {
    // native() is a std::string only where paths are made of char, as on Linux; with wide paths
    // this line does not compile.
    const std::string& s = p.native();
    // A path there is raw bytes and need not be UTF-8, while JSON text must be. Checking here
    // reports the bad path as a JsonError while the object is still being built.
    if (!is_valid_utf8(s)) throw JsonError("path contains invalid UTF-8 characters");
    return s;
}

}  // namespace

// The export formats by their names (the record lists read them through these).
static void read_json(const Json& v, MarkerExportFormat& out) {
    read_json_enum(v, out, kMarkerFormats);
}
static void read_json(const Json& v, WavExportFormat& out) {
    read_json_enum(v, out, kWavFormats);
}

const char* json_name(MarkerExportFormat v) {
    return enum_name(v, kMarkerFormats);
}
const char* json_name(WavExportFormat v) {
    return enum_name(v, kWavFormats);
}
const char* wav_export_format_label(WavExportFormat v) {
    return enum_name(v, kWavFormatLabels);
}
WavExportFormat wav_export_format_from_label(std::string_view label) {
    // The comparison is exact: "24-bit PCM" gives Pcm24, while the stored name "Pcm24" matches no
    // label and falls through to Float32.
    for (const auto& [value, text] : kWavFormatLabels)
        if (label == text) return value;
    return WavExportFormat::Float32;
}

// A segment has a start but no end. The letters follow the order of the starts, so names with the
// letter ahead of the daytime sort that way; by name alone "Abend" would come before "Früh".
std::vector<DaytimeSegment> default_daytime_segments() {
    return {
        {"a", "Früh", "06:00"},       {"b", "Morgen", "09:00"}, {"c", "Mittag", "12:00"},
        {"d", "Nachmittag", "14:00"}, {"e", "Abend", "18:00"},  {"f", "Nacht", "22:00"},
    };
}

MainToAll default_main_to_all() {
    MainToAll r;
    r.path_template = "{date} {sorthelper} {daytime}";
    r.daytime_segments = default_daytime_segments();
    r.default_album_template = "{weekday} {date} {daytime}";
    return r;
}

void read_json(const Json& v, DaytimeSegment& out) {
    read_record(v, out, kDaytimeSegmentFields);
}

void read_json(const Json& v, WindowPosition& out) {
    read_record(v, out, kWindowPositionFields);
}

void read_json(const Json& v, MainToAll& out) {
    // The defaults are passed explicitly because read_record would otherwise start from a plain
    // MainToAll{}, and a file without path_template would miss the template set in
    // default_main_to_all.
    read_record(v, out, kMainToAllFields, default_main_to_all());
}

void read_json(const Json& v, VerazedToAll& out) {
    ObjectReader r(v, "VerazedToAll");
    // Filled on the side and moved to out last, so a missing key or wrong type throws with out
    // unchanged, as in read_record.
    VerazedToAll m;
    m.target_dir = r.required<std::string>("target_dir");
    m.export_dir = r.required<std::string>("export_dir");
    m.shm_audio_size = r.required<std::uint64_t>("shm_audio_size");
    out = std::move(m);
}

Json to_json_value(const DaytimeSegment& v) {
    return write_record(v, kDaytimeSegmentFields);
}

Json to_json_value(const WindowPosition& v) {
    return write_record(v, kWindowPositionFields);
}

Json to_json_value(const MainToAll& v) {
    return write_record(v, kMainToAllFields);
}

Json to_json_value(const VerazedToAll& v) {
    Json o = Json::object();
    o["target_dir"] = path_to_json(v.target_dir);
    o["export_dir"] = path_to_json(v.export_dir);
    o["shm_audio_size"] = v.shm_audio_size;
    return o;
}

Result<MainToAll> load_main_to_all() {
    return load_settings(kMainToAllFile, kTarget, default_main_to_all, kMainToAllMapKeys);
}

VoidResult save_main_to_all(const MainToAll& rec) {
    return save_settings(kMainToAllFile, rec);
}

VerazedToAll default_verazed_to_all() {
    // The "~" is plain text at this point: std::filesystem::path does not expand it.
    return VerazedToAll{"~/Aufnahmen", "~/Export", 4194304};
}

Result<VerazedToAll> load_verazed_to_all() {
    return load_settings(kVerazedToAllFile, kTarget, default_verazed_to_all);
}

VoidResult save_verazed_to_all(const VerazedToAll& rec) {
    return save_settings(kVerazedToAllFile, rec);
}

}  // namespace tovu::settings
