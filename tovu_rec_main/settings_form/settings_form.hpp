// The values of the settings pages and their way into and out of the four
// settings records of the work folder (main_config.json, main_to_all.json,
// verazed_config.json, verazed_to_all.json). No Qt here: the window's page
// models hold the record (SettingsForm) itself; the settings callbacks hand
// it to these functions.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings_form/settings_values.hpp"
#include "tovu/core/error.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/verazed.hpp"

namespace tovu::rec {
class SessionModel;
}

namespace tovu::rec::settings_form {

// Log target of the settings pages.
inline constexpr std::string_view kLogTarget = "tovu_rec_main::settings_panel";

// A save that changed nothing; one that changed values says on which pages:
// "Gespeichert: Export, Titel-Schema".
inline constexpr std::string_view kSavedUnchangedText = "Einstellungen gespeichert – nichts geändert";
inline constexpr std::string_view kSaveFailedText = "Fehler beim Speichern – siehe Log";

// The 21 editable values of the pages: settings_values.hpp.

// ---- labels ---------------------------------------------------------------

// The WAV format's labels are the library's (settings::wav_export_format_label).
std::string marker_export_format_label(settings::MarkerExportFormat v);
// The four labels exactly ("JSON", "XML", ...); any other text, "Aus" too, is none.
settings::MarkerExportFormat marker_export_format_from_label(std::string_view label);
// The choice the export page shows for the stored external export format:
// "JSON-Playlist" or "Textdatei", as the export writes it.
std::string external_export_format_label(std::string_view stored);
// "Default", "ASIO", "tovu_verazed".
std::string audio_backend_label(settings::AudioBackend v);

// ---- filling ----------------------------------------------------------------

// The four records as loaded for the pages.
struct SettingsRecords {
    settings::MainConfig main_config = settings::default_main_config();
    settings::MainToAll main_to_all = settings::default_main_to_all();
    settings::VerazedConfig verazed_config = settings::default_verazed_config();
    settings::VerazedToAll verazed_to_all = settings::default_verazed_to_all();
};

// Loads the four records; one that cannot be loaded gives its defaults.
SettingsRecords load_settings_records();

SettingsForm form_from_records(const SettingsRecords& records);

// What the playback page shows of main_config.json.
struct PlaybackFill {
    std::vector<std::string> backend_names_model;  // "Default", "tovu_verazed"
    std::string playback_backend_name;
    int playback_backend_index = 0;  // 1 for "tovu_verazed", else 0
    // Set only when the stored text is not empty (the page keeps its value otherwise).
    std::string asio_device_name;
    std::string output_device_name;
};
PlaybackFill playback_fill(const settings::MainConfig& config);

// The list choices of the title-schema page: "(keine)", then the managed lists.
std::vector<std::string> list_names_model();

// ---- saving -----------------------------------------------------------------

// What "Speichern" writes: the form, the playback page's values and the
// working title schema.
struct SaveRequest {
    SettingsForm form;
    std::string playback_backend_name;
    std::string asio_device_name;
    std::string output_device_name;
    settings::TitleSchema title_schema = settings::default_title_schema();
    // The daytime list was changed since the last save (each change is
    // stored at once), so "Tageszeit" is among the pages saved.
    bool daytimes_changed = false;
};

// Field by field into each record; every other field keeps its value.
void apply_to(const SaveRequest& request, settings::MainConfig& rec);
void apply_to(const SettingsForm& form, settings::VerazedToAll& rec);
void apply_to(const SettingsForm& form, settings::MainToAll& rec);
void apply_to(const SettingsForm& form, settings::VerazedConfig& rec);

// How main_config.json is changed: the edit is applied to the settings as
// they are and the result saved; the answer is the outcome of that save. The
// edit may run later on another thread, so it owns what it uses. The
// program's main config has one owner, the session model; the settings
// pages write through it.
using MainConfigWriter = std::function<VoidResult(std::function<void(settings::MainConfig&)>)>;
// Through the session model: waits for the first try of its writer (which
// keeps a failed save and tries it again). Never call it on the model's own
// threads.
MainConfigWriter session_main_config_writer(std::shared_ptr<SessionModel> model);
// Straight into the file, for the start-up before the session model exists.
MainConfigWriter file_main_config_writer();

// How a shared settings file (main_to_all.json, verazed_to_all.json,
// verazed_config.json) is changed: `save` loads it, applies the change and
// saves it, and may run again later; the answer is the outcome of its first
// try.
using SharedFileWriter = std::function<VoidResult(std::string file, std::function<VoidResult()> save)>;
// Through the session model's writer, which keeps a failed save, tries it
// again and names the file until it lands. Never call it on the model's own
// threads.
SharedFileWriter session_shared_file_writer(std::shared_ptr<SessionModel> model);
// Straight into the file, once.
SharedFileWriter file_shared_file_writer();

struct SaveOutcome {
    bool ok = true;
    // "Gespeichert: <the pages whose values changed>", kSavedUnchangedText
    // or kSaveFailedText.
    std::string status_text;
    // What became of the two folders, a line each (shown below the status).
    std::vector<std::string> folder_notes;
    // The export folder as stored now, when the save changed it.
    std::optional<std::string> new_export_dir;
};

// Why `dir` cannot take recordings or exports, in German; none when it can:
// it is made when missing, and a probe file is written into it and removed.
std::optional<std::string> folder_problem(const std::filesystem::path& dir);

// Writes main_config.json (through `main_config`), verazed_to_all.json,
// main_to_all.json and verazed_config.json (through `shared_files`), in this order, each changed
// only in the fields of the pages. A record is written when it was loaded,
// was missing or was broken (moved aside: its defaults take the form's
// values); a file that is there but cannot be read is left as it is and
// counts as a failed save. Every save is tried; failures are logged. The
// two folders are checked first (folder_problem): a changed folder that
// cannot be used is not taken (the stored one stays), and the status says
// so, and from when a changed folder counts (the export folder at once, the
// recordings folder from the next session on). The status names the pages
// whose values the save changed (a refused folder is not among them).
SaveOutcome save_settings(const SaveRequest& request, const MainConfigWriter& main_config,
                          const SharedFileWriter& shared_files = file_shared_file_writer());

}  // namespace tovu::rec::settings_form
