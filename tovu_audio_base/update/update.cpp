#include "tovu/update/update.hpp"

#include <fmt/format.h>

#include <mutex>
#include <system_error>
#include <vector>

#include "tovu/core/error.hpp"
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

std::mutex g_settings_mutex;
UpdateSettings g_settings;

std::string format_assets(const Release& rel) {
    std::string out;
    for (const auto& a : rel.assets) {
        if (!out.empty()) out += " | ";
        out += fmt::format("{}: {}", a.name, a.download_url);
    }
    return out;
}

std::optional<std::string> trimmed_notes(const std::optional<std::string>& body) {
    if (!body) return std::nullopt;
    std::string_view notes = trim_unicode_space(*body);
    if (notes.empty()) return std::nullopt;
    return std::string(notes);
}

std::optional<fs::path> running_program_file(const UpdateSettings& s) {
    if (!s.program_file.empty()) return s.program_file;
    return current_exe_path();
}

bool exists_no_follow(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// Puts the set-aside file back when the new one did not arrive.
void restore_if_missing(const fs::path& file, const fs::path& backup) {
    if (exists_no_follow(file)) return;
    std::error_code ec;
    fs::rename(backup, file, ec);
    if (ec)
        log::error(kLogTarget, "update: {} konnte nicht zurückgelegt werden ({}) – alte Version liegt als {}",
                   file.string(), tovu::error_code_text(ec), backup.string());
}

}  // namespace

settings::UpdateServer release_server() {
    auto loaded = settings::load_update_server();
    if (loaded) return std::move(*loaded);
    log::warn(kLogTarget, "update: Serverangaben nicht lesbar ({}) – nutze {}", loaded.error().to_string(),
              settings::default_update_server().server);
    return settings::default_update_server();
}

UpdateSettings settings() {
    std::lock_guard lock(g_settings_mutex);
    return g_settings;
}

void set_settings(UpdateSettings s) {
    std::lock_guard lock(g_settings_mutex);
    g_settings = std::move(s);
}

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
    config.install_path = install_path.empty() ? s.program_file : install_path;
    config.ca_file = s.ca_file;
    config.stop = std::move(stop);
    return update::Updater::create(std::move(config));
}

Result<std::optional<UpdateInfo>> check_for_update(std::string_view bin_name, std::string_view current_version,
                                                   std::string_view target, std::stop_token stop) {
    log::info(kLogTarget, "update::check: bin={} current={} target={}", bin_name, current_version, target);
    auto updater = make_updater(bin_name, current_version, target, {}, std::move(stop));
    if (!updater) return std::unexpected(updater.error());

    auto release = updater->get_latest_release();
    if (!release) return std::unexpected(release.error().with_context("get_latest_release"));
    log::info(kLogTarget, "update::check: release={} assets=[{}]", release->version, format_assets(*release));

    auto newer = update::version_is_newer(release->version, current_version);
    if (!newer) return std::unexpected(newer.error());
    if (!*newer) {
        log::info(kLogTarget, "update::check: Version {} ist aktuell (release={})", current_version, release->version);
        return std::nullopt;
    }

    auto asset = release->asset_for(target, kAssetIdentifier);
    if (!asset) {
        log::warn(kLogTarget, "update: Version {} verfügbar, aber kein Asset für Target '{}' – ignoriert",
                  release->version, target);
        return std::nullopt;
    }
    log::info(kLogTarget, "update: Asset gefunden: name={} url={}", asset->name, asset->download_url);
    log::info(kLogTarget, "update: neuere Version {} verfügbar (aktuell {})", release->version, current_version);
    return UpdateInfo{std::string(current_version), release->version, trimmed_notes(release->body)};
}

