// The self-update service: reads the newest release of a repository from the
// release server over HTTPS, chooses the asset for a target, compares
// versions, downloads the asset, checks it against the SHA-256 checksum
// published beside it, unpacks the program file and replaces the installed
// file with it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/core/error.hpp"

namespace tovu::update {

// Errors are the Update case of BaseError with the detail of the step that
// failed: Config, Network, Release, Version, Checksum, Archive or File.

struct ReleaseAsset {
    std::string name;
    std::string download_url;
};

struct Release {
    std::string version;  // the tag without a leading "v"
    std::string name;
    std::optional<std::string> body;
    std::vector<ReleaseAsset> assets;

    // The first asset whose name contains both `target` and `identifier`;
    // published checksum files ("<asset>.sha256") are never chosen.
    std::optional<ReleaseAsset> asset_for(std::string_view target, std::string_view identifier) const;
    // The asset with exactly this name.
    std::optional<ReleaseAsset> asset_named(std::string_view asset_name) const;
};

// Semantic version order; a leading "v" or "V" is accepted. An error when
// either text is not a semantic version.
Result<bool> version_is_newer(std::string_view candidate, std::string_view current);

// Parses the release server's list of releases (newest first) and gives the
// first entry.
Result<Release> parse_latest_release(std::string_view json_text);

// The longest release list and checksum file taken from the server: a longer
// answer ends the transfer with a network error before it fills the memory.
inline constexpr std::uint64_t kMaxReleaseListBytes = std::uint64_t{16} << 20;
inline constexpr std::uint64_t kMaxChecksumFileBytes = std::uint64_t{64} << 10;

// Lower-case hex SHA-256 of `data`.
std::string sha256_hex(std::string_view data);

// The program file `bin_name` out of a downloaded asset, chosen by the asset's
// name: ".tar.gz"/".tgz" and ".zip" archives (an entry whose file name is
// `bin_name`), ".gz" (the one compressed file), anything else is the program
// file itself. Nothing is written to disk; an archive with an absolute entry
// path, a ".." component or a link leading out of it is refused.
Result<std::string> extract_program(std::string_view asset_name, std::string_view data, std::string_view bin_name);

// Writes `bytes` beside `dest`, makes it executable (0755) and renames it
// over `dest`.
VoidResult replace_file(const std::filesystem::path& dest, std::string_view bytes);

struct UpdaterConfig {
    std::string server;  // scheme and host, "https://..." only
    std::string owner;
    std::string repo;
    std::string bin_name;  // the program file to take from the asset
    std::string target;
    std::string identifier;
    std::string current_version;
    // The file to replace; empty means the running program's own file.
    std::filesystem::path install_path;
    // Additional trust anchor (PEM file) for the server's certificate; when
    // set it is used instead of the system's CA bundle. Verification stays on.
    std::filesystem::path ca_file;
    // Once a stop is requested, a transfer under way ends (within about a
    // second, also while the server says nothing) and fails.
    std::stop_token stop;
};

enum class UpdateStatus { UpToDate, Updated };

struct UpdateOutcome {
    UpdateStatus status;
    std::string version;  // the installed release, or the current version when up to date
};

class Updater {
public:
    // Checks the configuration and resolves the install path.
    static Result<Updater> create(UpdaterConfig config);

    Result<Release> get_latest_release() const;
    // Fetches the newest release and, when it is newer than the current
    // version, downloads the chosen asset, verifies its checksum and installs
    // the program file. Nothing is replaced on any failure.
    Result<UpdateOutcome> update() const;
    // The same for a release fetched before.
    Result<UpdateOutcome> update(const Release& release) const;

private:
    explicit Updater(UpdaterConfig config) : config_(std::move(config)) {}
    std::string releases_url() const;
    // The answer's body; one longer than `max_bytes` fails.
    Result<std::string> download(const std::string& url, const char* accept,
                                 std::uint64_t max_bytes = UINT64_MAX) const;
    UpdaterConfig config_;
};

}  // namespace tovu::update
