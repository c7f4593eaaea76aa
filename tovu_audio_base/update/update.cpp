/*
 * Looks for a newer release on the configured server and installs it for one program, for a
 * sibling beside the running program, or for the three suite programs together. These paths build
 * an Updater from the shared settings through make_updater and ask it for the latest release. The
 * check then compares versions and looks for an asset, while the sibling and bundle installs fetch
 * the asset, stage the unpacked programs and only then put them in place. The settings sit in one
 * mutex-guarded global and are handed out as copies. A bundle that fails halfway is rolled back
 * from ".old" files, and repair_interrupted_update does the same for a run that was cut off.
 */
#include "tovu/update/update.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>

#include <mutex>
#include <system_error>
#include <vector>

#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::update {

namespace {

constexpr std::string_view kLogTarget = "tovu_audio_base::update";

using update::Release;
using update::UpdateOutcome;
using update::UpdateStatus;

// Guards g_settings, which is touched only in settings() and set_settings().
std::mutex g_settings_mutex;
UpdateSettings g_settings;

// Gives "name: url | name: url" for the log, and an empty text when there are no assets. Names and
// URLs come from the server's answer, so control characters are escaped; a line break in a name
// could otherwise pass for a new log line.
std::string format_assets(const Release& rel) {
    std::string out;
    for (const auto& a : rel.assets) {
        if (!out.empty()) out += " | ";
        out += fmt::format("{}: {}", escape_controls(a.name), escape_controls(a.download_url));
    }
    return out;
}

// Missing notes and notes of nothing but white space both become nullopt, so a caller either gets
// text to show or nothing. The view points into body, hence the copy on return.
std::optional<std::string> trimmed_notes(const std::optional<std::string>& body) {
    if (!body) return std::nullopt;
    std::string_view notes = trim_unicode_space(*body);
    if (notes.empty()) return std::nullopt;
    return std::string(notes);
}

// A program_file in the settings takes precedence over the path of the real process. The result
// can be empty, and callers have to handle that before they take the parent folder.
std::optional<fs::path> running_program_file(const UpdateSettings& s) {
    if (!s.program_file.empty()) return s.program_file;
    return current_exe_path();
}

// Looks at the entry itself, so a symlink whose target is gone still counts as existing. If the
// state cannot be read, for example for lack of permission, the answer is false. The && makes sure
// that ec is read only after symlink_status has set it.
bool exists_no_follow(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// The order matters: install_bundle stages and installs in this sequence, so tovu_rec_main is
// replaced last, after the others have succeeded.
constexpr std::string_view kSuitePrograms[] = {"tovu_verazed", "tovu_editor", "tovu_rec_main"};

// The += appends to the file name without a separator: "dir/tovu_editor" becomes
// "dir/tovu_editor.old", whereas /= would make ".old" an entry below it. Rollback, clean-up and
// repair all find the backup by this name, so it must match the one that install(true) leaves.
fs::path old_name(const fs::path& file) {
    fs::path backup = file;
    backup += ".old";
    return backup;
}

}  // namespace

// Server settings that cannot be read do not stop an update: the error is logged and the built-in
// default is used instead.
settings::UpdateServer release_server() {
    auto loaded = settings::load_update_server();
    if (loaded) return std::move(*loaded);
    log::warn(kLogTarget, "update: Serverangaben nicht lesbar ({}) – nutze {}", loaded.error().to_string(),
              settings::default_update_server().server);
    return settings::default_update_server();
}

// Returns a copy made under the lock, so a caller works on one consistent set even if set_settings
// runs meanwhile. An update already under way keeps the values its updater was built with.
UpdateSettings settings() {
    std::lock_guard lock(g_settings_mutex);
    return g_settings;
}

void set_settings(UpdateSettings s) {
    std::lock_guard lock(g_settings_mutex);
    g_settings = std::move(s);
}

// The one place where caller arguments, shared settings and server data are joined into an
// UpdaterConfig. The string views are copied into strings, so the updater does not depend on the
// caller's buffers.
Result<update::Updater> make_updater(std::string_view bin_name, std::string_view current_version,
                                     std::string_view target, const fs::path& install_path, std::stop_token stop) {
    const UpdateSettings s = settings();
    settings::UpdateServer where = release_server();
    update::UpdaterConfig config;
    config.server = std::move(where.server);
    config.owner = std::move(where.owner);
    config.repo = std::string(kRepoName);
    config.bin_name = std::string(bin_name);
    config.target = std::string(target);
    config.identifier = std::string(kAssetIdentifier);
    config.current_version = std::string(current_version);
    // check_for_update and install_update pass an empty path and get the configured program file.
    // If that is empty too, install_path stays empty.
    config.install_path = install_path.empty() ? s.program_file : install_path;
    config.ca_file = s.ca_file;
    config.stop = std::move(stop);
    config.release_key_pem = s.release_key_pem;
    // A limit of zero or below means "not set" and leaves the default of UpdaterConfig in force.
    if (s.check_time_limit.count() > 0) config.check_time_limit = s.check_time_limit;
    if (s.download_time_limit.count() > 0) config.download_time_limit = s.download_time_limit;
    return update::Updater::create(std::move(config));
}

// There are three kinds of answer: an error if the check could not be made, nullopt if there is
// nothing to offer, and an UpdateInfo for a newer version with a fitting asset. Nothing is
// installed here.
Result<std::optional<UpdateInfo>> check_for_update(std::string_view bin_name, std::string_view current_version,
                                                   std::string_view target, std::stop_token stop) {
    log::info(kLogTarget, "update::check: bin={} current={} target={}", bin_name, current_version, target);
    auto updater = make_updater(bin_name, current_version, target, {}, std::move(stop));
    if (!updater) return std::unexpected(updater.error());

    auto release = updater->get_latest_release();
    if (!release) return std::unexpected(release.error().with_context("get_latest_release"));
    log::info(kLogTarget, "update::check: release={} assets=[{}]", escape_controls(release->version),
              format_assets(*release));

    // A tag that is no valid version ends the check with an error and is not taken for "up to
    // date".
    auto newer = update::version_is_newer(release->version, current_version);
    if (!newer) return std::unexpected(newer.error());
    if (!*newer) {
        log::info(kLogTarget, "update::check: Version {} ist aktuell (release={})", current_version, release->version);
        return std::nullopt;
    }

    // A newer version counts only if it can be installed on this target. If a release offers
    // nothing but aarch64 files, an x86_64 program gets a warning in the log and nullopt, so the
    // user is not offered an update that must fail.
    auto asset = release->asset_for(target, kAssetIdentifier);
    if (!asset) {
        log::warn(kLogTarget, "update: Version {} verfügbar, aber kein Asset für Target '{}' – ignoriert",
                  release->version, target);
        return std::nullopt;
    }
    log::info(kLogTarget, "update: Asset gefunden: name={} url={}", escape_controls(asset->name),
              escape_controls(asset->download_url));
    log::info(kLogTarget, "update: neuere Version {} verfügbar (aktuell {})", release->version, current_version);
    return UpdateInfo{std::string(current_version), release->version, trimmed_notes(release->body)};
}

namespace {

// Serves the log only. The updater is handed the whole release and not the asset found here, so
// changing this lookup does not change what gets installed.
void log_chosen_asset(const Release& release, std::string_view target) {
    log::info(kLogTarget, "update::install: release={} assets=[{}]", escape_controls(release.version),
              format_assets(release));
    if (auto asset = release.asset_for(target, kAssetIdentifier))
        log::info(kLogTarget, "update::install: gewähltes Asset → name={} url={}", escape_controls(asset->name),
                  escape_controls(asset->download_url));
    else
        log::warn(kLogTarget, "update::install: kein Asset für target={} gefunden", target);
}

void log_outcome(const Result<UpdateOutcome>& outcome) {
    if (!outcome)
        log::warn(kLogTarget, "update::install fehlgeschlagen: {}", outcome.error().to_string());
    else if (outcome->status == UpdateStatus::UpToDate)
        log::info(kLogTarget, "update: nichts installiert – keine neuere Version als {} vorhanden", outcome->version);
    else
        log::info(kLogTarget, "update: installiert – Version {}", outcome->version);
}

}  // namespace

Result<UpdateOutcome> install_update(std::string_view bin_name, std::string_view current_version,
                                     std::string_view target, std::stop_token stop) {
    log::info(kLogTarget, "update::install: bin={} version={} target={}", bin_name, current_version, target);

    auto updater = make_updater(bin_name, current_version, target, {}, std::move(stop));
    if (!updater) return std::unexpected(updater.error());
    // The lambda gathers the early returns into one result, so success and failure alike pass
    // through log_outcome exactly once.
    auto outcome = [&]() -> Result<UpdateOutcome> {
        auto release = updater->get_latest_release();
        if (!release) return std::unexpected(release.error());
        log_chosen_asset(*release, target);
        return updater->update(*release);
    }();
    log_outcome(outcome);
    return outcome;
}

// Installs another program into the folder of the running one. An empty optional means that there
// was nothing newer to install; otherwise the result names the new file and, if there was one, the
// backup of the old.
Result<std::optional<InstalledFile>> install_sibling(std::string_view name, std::string_view current_version,
                                                     std::string_view target, std::stop_token stop) {
    auto exe = running_program_file(settings());
    if (!exe) return std::unexpected(BaseError::update("current_exe: Pfad des laufenden Programms unbekannt"));
    fs::path dir = exe->parent_path();
    // A bare file name has an empty parent path. Going on would make the target relative to the
    // working directory, which need not be the program's folder.
    if (dir.empty()) return std::unexpected(BaseError::update("kein Exe-Verzeichnis"));
    const fs::path file = dir / std::string(name);

    auto updater = make_updater(name, current_version, target, file, std::move(stop));
    if (!updater) return std::unexpected(updater.error().with_context(name));
    // The result has three states: an error, an empty optional if fetch finds nothing to install,
    // or a staged program. Up to this point the installed file is untouched.
    auto staged = [&]() -> Result<std::optional<StagedProgram>> {
        auto release = updater->get_latest_release();
        if (!release) return std::unexpected(release.error());
        auto asset = updater->fetch(*release);
        if (!asset) return std::unexpected(asset.error());
        if (!*asset) return std::nullopt;
        auto program = updater->stage(**asset, name, file);
        if (!program) return std::unexpected(program.error());
        return std::optional<StagedProgram>(std::move(*program));
    }();
    if (!staged) return std::unexpected(staged.error().with_context(name));
    if (!*staged) {
        log::info(kLogTarget, "update: {} war bereits aktuell", name);
        return std::nullopt;
    }
    // Must be asked before install, because afterwards the file exists in either case and a first
    // installation could not be told from a replacement.
    const bool had_old = exists_no_follow(file);
    if (auto r = (*staged)->install(true); !r) return std::unexpected(r.error().with_context(name));
    log::info(kLogTarget, "update: {} ersetzt", name);
    // Unlike install_bundle, this leaves the ".old" file in place and hands its path to the
    // caller, who decides what becomes of it.
    return InstalledFile{file, had_old ? std::optional<fs::path>(old_name(file)) : std::nullopt};
}

// Replaces the suite in two phases, so that a failed download, check or unpacking cannot leave a
// mix of old and new programs. One asset serves the three programs, so they come from the same
// release.
Result<UpdateOutcome> install_bundle(std::string_view current_version, std::string_view target, std::stop_token stop) {
    log::info(kLogTarget, "update::install_bundle: ersetze tovu_verazed + tovu_editor + tovu_rec_main (target {})",
              target);
    auto exe = running_program_file(settings());
    if (!exe) return std::unexpected(BaseError::update("current_exe: Pfad des laufenden Programms unbekannt"));
    const fs::path dir = exe->parent_path();
    if (dir.empty()) return std::unexpected(BaseError::update("kein Exe-Verzeichnis"));

    auto updater = make_updater("tovu_rec_main", current_version, target, *exe, std::move(stop));
    if (!updater) return std::unexpected(updater.error());

    // First everything is downloaded, verified and unpacked beside the
    // programs; nothing is in place yet.
    std::vector<StagedProgram> staged;
    // The staged programs are collected in the vector outside the lambda, because the second phase
    // still needs them. The lambda itself returns just the new version, or an empty optional if
    // there is nothing to install.
    auto prepared = [&]() -> Result<std::optional<std::string>> {
        auto release = updater->get_latest_release();
        if (!release) return std::unexpected(release.error());
        log_chosen_asset(*release, target);
        auto asset = updater->fetch(*release);
        if (!asset) return std::unexpected(asset.error());
        if (!*asset) return std::nullopt;
        for (std::string_view name : kSuitePrograms) {
            // tovu_rec_main goes to the actual path of the running program, whatever that file is
            // called. The other two are placed beside it under their own names.
            const fs::path file = name == "tovu_rec_main" ? *exe : dir / std::string(name);
            auto program = updater->stage(**asset, name, file);
            if (program) {
                staged.push_back(std::move(*program));
                continue;
            }
            // The editor is optional: if it cannot be staged, its present file stays and the
            // update goes on. A failure with either of the other programs ends the update before
            // anything is replaced.
            if (name == "tovu_editor") {
                log::warn(kLogTarget, "update: tovu_editor nicht ersetzt ({}) – Update läuft weiter",
                          program.error().with_context(name).to_string());
                continue;
            }
            if (name == "tovu_rec_main") return std::unexpected(program.error());
            return std::unexpected(program.error().with_context(name));
        }
        return (*asset)->version;
    }();
    if (!prepared) {
        log::warn(kLogTarget, "update::install fehlgeschlagen: {} – nichts ersetzt", prepared.error().to_string());
        return std::unexpected(prepared.error());
    }
    if (!*prepared) {
        Result<UpdateOutcome> none = UpdateOutcome{UpdateStatus::UpToDate, std::string(current_version)};
        log_outcome(none);
        return none;
    }

    // Then each program by one rename; its old file stays as "<name>.old"
    // until all are in place.
    std::vector<fs::path> replaced;
    // Suppose tovu_verazed and tovu_editor are in place and tovu_rec_main fails: replaced then
    // holds the first two, and they are put back in reverse order, the editor first.
    for (auto& program : staged) {
        const fs::path dest = program.dest();
        const bool had_old = exists_no_follow(dest);
        if (auto r = program.install(true); !r) {
            // Back to the old files, again one rename each.
            for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
                std::error_code ec;
                // The rename overwrites the new file in one step, so the name is never without a
                // file during the rollback. An error is logged and the loop goes on, so one stuck
                // file does not keep the others from being restored.
                fs::rename(old_name(*it), *it, ec);
                if (ec)
                    log::error(kLogTarget, "update: Rollback von {} fehlgeschlagen ({}) – neue Version bleibt",
                               it->string(), tovu::error_code_text(ec));
                else
                    log::info(kLogTarget, "update: Rollback – {} wiederhergestellt", it->string());
            }
            Result<UpdateOutcome> failed = std::unexpected(r.error());
            log_outcome(failed);
            return failed;
        }
        // Entered only after a successful install and only if an old file existed, since without
        // one there is no ".old" to rename back or remove.
        if (had_old) replaced.push_back(dest);
    }
    for (const auto& file : replaced) {
        std::error_code ec;
        // An error is ignored on purpose of the result: the new programs are already in place, and
        // a leftover backup does not trigger the repair below, which acts only when the program
        // itself is missing.
        fs::remove(old_name(file), ec);
    }
    Result<UpdateOutcome> done = UpdateOutcome{UpdateStatus::Updated, std::move(**prepared)};
    log_outcome(done);
    return done;
}

