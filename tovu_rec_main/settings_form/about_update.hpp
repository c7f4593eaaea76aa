// The ffmpeg buttons, the update check and install, and the about page's
// texts and addresses. The blocking work (ffmpeg_result, check_result,
// install_result) belongs on a worker thread; the apply functions run on
// the UI thread with the about page's values and change them as the result
// says. No Qt here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/core/error.hpp"
#include "tovu/update/update.hpp"

namespace tovu::rec::settings_form {

inline constexpr std::string_view kProgramName = "tovu_rec_main";
inline constexpr std::string_view kUpdateTarget = "x86_64-unknown-linux-gnu";

// ---- ffmpeg -----------------------------------------------------------------

// "gefunden: <path>" when an ffmpeg exists where the suite looks for it,
// else "nicht gefunden – ggf. über PATH verfügbar, sonst hier installieren".
std::string describe_ffmpeg_status();

enum class FfmpegAction { Install, Update };

struct FfmpegState {
    bool ffmpeg_busy = false;
    std::string ffmpeg_status_text;
};

// The click: busy, "ffmpeg wird heruntergeladen …".
void ffmpeg_started(FfmpegState& state);
// Worker: on Linux nothing is downloaded; Install accepts the managed copy
// in the work folder, Update (forced) always gives the hint text.
Result<std::filesystem::path> ffmpeg_result(FfmpegAction action);
// UI thread: not busy; "installiert: …" / "aktualisiert: …" or
// "Fehlgeschlagen: …" (with the failure logged).
void apply_ffmpeg_result(FfmpegState& state, FfmpegAction action, const Result<std::filesystem::path>& result);

// ---- update -------------------------------------------------------------------

struct UpdateState {
    bool update_busy = false;
    bool update_available = false;
    std::string update_latest_version;
    std::string update_status_text;
    // Button-started checks and installs still running: the busy flag is
    // theirs, so an automatic check ending meanwhile does not clear it.
    int manual_running = 0;
};

// "Nach Updates suchen": busy, "Suche nach Updates…".
void manual_check_started(UpdateState& state);
// "Update installieren": busy, "Update wird installiert…".
void install_started(UpdateState& state);

using CheckResult = Result<std::optional<update::UpdateInfo>>;
// Worker: asks the release server about tovu_rec_main; `stop` ends the
// question under way.
CheckResult check_result(std::string_view current_version, std::stop_token stop = {});
// Worker: installs the whole suite; the installed version, or up to date when
// nothing newer was served. `stop` ends the transfer under way (the
// installation fails and nothing is replaced).
using InstallResult = Result<update::UpdateOutcome>;
InstallResult install_result(std::string_view current_version, std::stop_token stop = {});

// UI thread. A manual check shows every outcome; an automatic one shows only
// a newer release (a failure is logged at info level).
void apply_check_result(UpdateState& state, bool manual, std::string_view current_version, const CheckResult& result);
// "Beide Programme auf X aktualisiert – bitte neu starten.", or, when nothing
// newer was there, "Kein neueres Update vorhanden – X ist aktuell."
void apply_install_result(UpdateState& state, const InstallResult& result);

// ---- about page ---------------------------------------------------------------

// "<server>/<owner>/tovuAudioRecord".
std::string source_page_url(const settings::UpdateServer& server);
// The licence beside the program, else the third-party licence list beside
// it, else the repository's licence page.
struct LicenseTarget {
    std::optional<std::filesystem::path> file;
    std::string url;  // when there is no file
};
LicenseTarget license_target(const std::optional<std::filesystem::path>& program_file,
                             const settings::UpdateServer& server);
// What ships with the program for "Lizenz anzeigen": the project's licence
// (LICENSE) and the third-party list (THIRD-PARTY-LICENSES.html) beside the
// program, read as sections of plain text to be shown in the window. Files
// larger than kMaxLicenseBytes are not read.
inline constexpr std::uint64_t kMaxLicenseBytes = std::uint64_t{32} << 20;
struct LicenseSection {
    std::string name;
    std::string text;
    bool operator==(const LicenseSection&) const = default;
};
struct ShippedLicenses {
    std::vector<LicenseSection> sections;
    std::vector<std::filesystem::path> files;  // the files they were read from
    std::vector<std::string> problems;         // files that are there but could not be read
};
ShippedLicenses read_shipped_licenses(const std::filesystem::path& program_dir);
// The sections of the third-party list: each package's heading (<h2>) and
// the copyright text after it (<pre>), with the HTML character references
// resolved.
std::vector<LicenseSection> third_party_sections(std::string_view html);

// "v<version>".
std::string about_version_text(std::string_view version);
std::string about_text(std::string_view version, const settings::UpdateServer& server);

}  // namespace tovu::rec::settings_form
