// The main program's settings (main_config.json) with the title schema, and
// the session record (session.json). Both files lie in the work folder,
// follow the settings load rule of config/settings_file.hpp and log their
// warnings under "tovu_audio_base::config::rec_main".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/core/error.hpp"
#include "tovu/core/json_io.hpp"

namespace tovu::settings {

// Geometry of a window (main window and capture window).
struct RecWindowState {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float right_panel_width = 0.0f;
    bool maximized = false;
    bool operator==(const RecWindowState&) const = default;
};

// Backend for playback (main program) or capture (capture program);
// written as "default", "asio", "verazed".
enum class AudioBackend { Default, Asio, Verazed };

// Where a title part stands relative to the artist. Always written as null;
// only null is read (as BeforeArtist).
enum class TitlePartPosition { BeforeArtist, AfterArtist };

// The ID3 tag that receives a title part; written as "Title", "Artist", ...
enum class Id3Field { Title, Artist, Album, Genre, Comment };

const char* json_name(AudioBackend v);
const char* json_name(Id3Field v);
// The label the settings page shows: "Titel", "Interpret", "Album", "Genre", "Kommentar".
const char* id3_field_label(Id3Field v);

struct TitlePart {
    std::string heading;
    TitlePartPosition position = TitlePartPosition::BeforeArtist;
    bool spellcheck = false;
    bool bible = false;
    std::optional<std::string> list_name;
    std::optional<Id3Field> id3_field;
    bool operator==(const TitlePart&) const = default;
};

struct TitleSchema {
    std::vector<TitlePart> parts;
    bool artist_in_filename = false;
    bool album_in_filename = false;
    bool operator==(const TitleSchema&) const = default;
};

// Beitragsart, Interpret (→ Artist), Titel (spell-checked, → Title).
TitleSchema default_title_schema();

// The label with white space trimmed from both ends, compared exactly;
// "(kein)" and unknown labels give none.
std::optional<Id3Field> id3_field_from_label(std::string_view label);

// Member initialisers are the record default (what a fresh file holds and
// what callers use when a load fails). Keys missing from a file read partly
// differently: external_export_format "json", external_export_filename
// "{year}\{date} {weekday} {sorthelper} {daytime}".
struct MainConfig {
    std::optional<std::string> username;
    bool setup_done = false;
    std::optional<std::string> external_editor;
    std::optional<RecWindowState> window_state;
    AudioBackend audio_backend = AudioBackend::Default;
    std::string asio_device;
    std::string output_device;
    TitleSchema title_schema = default_title_schema();
    std::string external_export_format;
    std::string external_export_filename;
    std::string external_export_full_dir;
    float playback_volume_db = 0.0f;
    // The live block scan's switch; left out of the file while unset (it was
    // kept in verazed_config.json before, which the capture program alone
    // writes now).
    std::optional<bool> block_live_scan;
    bool operator==(const MainConfig&) const = default;
};

MainConfig default_main_config();

// Whether the external export writes a JSON playlist ("JSON-Playlist", or
// "json" as a file without the key reads); any other value writes a text file.
bool external_export_is_json(std::string_view format);

// main_config.json; a missing file is created with default_main_config().
Result<MainConfig> load_main_config();
VoidResult save_main_config(const MainConfig& rec);
// Changes some settings of main_config.json and keeps the others (the rule
// of update_settings in settings_file.hpp: a broken file starts from the
// defaults, an unreadable one stays and its error is returned).
VoidResult update_main_config(const std::function<void(MainConfig&)>& change);

// The output device the settings choose for playback, as the audio layer
// takes it (AudioPlayer::output_device, find_output_device): `chosen` when it
// is given and not blank, else `asio_device` for the ASIO backend, else
// `output_device`; empty means the default output device. With the ASIO
// backend the warning "ASIO-Wiedergabe ist nur unter Windows verfügbar – nutze
// Standard-Host" is logged (target tovu_audio_base::audio): playback uses the
// default host.
std::string playback_device_name(const MainConfig& settings, const std::optional<std::string>& chosen = {});

// The current session: its folder (full path), the folder's own name, the
// start time (RFC 3339 with offset) and the daytime segment chosen for it.
// The default record has four empty strings. `capture_ended` (written only
// when set): the main program's "Hintergrundprogramm beenden" ended the
// session's capture, so a capture that starts on its own begins a new
// session; the main program clears it when it starts the capture for its
// session again.
struct SessionConfig {
    std::string base_dir;
    std::string session_id;
    std::string started_at;
    std::string daytime_override;
    std::optional<bool> capture_ended{};
    bool operator==(const SessionConfig&) const = default;
};

// Name of the session record's file in the work folder.
inline constexpr const char* kSessionConfigFile = "session.json";

// session.json; a missing file is created with the empty record.
Result<SessionConfig> load_session_config();
VoidResult save_session_config(const SessionConfig& rec);

// Channel count and sample rate of a session folder's session_format.json.
struct RawSessionFormat {
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    bool operator==(const RawSessionFormat&) const = default;
};

// Name of that file in a session folder.
inline constexpr const char* kRawSessionFormatFile = "session_format.json";

// Reads the given session_format.json; none when it cannot be read or does
// not parse. Logs nothing.
std::optional<RawSessionFormat> read_raw_session_format(const std::filesystem::path& path);

// JSON form of the records (the file's object, before pretty printing).
// The readers throw JsonError when the value does not fit the record.
void read_json(const Json& v, AudioBackend& out);
void read_json(const Json& v, RecWindowState& out);
void read_json(const Json& v, TitlePart& out);
void read_json(const Json& v, TitleSchema& out);
void read_json(const Json& v, MainConfig& out);
void read_json(const Json& v, SessionConfig& out);
void read_json(const Json& v, RawSessionFormat& out);
Json to_json_value(const RecWindowState& v);
Json to_json_value(const TitlePart& v);
Json to_json_value(const TitleSchema& v);
Json to_json_value(const MainConfig& v);
Json to_json_value(const SessionConfig& v);
Json to_json_value(const RawSessionFormat& v);

}  // namespace tovu::settings
