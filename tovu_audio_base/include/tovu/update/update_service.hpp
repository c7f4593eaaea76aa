// The self-update service: reads the newest release of a repository from the
// release server over HTTPS, chooses the asset for a target, compares
// versions, downloads the asset, checks it against the SHA-256 checksum
// published beside it, whose own signature must have been made with the
// project's release key, unpacks the program file and replaces the installed
// file with it.
//
// Whatever the server sends is bounded: the release list, the checksum and
// signature files and each asset have a size limit, the unpacked program one
// of its own, and every transfer an overall time limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/core/error.hpp"

namespace tovu::update {

// Errors are the Update case of BaseError with the detail of the step that
// failed: Config, Network, Release, Version, Checksum, Signature, Archive or
// File.

// Size limits of what is taken from the server.
inline constexpr std::uint64_t kMaxReleaseListBytes = std::uint64_t{4} << 20;
// A "<asset>.sha256" file and its signature "<asset>.sha256.sig".
inline constexpr std::uint64_t kMaxChecksumFileBytes = 4096;
// A downloaded asset (at most its declared size) and the program file
// unpacked from it.
inline constexpr std::uint64_t kMaxAssetBytes = std::uint64_t{256} << 20;
inline constexpr std::uint64_t kMaxProgramBytes = std::uint64_t{256} << 20;

// Overall time limits: the release list, checksum and signature each, and
// each asset's download.
inline constexpr std::chrono::milliseconds kCheckTimeLimit = std::chrono::seconds(60);
inline constexpr std::chrono::milliseconds kDownloadTimeLimit = std::chrono::minutes(20);

// The public half of the project's release key (Ed25519, PEM), compiled into
// the programs from tovu_audio_base/update/release_key.pem.
extern const std::string_view kReleasePublicKeyPem;

struct ReleaseAsset {
    std::string name;
    std::string download_url;
    // The size the release list declares for the asset, when it does.
    std::optional<std::uint64_t> size = {};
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

// Lower-case hex SHA-256 of `data`.
std::string sha256_hex(std::string_view data);

// Checks that `signature` (the 64 raw bytes of an Ed25519 signature) was made
// over `message` with the private half of `public_key_pem`. A Signature error
// otherwise, also when the key cannot be read.
VoidResult verify_signature(std::string_view message, std::string_view signature, std::string_view public_key_pem);

// The program file `bin_name` out of a downloaded asset, chosen by the asset's
// name: ".tar.gz"/".tgz" and ".zip" archives (an entry whose file name is
// `bin_name`), ".gz" (the one compressed file), anything else is the program
// file itself. Nothing is written to disk; an archive with an absolute entry
// path, a ".." component or a link leading out of it is refused, and so is a
// program file that unpacks to more than `max_bytes`.
Result<std::string> extract_program(std::string_view asset_name, std::string_view data, std::string_view bin_name,
                                    std::uint64_t max_bytes = kMaxProgramBytes);

// Writes `bytes` beside `dest`, makes it executable (0755) and renames it
// over `dest`.
VoidResult replace_file(const std::filesystem::path& dest, std::string_view bytes);

// A program file unpacked and written beside the file it is to replace, not
// yet in its place; removed at destruction unless installed.
class StagedProgram {
public:
    StagedProgram() = default;
    StagedProgram(std::filesystem::path temp, std::filesystem::path dest)
        : temp_(std::move(temp)), dest_(std::move(dest)) {}
    ~StagedProgram();
    StagedProgram(StagedProgram&& o) noexcept : temp_(std::move(o.temp_)), dest_(std::move(o.dest_)) {
        o.temp_.clear();
    }
    StagedProgram& operator=(StagedProgram&& o) noexcept;
    StagedProgram(const StagedProgram&) = delete;
    StagedProgram& operator=(const StagedProgram&) = delete;

    const std::filesystem::path& dest() const { return dest_; }
    // Puts the file in place by one rename over dest(): the old program is
    // there until that moment, the new one from it on. With `keep_old`, the
    // old file stays as "<dest>.old" as well (a second name of the same file,
    // made before the rename).
    VoidResult install(bool keep_old = false);

private:
    std::filesystem::path temp_;
    std::filesystem::path dest_;
};

// A downloaded asset whose checksum and signature were verified, held in an
// unnamed temporary file outside the program folder.
struct VerifiedAsset {
    std::string name;
    std::string version;            // of the release it belongs to
    std::shared_ptr<const int> fd;  // closed with the last copy
};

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
    // The public key releases are signed with (PEM); empty means
    // kReleasePublicKeyPem.
    std::string release_key_pem;
    // Overall limits of one transfer: the release list, checksum and
    // signature; an asset.
    std::chrono::milliseconds check_time_limit = kCheckTimeLimit;
    std::chrono::milliseconds download_time_limit = kDownloadTimeLimit;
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

    // The steps of update(), for installing several programs out of one
    // asset. Downloads the release's asset for the target and verifies it;
    // nothing when the release is not newer than the current version.
    Result<std::optional<VerifiedAsset>> fetch(const Release& release) const;
    // Unpacks `bin_name` out of the asset and writes it beside `dest`.
    Result<StagedProgram> stage(const VerifiedAsset& asset, std::string_view bin_name,
                                const std::filesystem::path& dest) const;

    const std::filesystem::path& install_path() const { return config_.install_path; }

private:
    explicit Updater(UpdaterConfig config) : config_(std::move(config)) {}
    std::string releases_url() const;
    // The whole answer, at most `max_bytes`.
    Result<std::string> download(const std::string& url, const char* accept, std::uint64_t max_bytes) const;
    // The answer streamed into `fd`, at most `max_bytes`, with the SHA-256 of
    // what arrived.
    Result<std::string> download_to(const std::string& url, int fd, std::uint64_t max_bytes) const;
    UpdaterConfig config_;
};

}  // namespace tovu::update
