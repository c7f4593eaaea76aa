/*
 * Picks the titles whose own MP3 can be found, writes them as a JSON or text playlist and, if a
 * target folder is known, puts the playlist, a marker file and the MP3s there. The selection comes
 * before the first file is written, so a run that finds no MP3 replaces nothing. A playlist that
 * cannot be written ends the run; later failures are counted or logged while the remaining files
 * still get their turn. Text for the operator gathers in `pieces` along the way and is joined into
 * the status at the end.
 */
#include "export/extern_export.hpp"
#include "export/title_wav.hpp"

#include <algorithm>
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
    // parent_path() of a bare file name is empty; there is no folder to make then, which counts as
    // success.
    if (dir.empty()) return std::nullopt;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Judged by the error code, because create_directories also returns false when the folder was
    // already there.
    if (!ec) return std::nullopt;
    return error_text(ec);
}

}  // namespace

std::string playlist_json(const std::vector<settings::TrackEntry>& titles) {
    Json list = Json::array();
    for (const settings::TrackEntry& t : titles) {
        Json o = Json::object();
        o["album"] = t.album;
        // Only the first part becomes the artist: parts {"A", "B"} give "A", and no parts give an
        // empty string, so the key is present in each object.
        o["artist"] = t.parts.empty() ? std::string() : t.parts.front();
        o["title"] = t.title;
        o["track"] = t.track_number;
        list.push_back(std::move(o));
    }
    // Invalid UTF-8 in a name is written as the replacement character; with the default handler
    // dump would throw instead.
    return list.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string playlist_text(const std::vector<settings::TrackEntry>& titles) {
    std::string out;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (i > 0) out += '\n';
        std::string parts;
        for (const std::string& p : titles[i].parts) {
            // Blank parts are dropped before the separator is set, so {"A", " ", "B"} gives "A -
            // B" with a single separator.
            if (trim_unicode_space(p).empty()) continue;
            if (!parts.empty()) parts += " - ";
            parts += p;
        }
        if (parts.empty()) parts = titles[i].title;
        // One line per title: a line break or other control character in a
        // name becomes a blank.
        out += fmt::format("{:02} {}", titles[i].track_number, replace_control_characters(parts, " "));
    }
    return out;
}

fs::path configured_full_dir(const ExportSession& session) {
    // Settings that cannot be loaded leave the defaults in place. run_extern_export trims and
    // expands this template the same way when it is given no folder.
    settings::MainConfig cfg;
    if (auto loaded = settings::load_main_config()) cfg = *loaded;
    return settings::expand_placeholders(trim_unicode_space(cfg.external_export_full_dir),
                                         build_export_context(session).naming);
}

namespace {

// A title as its playlist entry shows it: its number (its position when it
// has none) and, when it has no title text, the name of its MP3 as title.
settings::TrackEntry playlist_entry(settings::TrackEntry title, std::uint32_t position, const fs::path& mp3) {
    // `title` is a copy, so the caller's list keeps its zero. `position` counts the whole list:
    // the fourth title gets 4 even when the three before it have no MP3.
    if (title.track_number == 0) title.track_number = position;
    // "03 Abend.mp3" gives the title "03 Abend"; playlist_text falls back on it when no part has
    // text.
    if (trim_unicode_space(title.title).empty()) title.title = to_utf8_lossy(mp3.stem().string());
    return title;
}

// How a title is named in the status: its title, else its parts.
std::string status_name(const settings::TrackEntry& title, std::uint32_t position) {
    std::string name(trim_unicode_space(title.title));
    for (const std::string& p : title.parts) {
        if (!name.empty()) break;
        name = trim_unicode_space(p);
    }
    // Quotes mark a real name; the fallback, such as "Titel 5", stands without them.
    return name.empty() ? fmt::format("Titel {}", position) : fmt::format("'{}'", name);
}

}  // namespace