// Puts back programs that are missing while their ".old" file is still there, and returns the
// names of those restored. An empty folder argument means the folder of the running program; if
// that is unknown, the list stays empty.
std::vector<std::string> repair_interrupted_update(const fs::path& folder) {
    std::vector<std::string> restored;
    fs::path dir = folder;
    if (dir.empty()) {
        auto exe = running_program_file(settings());
        if (!exe) return restored;
        dir = exe->parent_path();
    }
    for (std::string_view name : kSuitePrograms) {
        const fs::path file = dir / std::string(name);
        const fs::path backup = old_name(file);
        // If both files exist, the backup is merely a leftover and the present program wins. If
        // both are missing, there is nothing to restore.
        if (exists_no_follow(file) || !exists_no_follow(backup)) continue;
        // rename() does not replace a file that appeared meanwhile.
        if (::renameat2(AT_FDCWD, backup.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) != 0) {
            // This also covers EEXIST, when the program appeared between the check and the rename.
            // The backup then stays where it is, and the loop goes on with the next program.
            log::error(kLogTarget, "update: {} fehlt, {} konnte nicht zurückgelegt werden: {}", file.string(),
                       backup.filename().string(), tovu::system_error_text(errno));
            continue;
        }
        log::warn(kLogTarget, "update: {} fehlte nach einem abgebrochenen Update – {} zurückgelegt", file.string(),
                  backup.filename().string());
        restored.emplace_back(name);
    }
    return restored;
}

}  // namespace tovu::update
