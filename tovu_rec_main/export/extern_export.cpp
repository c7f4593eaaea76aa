#include "export/extern_export.hpp"
#include "export/title_wav.hpp"

#include <optional>

#include <fmt/format.h>

#include "tovu/core/files.hpp"
#include "tovu/core/json_io.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/naming.hpp"
#include "tovu/settings/rec_main.hpp"

namespace tovu::rec::title_export {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "tovu_rec_main::title_panel";

std::string error_text(const std::error_code& ec) {
    return io_error(ec).message();
}

// Creates the folder with its parents; the error text when that fails.
std::optional<std::string> create_folder(const fs::path& dir) {
    if (dir.empty()) return std::nullopt;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!ec) return std::nullopt;
    return error_text(ec);
}

}  // namespace

std::string playlist_json(const std::vector<TrackEntry>& titles) {
    Json list = Json::array();
    for (const TrackEntry& t : titles) {
        Json o = Json::object();
        o["album"] = t.album;
        o["artist"] = t.parts.empty() ? std::string() : t.parts.front();
        o["title"] = t.title;
        o["track"] = t.track_number;
        list.push_back(std::move(o));
    }
    return list.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string playlist_text(const std::vector<TrackEntry>& titles) {
    std::string out;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (i > 0) out += '\n';
        std::string parts;
        for (const std::string& p : titles[i].parts) {
            if (trim_unicode_space(p).empty()) continue;
            if (!parts.empty()) parts += " - ";
            parts += p;
        }
        out += fmt::format("{:02} {}", titles[i].track_number, parts);
    }
    return out;
}

ExternExportOutcome run_extern_export(const ExportSession& session, const std::vector<TrackEntry>& titles) {
    config::MainConfig cfg;
    if (auto loaded = config::load_main_config()) cfg = *loaded;  // else: texts empty, default schema
    const ExportContext context = build_export_context(session);
    const NamingContext naming = context.naming;

    fs::path rel = expand_path_template(cfg.external_export_filename, naming);
    if (rel.empty()) rel = "Export";
    log::info(kTarget, "Externexport gestartet: Format={}, {} Titel, export_dir={}, rel={}, full_dir-Vorlage={:?}",
              cfg.external_export_format, titles.size(), session.export_dir.string(), rel.string(),
              cfg.external_export_full_dir);
    if (auto e = create_folder(session.export_dir))
        log::warn(kTarget, "Externexport: export_dir anlegen fehlgeschlagen ({}): {}", session.export_dir.string(), *e);
    const bool json = cfg.external_export_format == "JSON-Playlist" || cfg.external_export_format == "json";
    fs::path playlist = session.export_dir / rel;
    playlist.replace_extension(json ? "json" : "txt");
    if (auto e = create_folder(playlist.parent_path()))
        log::warn(kTarget, "Externexport: Ordner {} anlegen fehlgeschlagen: {}", playlist.parent_path().string(), *e);
    if (auto r = write_file_atomic(playlist, json ? playlist_json(titles) : playlist_text(titles)); !r) {
        log::warn(kTarget, "Externexport: schreiben fehlgeschlagen ({}): {}", playlist.string(), r.error().message());
        return {fmt::format("Fehler beim Schreiben: {}", r.error().message()), false};
    }
    log::info(kTarget, "Externexport-Playlist geschrieben: {}", playlist.string());
    std::vector<std::string> pieces{fmt::format("Export: {}", playlist.string())};

    std::size_t failed = 0;
    const fs::path full_dir = expand_placeholders(trim_unicode_space(cfg.external_export_full_dir), naming);
    if (full_dir.empty()) {
        log::info(kTarget, "Komplettexport übersprungen: kein full_dir gesetzt (external_export_full_dir leer).");
    } else {
        log::info(kTarget, "Komplettexport: Ziel = {}", full_dir.string());
        if (auto e = create_folder(full_dir))
            log::warn(kTarget, "Komplettexport: Zielordner anlegen fehlgeschlagen ({}): {}", full_dir.string(), *e);
        fs::path marker_name = expand_path_template("{daytime}", naming);
        if (!marker_name.empty()) {
            marker_name.replace_extension("txt");
            const fs::path marker = full_dir / marker_name;
            if (auto r = write_file_atomic(marker, std::string_view()); !r) {
                log::warn(kTarget, "Komplettexport: {} schreiben fehlgeschlagen: {}", marker.string(),
                          r.error().message());
            } else {
                log::info(kTarget, "Komplettexport: leere Tageszeit-Datei {} geschrieben", marker.string());
                pieces.push_back(fmt::format("Marker: {}", marker.string()));
            }
        }
        std::size_t copied = 0, missing = 0;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            const auto p = static_cast<std::uint32_t>(i + 1);
            const fs::path expected = title_export_path(context, titles[i], p);
            fs::path source = expected;
            if (!file_present(expected)) {
                auto found = find_exported_file(context, titles[i], p);
                if (!found) {
                    log::warn(kTarget, "Komplettexport: MP3 für Titel {} ('{}') nicht gefunden – erwartet: {}", p,
                              titles[i].title, expected.string());
                    ++missing;
                    continue;
                }
                log::info(kTarget, "Komplettexport: Titel {} nutzt umbenannte MP3: {}", p, found->string());
                source = *found;
            }
            const fs::path target = full_dir / source.filename();
            std::error_code ec;
            fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                ++failed;
                log::warn(kTarget, "Komplettexport: kopieren fehlgeschlagen {} → {}: {}", source.string(),
                          target.string(), error_text(ec));
            } else {
                ++copied;
                log::info(kTarget, "Komplettexport: kopiert {} → {}", source.string(), target.string());
            }
        }
        log::info(kTarget, "Komplettexport fertig: {} kopiert, {} ohne MP3, {} Fehler → {}", copied, missing, failed,
                  full_dir.string());
        pieces.push_back(failed > 0 ? fmt::format("Komplettexport: {} MP3 kopiert, {} fehlgeschlagen → {}", copied,
                                                  failed, full_dir.string())
                                    : fmt::format("Komplettexport: {} MP3 → {}", copied, full_dir.string()));
    }
    std::string status;
    for (const std::string& piece : pieces) status += (status.empty() ? "" : " | ") + piece;
    return {status, failed == 0};
}

}  // namespace tovu::rec::title_export
