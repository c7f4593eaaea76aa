/*
 * Maps the recorder's main settings, title schema, session record and raw audio format to and from
 * JSON, and loads and saves the main settings and the session record. Most types use one field
 * table for both directions, while TitlePart is read and written by hand because of its position
 * and ID3 field. The main settings have two sets of defaults: one for a whole new record and one
 * for keys that a file leaves out.
 */
#include "tovu/settings/rec_main.hpp"

#include "settings/record_fields.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/settings_file.hpp"

namespace tovu::settings {

namespace {

constexpr std::string_view kTarget = "tovu_audio_base::config::rec_main";
constexpr std::string_view kMainConfigFile = "main_config.json";

// Stored names, used for reading as well as writing; a new backend needs an entry here to be
// storable.
constexpr std::pair<AudioBackend, const char*> kBackends[] = {
    {AudioBackend::Default, "default"},
    {AudioBackend::Asio, "asio"},
    {AudioBackend::Verazed, "verazed"},
};
constexpr std::pair<Id3Field, const char*> kId3Fields[] = {
    {Id3Field::Title, "Title"}, {Id3Field::Artist, "Artist"},   {Id3Field::Album, "Album"},
    {Id3Field::Genre, "Genre"}, {Id3Field::Comment, "Comment"},
};
// These labels are not for display alone: id3_field_from_label searches them to get back from a
// label to the field. Two fields with the same label could not be told apart.
constexpr std::pair<Id3Field, const char*> kId3Labels[] = {
    {Id3Field::Title, "Titel"}, {Id3Field::Artist, "Interpret"},  {Id3Field::Album, "Album"},
    {Id3Field::Genre, "Genre"}, {Id3Field::Comment, "Kommentar"},
};

// Key missing or null: none; otherwise one of the ID3 names.
std::optional<Id3Field> read_optional_id3(const ObjectReader& r) {
    const Json* v = r.find("id3_field");
    if (!v || v->is_null()) return std::nullopt;
    // Null was dealt with above, because read_json_enum is meant for a name from the table and has
    // no way to return "none".
    Id3Field f{};
    read_json_enum(*v, f, kId3Fields);
    return f;
}

constexpr auto kRecWindowStateFields = record_fields<RecWindowState>(
    "RecWindowState", required_key("x", &RecWindowState::x), required_key("y", &RecWindowState::y),
    required_key("width", &RecWindowState::width), required_key("height", &RecWindowState::height),
    required_key("right_panel_width", &RecWindowState::right_panel_width),
    optional_key("maximized", &RecWindowState::maximized));

constexpr auto kTitleSchemaFields =
    record_fields<TitleSchema>("TitleSchema", optional_key("parts", &TitleSchema::parts),
                               optional_key("artist_in_filename", &TitleSchema::artist_in_filename),
                               optional_key("album_in_filename", &TitleSchema::album_in_filename));

// setup_done is the only required key, so a file without it does not count as a main
// configuration, while the other keys may be absent.
constexpr auto kMainConfigFields = record_fields<MainConfig>(
    "MainConfig", optional_key("username", &MainConfig::username), required_key("setup_done", &MainConfig::setup_done),
    optional_key("external_editor", &MainConfig::external_editor),
    optional_key("window_state", &MainConfig::window_state), optional_key("audio_backend", &MainConfig::audio_backend),
    optional_key("asio_device", &MainConfig::asio_device), optional_key("output_device", &MainConfig::output_device),
    optional_key("title_schema", &MainConfig::title_schema),
    optional_key("external_export_format", &MainConfig::external_export_format),
    optional_key("external_export_filename", &MainConfig::external_export_filename),
    optional_key("external_export_full_dir", &MainConfig::external_export_full_dir),
    optional_key("playback_volume_db", &MainConfig::playback_volume_db),
    key_when_set("block_live_scan", &MainConfig::block_live_scan));

// What a file leaves out: the defaults, but for the external export's format
// and file name pattern, which a file without them reads as these.
MainConfig main_config_read_defaults() {
    MainConfig c;
    c.external_export_format = "json";
    // The doubled backslash is a single one in the text and separates folder levels: the year's
    // folder holds one entry per date, weekday, sort text and daytime.
    c.external_export_filename = "{year}\\{date} {weekday} {sorthelper} {daytime}";
    return c;
}

// A record must name its folder and its id. The start time may be missing; naming then falls back
// to the present time.
constexpr auto kSessionConfigFields = record_fields<SessionConfig>(
    "SessionConfig", required_key("base_dir", &SessionConfig::base_dir),
    required_key("session_id", &SessionConfig::session_id), optional_key("started_at", &SessionConfig::started_at),
    optional_key("daytime_override", &SessionConfig::daytime_override),
    key_when_set("capture_ended", &SessionConfig::capture_ended));

constexpr auto kRawSessionFormatFields =
    record_fields<RawSessionFormat>("RawSessionFormat", required_key("channels", &RawSessionFormat::channels),
                                    required_key("sample_rate", &RawSessionFormat::sample_rate));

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

// The members are positional, and the two flags side by side are both bool, so swapping them would
// compile unnoticed. The first part maps to no ID3 field, and the title part names no list.
TitleSchema default_title_schema() {
    TitleSchema s;
    s.parts.push_back(TitlePart{"Beitragsart", TitlePartPosition::BeforeArtist, false, false, "Beitragsart", {}});
    s.parts.push_back(
        TitlePart{"Interpret", TitlePartPosition::BeforeArtist, false, false, "Interpret", Id3Field::Artist});
    s.parts.push_back(TitlePart{"Titel", TitlePartPosition::BeforeArtist, true, false, {}, Id3Field::Title});
    return s;
}

// Surrounding space is ignored, but the rest must match exactly, upper and lower case included.
// "Interpret" gives the artist field, whereas the stored name "Artist" gives nothing.
std::optional<Id3Field> id3_field_from_label(std::string_view label) {
    std::string_view t = trim_unicode_space(label);
    for (const auto& [field, text] : kId3Labels)
        if (t == text) return field;
    return std::nullopt;
}

// Accepts both spellings of the JSON format, "JSON-Playlist" and the "json" that a file without
// the key is read as. The comparison is exact, so "JSON" does not count.
bool external_export_is_json(std::string_view format) {
    return format == "JSON-Playlist" || format == "json";
}

// Does not contain the export format and file name pattern that main_config_read_defaults sets, so
// a new record can differ from one read from a file that lacks those keys.
MainConfig default_main_config() {
    return MainConfig{};
}

void read_json(const Json& v, AudioBackend& out) {
    read_json_enum(v, out, kBackends);
}

void read_json(const Json& v, RecWindowState& out) {
    read_record(v, out, kRecWindowStateFields);
}

void read_json(const Json& v, TitlePart& out) {
    ObjectReader r(v, "TitlePart");
    // Filled separately and moved to the result only at the end, so an exception halfway leaves
    // the caller's part unchanged.
    TitlePart p;
    p.heading = r.required<std::string>("heading");
    // A missing or null position is the only accepted form, which is also the one that
    // to_json_value writes. Any other value is refused rather than silently replaced.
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
    read_record(v, out, kTitleSchemaFields);
}

void read_json(const Json& v, MainConfig& out) {
    // The separate defaults take effect only here, for keys that the file does not contain.
    read_record(v, out, kMainConfigFields, main_config_read_defaults());
}

void read_json(const Json& v, SessionConfig& out) {
    read_record(v, out, kSessionConfigFields);
}

void read_json(const Json& v, RawSessionFormat& out) {
    read_record(v, out, kRawSessionFormatFields);
}

Json to_json_value(const RecWindowState& v) {
    return write_record(v, kRecWindowStateFields);
}

Json to_json_value(const TitlePart& v) {
    using tovu::to_json_value;
    Json o = Json::object();
    o["heading"] = v.heading;
    // Writing a name instead would produce a file that read_json refuses.
    o["position"] = nullptr;  // always null, whichever the value
    o["spellcheck"] = v.spellcheck;
    o["bible"] = v.bible;
    o["list_name"] = to_json_value(v.list_name);
    // An unset field is written as an explicit null, which read_optional_id3 turns back into
    // "none".
    o["id3_field"] = v.id3_field ? Json(json_name(*v.id3_field)) : Json(nullptr);
    return o;
}

Json to_json_value(const TitleSchema& v) {
    return write_record(v, kTitleSchemaFields);
}

Json to_json_value(const MainConfig& v) {
    return write_record(v, kMainConfigFields);
}

Json to_json_value(const SessionConfig& v) {
    return write_record(v, kSessionConfigFields);
}

Json to_json_value(const RawSessionFormat& v) {
    return write_record(v, kRawSessionFormatFields);
}

Result<MainConfig> load_main_config() {
    return load_settings(kMainConfigFile, kTarget, default_main_config);
}

VoidResult save_main_config(const MainConfig& rec) {
    return save_settings(kMainConfigFile, rec);
}

// Hands over loading, saving and the defaults as functions, so that callers supply only the change
// and need not repeat these steps.
VoidResult update_main_config(const std::function<void(MainConfig&)>& change) {
    return update_settings(load_main_config, save_main_config, default_main_config, change);
}

// This is the record that resolve_session_dir uses to find a running session again, and that
// remove_session_file deletes.
Result<SessionConfig> load_session_config() {
    return load_settings<SessionConfig>(kSessionConfigFile, kTarget, [] { return SessionConfig{}; });
}

VoidResult save_session_config(const SessionConfig& rec) {
    return save_settings(kSessionConfigFile, rec);
}

// A file that is missing, too large, not UTF-8 or not valid JSON gives the same empty result, so
// the caller cannot tell the cases apart and needs its own way to go on.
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

// A device chosen for this playback comes before the configured ones; a blank choice counts as
// none. With the choice "  " and the ASIO backend the result is asio_device, with another backend
// output_device.
std::string playback_device_name(const MainConfig& settings, const std::optional<std::string>& chosen) {
    const bool asio = settings.audio_backend == AudioBackend::Asio;
    // Logged whenever ASIO is configured, even if an explicit choice then decides the device.
    if (asio)
        log::warn("tovu_audio_base::audio", "ASIO-Wiedergabe ist nur unter Windows verfügbar – nutze Standard-Host");
    // Trimming serves only the test; the name is returned exactly as chosen.
    if (chosen && !trim_unicode_space(*chosen).empty()) return *chosen;
    return asio ? settings.asio_device : settings.output_device;
}

}  // namespace tovu::settings
