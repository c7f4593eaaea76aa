/*
 * Drives the ffmpeg and update parts of the settings form and supplies the licence and about
 * texts. An action runs in three steps: a started function marks the state busy, a result function
 * does the work without touching that state, and an apply function turns the outcome into status
 * text and log lines. Update checks and installs share one counter of manual work, so each started
 * call needs its matching apply call. The licence half looks for files beside the program and cuts
 * the shipped HTML list into plain-text sections by string search, not with an HTML parser.
 */
#include "settings_form/about_update.hpp"

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "settings_form/settings_form.hpp"
#include "tovu/audio/ffmpeg_setup.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"

namespace tovu::rec::settings_form {

namespace {

inline constexpr std::string_view kAboutLogTarget = "tovu_rec_main::about";

// Parts are joined with plain slashes and not normalised, so a server value ending in a slash
// would give a double one.
std::string repo_url(const settings::UpdateServer& server) {
    return fmt::format("{}/{}/{}", server.server, server.owner, update::kRepoName);
}

// Busy is derived from the count, not simply cleared: with a check and an install both running the
// count is 2, the first to finish leaves 1 and the form stays busy. The guard keeps an unmatched
// call from taking the count below zero.
void manual_finished(UpdateState& state) {
    if (state.manual_running > 0) --state.manual_running;
    state.update_busy = state.manual_running > 0;
}

}  // namespace

std::string describe_ffmpeg_status() {
    if (auto path = audio::ffmpeg_path_if_exists()) return "gefunden: " + path->string();
    return "nicht gefunden – bitte über die Paketverwaltung installieren (z. B. „sudo apt install ffmpeg“)";
}

void ffmpeg_started(FfmpegState& state) {
    state.ffmpeg_busy = true;
    state.ffmpeg_status_text = "ffmpeg wird heruntergeladen …";
}

// The flag handed on is true for an update and false for a first install.
Result<std::filesystem::path> ffmpeg_result(FfmpegAction action) {
    return audio::install_ffmpeg(action == FfmpegAction::Update);
}

// Busy ends on success and failure alike. The action only picks the wording, so it must be the one
// given to ffmpeg_result.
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

// Counts in the same counter as a manual check, so neither can end the other's busy display.
void install_started(UpdateState& state) {
    ++state.manual_running;
    state.update_busy = true;
    state.update_status_text = "Update wird installiert…";
}

CheckResult check_result(std::string_view current_version, std::stop_token stop) {
    return update::check_for_update(kProgramName, current_version, kUpdateTarget, std::move(stop));
}

InstallResult install_result(std::string_view current_version, std::stop_token stop) {
    return update::install_bundle(current_version, kUpdateTarget, std::move(stop));
}

// Pass manual as true only for a check announced with manual_check_started, since it gives back
// one count. A failed automatic check is only logged and leaves the state as it was.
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
    // Success with an empty optional means no newer version was found; an automatic check then
    // stays silent.
    if (!*result) {
        if (manual) state.update_status_text = fmt::format("Aktuell ({}).", current_version);
        return;
    }
    // The first dereference opens the result, the second the optional inside it. From here on
    // manual and automatic checks act alike: a found update is always shown.
    const auto& info = **result;
    state.update_available = true;
    state.update_latest_version = info.latest_version;
    state.update_status_text = fmt::format("Update verfügbar: {} → {}", current_version, info.latest_version);
}

// A failure leaves update_available as it was, so an offered update stays on offer. Both
// successful outcomes withdraw it, also when nothing newer was there to install.
void apply_install_result(UpdateState& state, const InstallResult& result) {
    manual_finished(state);
    if (!result) {
        const std::string text = result.error().to_string();
        log::warn(kAboutLogTarget, "Bundle-Update fehlgeschlagen: {}", text);
        state.update_status_text = "Update fehlgeschlagen: " + text;
        return;
    }
    state.update_available = false;
    if (result->status == update::UpdateStatus::UpToDate) {
        state.update_status_text = fmt::format("Kein neueres Update vorhanden – {} ist aktuell.", result->version);
        return;
    }
    state.update_status_text = fmt::format("Beide Programme auf {} aktualisiert – bitte neu starten.", result->version);
}

std::string source_page_url(const settings::UpdateServer& server) {
    return repo_url(server);
}

LicenseTarget license_target(const std::optional<std::filesystem::path>& program_file,
                             const settings::UpdateServer& server) {
    if (program_file && program_file->has_parent_path()) {
        // The project's licence, else the third-party licence list shipped beside the program.
        for (const char* name : {"LICENSE", "THIRD-PARTY-LICENSES.html"}) {
            auto file = program_file->parent_path() / name;
            std::error_code ec;
            // The error_code overload does not throw: a file that cannot be examined counts as
            // absent and the next name, or finally the web address, is used.
            if (std::filesystem::exists(file, ec)) return {std::move(file), {}};
        }
    }
    return {std::nullopt, repo_url(server) + "/raw/branch/main/LICENSE"};
}