ExternExportOutcome run_extern_export(const ExportSession& session, const std::vector<settings::TrackEntry>& titles,
                                      std::optional<fs::path> chosen_full_dir) {
    // Asked first, so a refused session gets no folder and no file from this run.
    if (auto refused = raw_refused(session)) return {fmt::format("Externer Export nicht möglich: {}", *refused), false};
    settings::MainConfig cfg;
    if (auto loaded = settings::load_main_config()) cfg = *loaded;  // else: texts empty, default schema
    ExportContext context = build_export_context(session);
    note_title_names(context, settings::TrackList{titles, 0, {}});
    // A copy taken after note_title_names, so it holds whatever that call may have changed in the
    // context.
    const settings::NamingContext naming = context.naming;

    fs::path rel = settings::expand_path_template(cfg.external_export_filename, naming);
    // Without a name the path would be the export folder itself; this way it becomes Export.json
    // or Export.txt inside it.
    if (rel.empty()) rel = "Export";
    log::info(kTarget, "Externexport gestartet: Format={}, {} Titel, export_dir={}, rel={}, full_dir-Vorlage={:?}",
              cfg.external_export_format, titles.size(), session.export_dir.string(), rel.string(),
              cfg.external_export_full_dir);
    // A failure here is only logged: whether the run can go on is decided by writing the playlist
    // further down.
    if (auto e = create_folder(session.export_dir))
        log::warn(kTarget, "Externexport: export_dir anlegen fehlgeschlagen ({}): {}", session.export_dir.string(), *e);

    // The titles that have an MP3 (under their current name or an older one
    // with their number) go into the playlist and the copy; the others are
    // named in the status.
    struct Exported {
        settings::TrackEntry entry;
        // The file found on disk, which may still carry an older name; the copy in the
        // complete-export folder keeps that name.
        fs::path mp3;
    };
    std::vector<Exported> exported;
    std::vector<std::string> without_mp3;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const auto p = static_cast<std::uint32_t>(i + 1);
        const fs::path expected = title_export_path(context, titles[i], p);
        fs::path source = expected;
        // Only the MP3 this session exported for the title: another file
        // under its name (another session's export) is not its audio.
        if (!owns_export(context, ExportKind::Mp3, titles[i], expected)) {
            auto found = find_exported_file(context, titles[i], p);
            if (!found) {
                log::warn(kTarget, "Externexport: keine eigene MP3 für Titel {} ('{}'){} – erwartet: {}", p,
                          titles[i].title, file_present(expected) ? " (fremde Datei unter dem Namen)" : "",
                          expected.string());
                without_mp3.push_back(status_name(titles[i], p));
                continue;
            }
            log::info(kTarget, "Externexport: Titel {} nutzt umbenannte MP3: {}", p, found->string());
            source = *found;
        }
        exported.push_back({playlist_entry(titles[i], p, source), source});
    }
    std::vector<settings::TrackEntry> entries;
    for (const Exported& e : exported) entries.push_back(e.entry);

    const bool json = settings::external_export_is_json(cfg.external_export_format);
    // Worked out before the check for an empty selection, because that status names the playlist
    // it left alone.
    fs::path playlist = session.export_dir / rel;
    playlist.replace_extension(json ? "json" : "txt");
    // Without a single MP3 nothing is handed over: the playlist of an
    // earlier export under the same name, the complete export's folder and
    // its daytime marker stay as they are.
    if (entries.empty()) {
        std::string status = "Nichts exportiert: kein Titel hat eine MP3";
        if (!without_mp3.empty()) {
            std::string names;
            for (const std::string& n : without_mp3) names += (names.empty() ? "" : ", ") + n;
            status += fmt::format(" | ohne MP3, nicht exportiert: {}", names);
        }
        status += fmt::format(" | {} nicht geschrieben", playlist.string());
        log::info(kTarget, "Externexport: keine MP3 – nichts geschrieben ({})", playlist.string());
        return {status, false};
    }
    // `rel` can contain folders of its own, so the playlist's parent may lie deeper than
    // export_dir.
    if (auto e = create_folder(playlist.parent_path()))
        log::warn(kTarget, "Externexport: Ordner {} anlegen fehlgeschlagen: {}", playlist.parent_path().string(), *e);
    // Built once and written twice, which gives the copy in the complete-export folder the same
    // bytes.
    const std::string content = json ? playlist_json(entries) : playlist_text(entries);
    if (auto r = write_file_atomic(playlist, content); !r) {
        log::warn(kTarget, "Externexport: schreiben fehlgeschlagen ({}): {}", playlist.string(), r.error().message());
        return {fmt::format("Fehler beim Schreiben: {}", r.error().message()), false};
    }
    log::info(kTarget, "Externexport-Playlist geschrieben: {} ({} Titel)", playlist.string(), entries.size());
    std::vector<std::string> pieces{fmt::format("Export: {} ({} Titel)", playlist.string(), entries.size())};
    // Right after the playlist, where the status line's three lines still show
    // it beside long paths.
    if (!without_mp3.empty()) {
        std::string names;
        for (const std::string& n : without_mp3) names += (names.empty() ? "" : ", ") + n;
        pieces.push_back(fmt::format("ohne MP3, nicht exportiert: {}", names));
    }

    // Counts the playlist copy and the MP3 copies. A marker that could not be written or a title
    // without an MP3 does not count, so three titles with two MP3s, both copied, still end in ok.
    std::size_t failed = 0;
    // A chosen folder is taken literally, with no placeholders expanded, and wins even when it is
    // an empty path, which then skips the complete export.
    const fs::path full_dir =
        chosen_full_dir
            ? *chosen_full_dir
            : fs::path(settings::expand_placeholders(trim_unicode_space(cfg.external_export_full_dir), naming));
    if (full_dir.empty()) {
        log::info(kTarget, "Komplettexport übersprungen: kein full_dir gesetzt (external_export_full_dir leer).");
    } else {
        log::info(kTarget, "Komplettexport: Ziel = {}", full_dir.string());
        if (auto e = create_folder(full_dir))
            log::warn(kTarget, "Komplettexport: Zielordner anlegen fehlgeschlagen ({}): {}", full_dir.string(), *e);
        fs::path marker_name = settings::expand_path_template("{daytime}", naming);
        // The marker says everything by its name, so without a daytime there is nothing to write.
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
        // The playlist goes with the copies, under its own file name.
        const fs::path playlist_copy = full_dir / playlist.filename();
        if (auto r = write_file_atomic(playlist_copy, content); !r) {
            ++failed;
            log::warn(kTarget, "Komplettexport: {} schreiben fehlgeschlagen: {}", playlist_copy.string(),
                      r.error().message());
        }
        std::size_t copied = 0;
        for (const Exported& e : exported) {
            const fs::path target = full_dir / e.mp3.filename();
            std::error_code ec;
            // Replaces the copy of an earlier run, which would otherwise be reported as an error.
            // A failed copy lands in the error code and not in an exception, so the next MP3 is
            // still tried.
            fs::copy_file(e.mp3, target, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                ++failed;
                log::warn(kTarget, "Komplettexport: kopieren fehlgeschlagen {} → {}: {}", e.mp3.string(),
                          target.string(), error_text(ec));
            } else {
                ++copied;
                log::info(kTarget, "Komplettexport: kopiert {} → {}", e.mp3.string(), target.string());
            }
        }
        log::info(kTarget, "Komplettexport fertig: {} kopiert, {} ohne MP3, {} Fehler → {}", copied, without_mp3.size(),
                  failed, full_dir.string());
        // `failed` may include the playlist copy: for three MP3s with one failed copy and a failed
        // playlist copy, the text says 2 copied and 2 failed.
        pieces.push_back(failed > 0 ? fmt::format("Komplettexport: {} MP3 kopiert, {} fehlgeschlagen → {}", copied,
                                                  failed, full_dir.string())
                                    : fmt::format("Komplettexport: {} MP3 → {}", copied, full_dir.string()));
    }
    std::string status;
    for (const std::string& piece : pieces) status += (status.empty() ? "" : " | ") + piece;
    // `failed` is still zero, and the run a success, when no folder was set and the complete
    // export was skipped.
    return {status, failed == 0};
}

}  // namespace tovu::rec::title_export
