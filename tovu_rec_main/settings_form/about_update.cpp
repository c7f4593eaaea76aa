#include "settings_form/about_update.hpp"

#include <system_error>

#include <fmt/format.h>

#include "settings_form/settings_form.hpp"
#include "tovu/audio/ffmpeg_setup.hpp"
#include "tovu/core/log.hpp"

namespace tovu::rec::settings_form {

namespace {

inline constexpr std::string_view kAboutLogTarget = "tovu_rec_main::about";

std::string repo_url(const config::UpdateServer& server) {
    return fmt::format("{}/{}/{}", server.server, server.owner, update::kRepoName);
}

void manual_finished(UpdateState& state) {
    if (state.manual_running > 0) --state.manual_running;
    state.update_busy = state.manual_running > 0;
}

}  // namespace

std::string describe_ffmpeg_status() {
    if (auto path = ffmpeg_setup::ffmpeg_path_if_exists()) return "gefunden: " + path->string();
    return "nicht gefunden – ggf. über PATH verfügbar, sonst hier installieren";
}

void ffmpeg_started(FfmpegState& state) {
    state.ffmpeg_busy = true;
    state.ffmpeg_status_text = "ffmpeg wird heruntergeladen …";
}

Result<std::filesystem::path> ffmpeg_result(FfmpegAction action) {
    return ffmpeg_setup::install_ffmpeg(action == FfmpegAction::Update);
}

void apply_ffmpeg_result(FfmpegState& state, FfmpegAction action, const Result<std::filesystem::path>& result) {
    state.ffmpeg_busy = false;
    const bool install = action == FfmpegAction::Install;
    if (result) {
        state.ffmpeg_status_text = fmt::format("{}: {}", install ? "installiert" : "aktualisiert", result->string());
        return;
    }
    const std::string text = result.error().to_string();
    if (install)
        log::warn(kLogTarget, "ffmpeg-Installation fehlgeschlagen: {}", text);
    else
        log::warn(kLogTarget, "ffmpeg-Aktualisierung fehlgeschlagen: {}", text);
    state.ffmpeg_status_text = "Fehlgeschlagen: " + text;
}

void manual_check_started(UpdateState& state) {
    ++state.manual_running;
    state.update_busy = true;
    state.update_status_text = "Suche nach Updates…";
}

void install_started(UpdateState& state) {
    ++state.manual_running;
    state.update_busy = true;
    state.update_status_text = "Update wird installiert…";
}

CheckResult check_result(std::string_view current_version, std::stop_token stop) {
    return update::check_for_update(kProgramName, current_version, kUpdateTarget, std::move(stop));
}

Result<std::string> install_result(std::string_view current_version, std::stop_token stop) {
    return update::install_bundle(current_version, kUpdateTarget, std::move(stop));
}

void apply_check_result(UpdateState& state, bool manual, std::string_view current_version, const CheckResult& result) {
    // An automatic check owns no busy flag: one ending while a button's
    // check or install runs leaves that one shown as busy.
    if (manual) manual_finished(state);
    if (!result) {
        const std::string text = result.error().to_string();
        if (manual)
            state.update_status_text = "Update-Prüfung fehlgeschlagen: " + text;
        else
            log::info(kAboutLogTarget, "Auto-Update-Prüfung {} fehlgeschlagen: {}", kProgramName, text);
        return;
    }
    if (!*result) {
        if (manual) state.update_status_text = fmt::format("Aktuell ({}).", current_version);
        return;
    }
    const auto& info = **result;
    state.update_available = true;
    state.update_latest_version = info.latest_version;
    state.update_status_text = fmt::format("Update verfügbar: {} → {}", current_version, info.latest_version);
}

void apply_install_result(UpdateState& state, const Result<std::string>& result) {
    manual_finished(state);
    if (!result) {
        const std::string text = result.error().to_string();
        log::warn(kAboutLogTarget, "Bundle-Update fehlgeschlagen: {}", text);
        state.update_status_text = "Update fehlgeschlagen: " + text;
        return;
    }
    state.update_available = false;
    state.update_status_text = fmt::format("Beide Programme auf {} aktualisiert – bitte neu starten.", *result);
}

std::string source_page_url(const config::UpdateServer& server) {
    return repo_url(server);
}

LicenseTarget license_target(const std::optional<std::filesystem::path>& program_file,
                             const config::UpdateServer& server) {
    if (program_file && program_file->has_parent_path()) {
        // The project's licence, else the third-party licence list shipped beside the program.
        for (const char* name : {"LICENSE", "THIRD-PARTY-LICENSES.html"}) {
            auto file = program_file->parent_path() / name;
            std::error_code ec;
            if (std::filesystem::exists(file, ec)) return {std::move(file), {}};
        }
    }
    return {std::nullopt, repo_url(server) + "/raw/branch/main/LICENSE"};
}

std::string about_version_text(std::string_view version) {
    return fmt::format("v{}", version);
}

std::string about_text(std::string_view version, const config::UpdateServer& server) {
    return fmt::format(
        "tovuRecorder {}\n"
        "Aufnehmen, Markieren, Benennen und Exportieren von Audio-Mitschnitten. Lizenz: siehe „Lizenz anzeigen“.\n"
        "\n"
        "Quellcode: {}\n"
        "Drittanbieter-Lizenzen: Datei THIRD-PARTY-LICENSES.html neben dem Programm.",
        version, repo_url(server));
}

}  // namespace tovu::rec::settings_form