namespace {

// The text with &lt; &gt; &amp; &quot; &#39; and numeric references resolved.
std::string resolve_references(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        // At most nine characters may stand between '&' and ';'. Otherwise only the '&' is copied
        // and the loop goes on with the next character, so the text passes through unchanged.
        if (end == std::string_view::npos || end - i > 10) {
            out += '&';
            continue;
        }
        const std::string_view name = text.substr(i + 1, end - i - 1);
        std::optional<char32_t> code;
        if (name == "lt")
            code = '<';
        else if (name == "gt")
            code = '>';
        else if (name == "amp")
            code = '&';
        else if (name == "quot")
            code = '"';
        else if (name == "apos")
            code = '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            // Copied because strtoul needs a terminated string, which a string_view does not
            // promise.
            const std::string digits(name.substr(hex ? 2 : 1));
            char* stop = nullptr;
            const unsigned long v = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
            // The whole text must be digits of the base: "&#12a;" stops at 'a' and stays literal.
            // Zero is refused, and an overflowing number comes back as the largest unsigned long,
            // which the upper bound refuses too.
            if (!digits.empty() && stop != nullptr && *stop == '\0' && v > 0 && v <= 0x10ffff) code = char32_t(v);
        }
        if (!code) {
            out += '&';
            continue;
        }
        // UTF-8 of the code point.
        const char32_t c = *code;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // Example: "&#228;" is 0xe4, giving the bytes 0xc3 and 0xa4.
            out += char(0xc0 | (c >> 6));
            out += char(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += char(0xe0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        } else {
            out += char(0xf0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3f));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        }
        // Continues behind the ';', as the loop's own increment steps over it.
        i = end;
    }
    return out;
}

// The text between `open` (its tag closed by '>') and `close`, from `from` on.
std::optional<std::pair<std::string_view, std::size_t>> element(std::string_view html, std::string_view open,
                                                                std::string_view close, std::size_t from) {
    // The opening text is matched without its '>', so tags with attributes are found too. The
    // returned offset counts from the start of html: "<h2>A</h2>" gives "A" and 10. The view
    // points into html and lives no longer than it.
    const std::size_t start = html.find(open, from);
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t body = html.find('>', start);
    if (body == std::string_view::npos) return std::nullopt;
    const std::size_t end = html.find(close, body + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return std::pair{html.substr(body + 1, end - body - 1), end + close.size()};
}

}  // namespace

std::vector<LicenseSection> third_party_sections(std::string_view html) {
    std::vector<LicenseSection> out;
    std::size_t at = 0;
    while (auto heading = element(html, "<h2", "</h2>", at)) {
        LicenseSection section{resolve_references(heading->first), {}};
        // Moves on even when no text follows, so every round makes progress.
        at = heading->second;
        // The text belongs to this heading only when it comes before the next one.
        const std::size_t next = html.find("<h2", at);
        // The search may run on into a later section. For two headings followed by one block, the
        // block ends behind the second heading: the first section keeps an empty text and the
        // second finds the block.
        if (auto text = element(html, "<pre", "</pre>", at);
            text && (next == std::string_view::npos || text->second <= next)) {
            section.text = resolve_references(text->first);
            at = text->second;
        }
        out.push_back(std::move(section));
    }
    return out;
}

ShippedLicenses read_shipped_licenses(const std::filesystem::path& program_dir) {
    ShippedLicenses out;
    const auto read = [&](const char* name, auto&& use) {
        const std::filesystem::path file = program_dir / name;
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link counts as present and goes on
        // to the read. A missing file is skipped without a problem entry.
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return;
        auto text = read_regular_file(file, kMaxLicenseBytes);
        if (!text) {
            out.problems.push_back(fmt::format("{}: {}", file.string(), text.error().message()));
            log::warn(kAboutLogTarget, "Lizenzdatei nicht lesbar: {}: {}", file.string(), text.error().message());
            return;
        }
        // Lists only files that were read; a file that failed appears in problems instead, and the
        // other one is still tried.
        out.files.push_back(file);
        use(*text);
    };
    // The project's licence comes first and is taken verbatim, as plain text without references to
    // resolve.
    read("LICENSE", [&](const std::string& text) { out.sections.push_back({"tovuRecorder", text}); });
    read("THIRD-PARTY-LICENSES.html", [&](const std::string& text) {
        for (auto& section : third_party_sections(text)) out.sections.push_back(std::move(section));
    });
    return out;
}

std::string about_version_text(std::string_view version) {
    return fmt::format("v{}", version);
}

std::string about_text(std::string_view version, const settings::UpdateServer& server) {
    return fmt::format(
        "tovuRecorder {}\n"
        "Aufnehmen, Markieren, Benennen und Exportieren von Audio-Mitschnitten. Lizenz: siehe „Lizenz anzeigen“.\n"
        "\n"
        "Quellcode: {}\n"
        "Drittanbieter-Lizenzen: Datei THIRD-PARTY-LICENSES.html neben dem Programm.",
        version, repo_url(server));
}

}  // namespace tovu::rec::settings_form
