#include "tovu/settings/rec_main.hpp"

#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/settings_file.hpp"

namespace tovu::config {

namespace {

constexpr std::string_view kTarget = "tovu_audio_base::config::rec_main";
constexpr std::string_view kMainConfigFile = "main_config.json";

constexpr std::pair<AudioBackend, const char*> kBackends[] = {
    {AudioBackend::Default, "default"},
    {AudioBackend::Asio, "asio"},
    {AudioBackend::Verazed, "verazed"},
};
constexpr std::pair<Id3Field, const char*> kId3Fields[] = {
    {Id3Field::Title, "Title"}, {Id3Field::Artist, "Artist"},   {Id3Field::Album, "Album"},
    {Id3Field::Genre, "Genre"}, {Id3Field::Comment, "Comment"},
};
constexpr std::pair<Id3Field, const char*> kId3Labels[] = {
    {Id3Field::Title, "Titel"}, {Id3Field::Artist, "Interpret"},  {Id3Field::Album, "Album"},
    {Id3Field::Genre, "Genre"}, {Id3Field::Comment, "Kommentar"},
};

// Key missing or null: none; otherwise one of the ID3 names.
std::optional<Id3Field> read_optional_id3(const ObjectReader& r) {
    const Json* v = r.find("id3_field");
    if (!v || v->is_null()) return std::nullopt;
    Id3Field f{};
    read_json_enum(*v, f, kId3Fields);
    return f;
}

}  // namespace

const char* json_name(AudioBackend v) {
    return enum_name(v, kBackends);
}
const char* json_name(Id3Field v) {
    return enum_name(v, kId3Fields);
}
const char* id3_field_label(Id3Field v) {
    return enum_name(v, kId3Labels);
}

TitleSchema default_title_schema() {
    TitleSchema s;
    s.parts.push_back(TitlePart{"Beitragsart", TitlePartPosition::BeforeArtist, false, false, "Beitragsart", {}});
    s.parts.push_back(
        TitlePart{"Interpret", TitlePartPosition::BeforeArtist, false, false, "Interpret", Id3Field::Artist});
    s.parts.push_back(TitlePart{"Titel", TitlePartPosition::BeforeArtist, true, false, {}, Id3Field::Title});
    return s;
}

std::optional<Id3Field> id3_field_from_label(std::string_view label) {
    std::string_view t = trim_unicode_space(label);
    for (const auto& [field, text] : kId3Labels)
        if (t == text) return field;
    return std::nullopt;
}

MainConfig default_main_config() {
    return MainConfig{};
}

void read_json(const Json& v, AudioBackend& out) {
    read_json_enum(v, out, kBackends);
}

void read_json(const Json& v, RecWindowState& out) {
    ObjectReader r(v, "RecWindowState");
    RecWindowState w;
    w.x = r.required<std::int32_t>("x");
    w.y = r.required<std::int32_t>("y");
    w.width = r.required<std::uint32_t>("width");
    w.height = r.required<std::uint32_t>("height");
    w.right_panel_width = r.required<float>("right_panel_width");
    w.maximized = r.optional("maximized", false);
    out = w;
}

void read_json(const Json& v, TitlePart& out) {
    ObjectReader r(v, "TitlePart");
    TitlePart p;
    p.heading = r.required<std::string>("heading");
    if (const Json* pos = r.find("position"); pos && !pos->is_null())
        throw JsonError("data did not match any variant of untagged enum TitlePartPosition");
    p.position = TitlePartPosition::BeforeArtist;
    p.spellcheck = r.optional("spellcheck", false);
    p.bible = r.optional("bible", false);
    p.list_name = r.optional<std::optional<std::string>>("list_name", std::nullopt);
    p.id3_field = read_optional_id3(r);
    out = std::move(p);
}

void read_json(const Json& v, TitleSchema& out) {
    ObjectReader r(v, "TitleSchema");
    TitleSchema s;
    s.parts = r.optional("parts", std::vector<TitlePart>{});
    s.artist_in_filename = r.optional("artist_in_filename", false);
    s.album_in_filename = r.optional("album_in_filename", false);
    out = std::move(s);
}

void read_json(const Json& v, MainConfig& out) {
    ObjectReader r(v, "MainConfig");
    MainConfig c;
    c.username = r.optional<std::optional<std::string>>("username", std::nullopt);
    c.setup_done = r.required<bool>("setup_done");
    c.external_editor = r.optional<std::optional<std::string>>("external_editor", std::nullopt);
    c.window_state = r.optional<std::optional<RecWindowState>>("window_state", std::nullopt);
    c.audio_backend = r.optional("audio_backend", AudioBackend::Default);
    c.asio_device = r.optional("asio_device", std::string{});
    c.output_device = r.optional("output_device", std::string{});
    c.title_schema = r.optional("title_schema", default_title_schema());
    c.external_export_format = r.optional("external_export_format", std::string{"json"});
    c.external_export_filename =
        r.optional("external_export_filename", std::string{"{year}\\{date} {weekday} {sorthelper} {daytime}"});
    c.external_export_full_dir = r.optional("external_export_full_dir", std::string{});
    c.playback_volume_db = r.optional("playback_volume_db", 0.0f);
    out = std::move(c);
}

void read_json(const Json& v, SessionConfig& out) {
    ObjectReader r(v, "SessionConfig");
    SessionConfig s;
    s.base_dir = r.required<std::string>("base_dir");
    s.session_id = r.required<std::string>("session_id");
    s.started_at = r.optional("started_at", std::string{});
    s.daytime_override = r.optional("daytime_override", std::string{});
    out = std::move(s);
}

void read_json(const Json& v, RawSessionFormat& out) {
    ObjectReader r(v, "RawSessionFormat");
    RawSessionFormat f;
    f.channels = r.required<std::uint16_t>("channels");
    f.sample_rate = r.required<std::uint32_t>("sample_rate");
    out = f;
}

Json to_json_value(const RecWindowState& v) {
    Json o = Json::object();
    o["x"] = v.x;
    o["y"] = v.y;
    o["width"] = v.width;
    o["height"] = v.height;
    o["right_panel_width"] = json_float(v.right_panel_width);
    o["maximized"] = v.maximized;
    return o;
}

Json to_json_value(const TitlePart& v) {
    using tovu::to_json_value;
    Json o = Json::object();
    o["heading"] = v.heading;
    o["position"] = nullptr;  // always null, whichever the value
    o["spellcheck"] = v.spellcheck;
    o["bible"] = v.bible;
    o["list_name"] = to_json_value(v.list_name);
    o["id3_field"] = v.id3_field ? Json(json_name(*v.id3_field)) : Json(nullptr);
    return o;
}

Json to_json_value(const TitleSchema& v) {
    using tovu::to_json_value;
    Json o = Json::object();
    o["parts"] = to_json_value(v.parts);
    o["artist_in_filename"] = v.artist_in_filename;
    o["album_in_filename"] = v.album_in_filename;
    return o;
}

Json to_json_value(const MainConfig& v) {
    using tovu::to_json_value;
    Json o = Json::object();
    o["username"] = to_json_value(v.username);
    o["setup_done"] = v.setup_done;
    o["external_editor"] = to_json_value(v.external_editor);
    o["window_state"] = to_json_value(v.window_state);
    o["audio_backend"] = json_name(v.audio_backend);
    o["asio_device"] = v.asio_device;
    o["output_device"] = v.output_device;
    o["title_schema"] = to_json_value(v.title_schema);
    o["external_export_format"] = v.external_export_format;
    o["external_export_filename"] = v.external_export_filename;
    o["external_export_full_dir"] = v.external_export_full_dir;
    o["playback_volume_db"] = json_float(v.playback_volume_db);
    return o;
}

Json to_json_value(const SessionConfig& v) {
    Json o = Json::object();
    o["base_dir"] = v.base_dir;
    o["session_id"] = v.session_id;
    o["started_at"] = v.started_at;
    o["daytime_override"] = v.daytime_override;
    return o;
}

Json to_json_value(const RawSessionFormat& v) {
    Json o = Json::object();
    o["channels"] = v.channels;
    o["sample_rate"] = v.sample_rate;
    return o;
}

Result<MainConfig> load_main_config() {
    return load_settings(kMainConfigFile, kTarget, default_main_config);
}

VoidResult save_main_config(const MainConfig& rec) {
    return save_settings(kMainConfigFile, rec);
}

VoidResult update_main_config(const std::function<void(MainConfig&)>& change) {
    return update_settings(load_main_config, save_main_config, default_main_config, change);
}

Result<SessionConfig> load_session_config() {
    return load_settings<SessionConfig>(kSessionConfigFile, kTarget, [] { return SessionConfig{}; });
}

VoidResult save_session_config(const SessionConfig& rec) {
    return save_settings(kSessionConfigFile, rec);
}

std::optional<RawSessionFormat> read_raw_session_format(const std::filesystem::path& path) {
    auto text = read_regular_file(path, kMaxSettingsFileBytes);
    if (!text || !is_valid_utf8(*text)) return std::nullopt;
    try {
        RawSessionFormat f;
        read_json(parse_json_strict(*text), f);
        return f;
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

std::string playback_device_name(const MainConfig& settings, const std::optional<std::string>& chosen) {
    const bool asio = settings.audio_backend == AudioBackend::Asio;
    if (asio)
        log::warn("tovu_audio_base::audio", "ASIO-Wiedergabe ist nur unter Windows verfügbar – nutze Standard-Host");
    if (chosen && !trim_unicode_space(*chosen).empty()) return *chosen;
    return asio ? settings.asio_device : settings.output_device;
}

}  // namespace tovu::config
