#include "tovu/settings/shared.hpp"

#include "tovu/settings/settings_file.hpp"
#include "tovu/core/text.hpp"

namespace tovu::config {

namespace {

constexpr std::string_view kTarget = "tovu_audio_base::config::shared";
constexpr std::string_view kMainToAllFile = "main_to_all.json";
constexpr std::string_view kVerazedToAllFile = "verazed_to_all.json";
// Objects under these keys are free-form maps: a repeated name keeps its last value.
constexpr std::string_view kMapKeys[] = {"window_positions"};

constexpr std::pair<MarkerExportFormat, const char*> kMarkerFormats[] = {
    {MarkerExportFormat::None, "None"}, {MarkerExportFormat::Audacity, "Audacity"}, {MarkerExportFormat::Json, "Json"},
    {MarkerExportFormat::Xml, "Xml"},   {MarkerExportFormat::WaveLab, "WaveLab"},
};
constexpr std::pair<WavExportFormat, const char*> kWavFormats[] = {
    {WavExportFormat::Pcm16, "Pcm16"},
    {WavExportFormat::Pcm24, "Pcm24"},
    {WavExportFormat::Float32, "Float32"},
};

Json path_to_json(const std::filesystem::path& p) {
    const std::string& s = p.native();
    if (!is_valid_utf8(s)) throw JsonError("path contains invalid UTF-8 characters");
    return s;
}

}  // namespace

const char* json_name(MarkerExportFormat v) {
    return enum_name(v, kMarkerFormats);
}
const char* json_name(WavExportFormat v) {
    return enum_name(v, kWavFormats);
}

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
    ObjectReader r(v, "DaytimeSegment");
    out.sort = r.required<std::string>("sort");
    out.name = r.required<std::string>("name");
    out.start = r.required<std::string>("start");
}

void read_json(const Json& v, WindowPosition& out) {
    ObjectReader r(v, "WindowPosition");
    out.x = r.required<std::int32_t>("x");
    out.y = r.required<std::int32_t>("y");
    out.width = r.required<std::uint32_t>("width");
    out.height = r.required<std::uint32_t>("height");
}

void read_json(const Json& v, MainToAll& out) {
    ObjectReader r(v, "MainToAll");
    const MainToAll d = default_main_to_all();
    MainToAll m;
    m.window_positions = r.required<std::map<std::string, WindowPosition>>("window_positions");
    m.path_template = r.optional("path_template", d.path_template);
    m.export_path_template = r.optional("export_path_template", d.export_path_template);
    m.mp3_bitrate = r.optional("mp3_bitrate", d.mp3_bitrate);
    m.daytime_segments = r.optional("daytime_segments", d.daytime_segments);
    m.marker_export_format_recording =
        r.optional_enum("marker_export_format_recording", d.marker_export_format_recording, kMarkerFormats);
    m.marker_export_format_export =
        r.optional_enum("marker_export_format_export", d.marker_export_format_export, kMarkerFormats);
    m.normalize_on_export = r.optional("normalize_on_export", d.normalize_on_export);
    m.normalize_peak_db = r.optional("normalize_peak_db", d.normalize_peak_db);
    m.skip_silence_on_export = r.optional("skip_silence_on_export", d.skip_silence_on_export);
    m.default_album_template = r.optional("default_album_template", d.default_album_template);
    m.wav_export_format = r.optional_enum("wav_export_format", d.wav_export_format, kWavFormats);
    out = std::move(m);
}

void read_json(const Json& v, VerazedToAll& out) {
    ObjectReader r(v, "VerazedToAll");
    VerazedToAll m;
    m.target_dir = r.required<std::string>("target_dir");
    m.export_dir = r.required<std::string>("export_dir");
    m.shm_audio_size = r.required<std::uint64_t>("shm_audio_size");
    out = std::move(m);
}

Json to_json_value(const DaytimeSegment& v) {
    Json o = Json::object();
    o["sort"] = v.sort;
    o["name"] = v.name;
    o["start"] = v.start;
    return o;
}

Json to_json_value(const WindowPosition& v) {
    Json o = Json::object();
    o["x"] = v.x;
    o["y"] = v.y;
    o["width"] = v.width;
    o["height"] = v.height;
    return o;
}

Json to_json_value(const MainToAll& v) {
    using tovu::to_json_value;
    Json o = Json::object();
    o["window_positions"] = to_json_value(v.window_positions);
    o["path_template"] = v.path_template;
    o["export_path_template"] = v.export_path_template;
    o["mp3_bitrate"] = v.mp3_bitrate;
    o["daytime_segments"] = to_json_value(v.daytime_segments);
    o["marker_export_format_recording"] = json_name(v.marker_export_format_recording);
    o["marker_export_format_export"] = json_name(v.marker_export_format_export);
    o["normalize_on_export"] = v.normalize_on_export;
    o["normalize_peak_db"] = json_float(v.normalize_peak_db);
    o["skip_silence_on_export"] = v.skip_silence_on_export;
    o["default_album_template"] = v.default_album_template;
    o["wav_export_format"] = json_name(v.wav_export_format);
    return o;
}

Json to_json_value(const VerazedToAll& v) {
    Json o = Json::object();
    o["target_dir"] = path_to_json(v.target_dir);
    o["export_dir"] = path_to_json(v.export_dir);
    o["shm_audio_size"] = v.shm_audio_size;
    return o;
}

Result<MainToAll> load_main_to_all() {
    return load_settings(kMainToAllFile, kTarget, default_main_to_all, kMapKeys);
}

VoidResult save_main_to_all(const MainToAll& rec) {
    return save_settings(kMainToAllFile, rec);
}

VerazedToAll default_verazed_to_all() {
    return VerazedToAll{"~/Aufnahmen", "~/Export", 4194304};
}

Result<VerazedToAll> load_verazed_to_all() {
    return load_settings(kVerazedToAllFile, kTarget, default_verazed_to_all);
}

VoidResult save_verazed_to_all(const VerazedToAll& rec) {
    return save_settings(kVerazedToAllFile, rec);
}

}  // namespace tovu::config