Result<std::string> install_update(std::string_view bin_name, std::string_view current_version, std::string_view target,
                                   std::stop_token stop) {
    log::info(kLogTarget, "update::install: bin={} version={} target={}", bin_name, current_version, target);

    auto updater = make_updater(bin_name, current_version, target, {}, std::move(stop));
    if (!updater) return std::unexpected(updater.error());
    auto outcome = [&]() -> Result<UpdateOutcome> {
        auto release = updater->get_latest_release();
        if (!release) return std::unexpected(release.error());
        log::info(kLogTarget, "update::install: release={} assets=[{}]", release->version, format_assets(*release));
        if (auto asset = release->asset_for(target, kAssetIdentifier))
            log::info(kLogTarget, "update::install: gewähltes Asset → name={} url={}", asset->name,
                      asset->download_url);
        else
            log::warn(kLogTarget, "update::install: kein Asset für target={} gefunden", target);
        return updater->update(*release);
    }();
    if (!outcome) {
        log::warn(kLogTarget, "update::install fehlgeschlagen: {}", outcome.error().to_string());
        return std::unexpected(outcome.error());
    }
    log::info(kLogTarget, "update: installiert – Version {}", outcome->version);
    return outcome->version;
}

Result<std::optional<InstalledFile>> install_sibling(std::string_view name, std::string_view current_version,
                                                     std::string_view target, std::stop_token stop) {
    auto exe = running_program_file(settings());
    if (!exe) return std::unexpected(BaseError::update("current_exe: Pfad des laufenden Programms unbekannt"));
    fs::path dir = exe->parent_path();
    if (dir.empty()) return std::unexpected(BaseError::update("kein Exe-Verzeichnis"));

    fs::path file = dir / std::string(name);
    fs::path backup = file;
    backup += ".old";

    bool moved_aside = false;
    if (exists_no_follow(file)) {
        std::error_code ec;
        fs::remove(backup, ec);
        fs::rename(file, backup, ec);
        if (ec)
            return std::unexpected(BaseError::update(
                fmt::format("{}: alte Datei beiseite schieben fehlgeschlagen: {}", name, tovu::error_code_text(ec))));
        moved_aside = true;
    }

    auto updater = make_updater(name, current_version, target, file, std::move(stop));
    Result<UpdateOutcome> outcome = updater ? updater->update() : std::unexpected(updater.error());
    if (!outcome) {
        if (moved_aside) restore_if_missing(file, backup);
        return std::unexpected(outcome.error().with_context(name));
    }
    if (outcome->status == UpdateStatus::UpToDate) {
        if (moved_aside) restore_if_missing(file, backup);
        log::info(kLogTarget, "update: {} war bereits aktuell", name);
        return std::nullopt;
    }
    log::info(kLogTarget, "update: {} ersetzt (Version {})", name, outcome->version);
    return InstalledFile{file, moved_aside ? std::optional<fs::path>(backup) : std::nullopt};
}

Result<std::string> install_bundle(std::string_view current_version, std::string_view target, std::stop_token stop) {
    log::info(kLogTarget, "update::install_bundle: ersetze tovu_verazed + tovu_editor + tovu_rec_main (target {})",
              target);
    std::vector<InstalledFile> installed;

    auto verazed = install_sibling("tovu_verazed", current_version, target, stop);
    if (!verazed) return std::unexpected(verazed.error());
    if (*verazed) installed.push_back(**verazed);

    auto editor = install_sibling("tovu_editor", current_version, target, stop);
    if (!editor)
        log::warn(kLogTarget, "update: tovu_editor nicht ersetzt ({}) – Update läuft weiter",
                  editor.error().to_string());
    else if (*editor)
        installed.push_back(**editor);

    auto own = install_update("tovu_rec_main", current_version, target, stop);
    if (own) {
        for (const auto& f : installed) {
            if (!f.backup) continue;
            std::error_code ec;
            fs::remove(*f.backup, ec);
        }
        return own;
    }

    for (auto it = installed.rbegin(); it != installed.rend(); ++it) {
        std::error_code ec;
        fs::remove(it->path, ec);
        if (it->backup) {
            fs::rename(*it->backup, it->path, ec);
            if (ec)
                log::error(kLogTarget, "update: Rollback von {} fehlgeschlagen ({}) – alte Version liegt als {}",
                           it->path.string(), tovu::error_code_text(ec), it->backup->string());
            else
                log::info(kLogTarget, "update: Rollback – {} wiederhergestellt", it->path.string());
        } else {
            log::info(kLogTarget, "update: Rollback – neu installiertes {} entfernt", it->path.string());
        }
    }
    return own;
}

}  // namespace tovu::update
