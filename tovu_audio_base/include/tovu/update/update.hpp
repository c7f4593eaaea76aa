// Update check and installation of the suite's programs from the release
// server: the check for a newer release, the update of the running program,
// of a program beside it, and of the whole suite with rollback. Every
// operation blocks (network and file work) and belongs on a worker thread.
// Errors are the Update case of BaseError; a failure of the release service
// keeps its detail (Network, Checksum, ...), and where an operation names the
// step or the program, that is the error's context ("get_latest_release: …",
// "tovu_verazed: …").
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Process-wide hooks for tests; the programs leave them empty. They are set
// only by code in the process itself (nothing reads them from the
// environment or a file), so nobody outside can swap the release key or the
// limits of a running program.
struct UpdateSettings {
    // For tests: a PEM file with the CA that signed the server's certificate;
    // it replaces the system's CA bundle. Empty: the system's bundle.
    std::filesystem::path ca_file;
    // For tests: stands in for the running program's own file. Empty: the
    // file of the running process.
    std::filesystem::path program_file;
    // For tests: the public key (PEM) releases are signed with. Empty: the
    // project's release key compiled into the programs.
    std::string release_key_pem;
    // For tests: shorter overall time limits of a transfer. Zero: the
    // programs' limits (kCheckTimeLimit, kDownloadTimeLimit).
    std::chrono::milliseconds check_time_limit{0};
    std::chrono::milliseconds download_time_limit{0};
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

// Replaces the running program's own file with the newest release: Updated
// with the installed version, or UpToDate with the current one when nothing
// newer is served (nothing is written then). A stop requested through `stop`
// ends the transfer under way (it fails).
Result<update::UpdateOutcome> install_update(std::string_view bin_name, std::string_view current_version,
                                             std::string_view target, std::stop_token stop = {});

// Replaces the program `name` beside the running program by one rename,
// after keeping the old file as "<name>.old" as well. Nothing: already
// current, nothing changed. `stop` ends its transfer (it fails).
Result<std::optional<InstalledFile>> install_sibling(std::string_view name, std::string_view current_version,
                                                     std::string_view target, std::stop_token stop = {});

// Replaces tovu_verazed, tovu_editor and tovu_rec_main out of the release's
// one asset: everything is downloaded, verified and unpacked beside the
// programs first, then each program is replaced by one rename, so none is
// missing at any moment. When tovu_verazed or tovu_rec_main cannot be
// unpacked, nothing is replaced; tovu_editor failing is logged and the rest
// goes on. The outcome as install_update's, for tovu_rec_main. A stop
// requested through `stop` ends the transfer under way; the installation
// then fails and nothing is replaced.
Result<update::UpdateOutcome> install_bundle(std::string_view current_version, std::string_view target,
                                             std::stop_token stop = {});

// At the start of a program: a "<name>.old" of the suite's programs in
// `dir` (empty: the running program's folder) whose program file is missing
// is put back under its name. Gives the names put back.
std::vector<std::string> repair_interrupted_update(const std::filesystem::path& dir = {});

// An updater for release_server() and the hooks above; `install_path` empty means the running
// program's own file; `stop` ends its transfers.
Result<update::Updater> make_updater(std::string_view bin_name, std::string_view current_version,
                                     std::string_view target, const std::filesystem::path& install_path = {},
                                     std::stop_token stop = {});

}  // namespace tovu::update
