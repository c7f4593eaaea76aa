// Update check and installation of the suite's programs from the release
// server: the check for a newer release, the update of the running program,
// of a program beside it, and of the whole suite with rollback. Every
// operation blocks (network and file work) and belongs on a worker thread.
// Errors are the Update case of BaseError; a failure of the release service
// keeps its detail (Network, Checksum, ...), and where an operation names the
// step or the program, that is the error's context ("get_latest_release: …",
// "tovu_verazed: …").
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tovu/settings/update_server.hpp"
#include "tovu/update/update_service.hpp"

namespace tovu::update {

// The repository on the release server, and the word an asset's name must
// contain besides the target.
inline constexpr std::string_view kRepoName = "tovuAudioRecord";
inline constexpr std::string_view kAssetIdentifier = "tovuAudioRecord";

// The release server and owner every operation uses: update_server.json in
// the work folder (settings::load_update_server), read anew by each operation;
// its defaults when the file cannot be loaded (logged as a warning).
settings::UpdateServer release_server();

// Process-wide hooks for tests; the programs leave them empty.
struct UpdateSettings {
    // For tests: a PEM file with the CA that signed the server's certificate;
    // it replaces the system's CA bundle. Empty: the system's bundle.
    std::filesystem::path ca_file;
    // For tests: stands in for the running program's own file. Empty: the
    // file of the running process.
    std::filesystem::path program_file;
};

// The process-wide hooks (a copy); every operation reads them once.
UpdateSettings settings();
void set_settings(UpdateSettings s);

struct UpdateInfo {
    std::string current_version;
    std::string latest_version;
    // The release notes, trimmed; absent when empty or only white space.
    std::optional<std::string> notes;
};

struct InstalledFile {
    std::filesystem::path path;                   // the program file now installed
    std::optional<std::filesystem::path> backup;  // the old file set aside, when there was one
};

// Nothing: no newer release with an asset for this target. A stop requested
// through `stop` ends the check under way (it fails).
Result<std::optional<UpdateInfo>> check_for_update(std::string_view bin_name, std::string_view current_version,
                                                   std::string_view target, std::stop_token stop = {});

// Replaces the running program's own file with the newest release; gives the
// installed version (the current one when nothing newer exists). A stop
// requested through `stop` ends the transfer under way (it fails).
Result<std::string> install_update(std::string_view bin_name, std::string_view current_version, std::string_view target,
                                   std::stop_token stop = {});

// Replaces the program `name` beside the running program, setting the old
// file aside as "<name>.old" first. Nothing: already current (the old file
// is back under its name). `stop` ends its transfer (it fails).
Result<std::optional<InstalledFile>> install_sibling(std::string_view name, std::string_view current_version,
                                                     std::string_view target, std::stop_token stop = {});

// Replaces tovu_verazed, tovu_editor and tovu_rec_main; when the last fails,
// the first two are restored. Gives the installed version of tovu_rec_main.
// A stop requested through `stop` ends the transfer under way; the
// installation then fails and is rolled back as any failure.
Result<std::string> install_bundle(std::string_view current_version, std::string_view target,
                                   std::stop_token stop = {});

// An updater for release_server() and the hooks above; `install_path` empty means the running
// program's own file; `stop` ends its transfers.
Result<update::Updater> make_updater(std::string_view bin_name, std::string_view current_version,
                                     std::string_view target, const std::filesystem::path& install_path = {},
                                     std::stop_token stop = {});

}  // namespace tovu::update
