/*
 * Decides whether a file under a title's name belongs to the title, and moves the title's files
 * along when the name changes. Ownership comes from the session's record, so writing or renaming
 * an export has to be followed by note_own_export; otherwise the file counts as foreign from then
 * on. foreign_files_replaced only looks and changes nothing on disk.
 */
#include "export/own_files.hpp"

#include "export/marker_sidecar.hpp"
#include "export/title_wav.hpp"
#include "tovu/core/log.hpp"

namespace tovu::rec::title_export {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "tovu_rec_main::export";

}  // namespace

void note_own_export(const ExportSession& session, ExportKind kind, const settings::TrackEntry& title,
                     const fs::path& path) {
    if (session.exports) session.exports->note(kind, title, path);
}

bool foreign_file_at(const ExportContext& context, ExportKind kind, const settings::TrackEntry& title,
                     const fs::path& path) {
    return file_present(path) && !owns_export(context, kind, title, path);
}

void move_sidecars(const fs::path& from, const fs::path& to) {
    using settings::MarkerExportFormat;
    // All four forms are tried, whatever format is set now, so sidecars written under another
    // setting move too.
    for (const MarkerExportFormat f : {MarkerExportFormat::Audacity, MarkerExportFormat::Json, MarkerExportFormat::Xml,
                                       MarkerExportFormat::WaveLab}) {
        const fs::path old_side = sidecar_path(from, f), new_side = sidecar_path(to, f);
        // Also skips a move that changes only the folder's file extension or nothing at all, since
        // both sidecar paths are then the same.
        if (!file_present(old_side) || file_present(new_side)) continue;
        if (auto moved = rename_exported_file(old_side, new_side); !moved)
            log::warn(kTarget, "Marker-Sidecar nicht umbenannt: {}", moved.error().message());
        else
            log::info(kTarget, "Marker-Sidecar umbenannt: {}", new_side.string());
    }
}

Result<fs::path> rename_own_export(const ExportSession& session, ExportKind kind, const settings::TrackEntry& title,
                                   const fs::path& from, const fs::path& to) {
    auto moved = rename_exported_file(from, to);
    // A failed move ends here, so sidecars and record still match the file under its old name.
    if (!moved) return moved;
    move_sidecars(from, to);
    note_own_export(session, kind, title, to);
    return moved;
}

std::vector<fs::path> foreign_files_replaced(TitleAction action, const ExportContext& context,
                                             const settings::TrackEntry& title, std::uint32_t position) {
    const fs::path wav = title_wav_path(context, title, position);
    const fs::path mp3 = title_export_path(context, title, position);
    std::vector<fs::path> out;
    auto add = [&](ExportKind kind, const fs::path& path) {
        if (foreign_file_at(context, kind, title, path)) out.push_back(path);
    };
    switch (action) {
        case TitleAction::SaveWav:
        case TitleAction::OpenInEditor:
            add(ExportKind::Wav, wav);
            break;
        case TitleAction::ExportMp3:
            // This action can yield two paths: a foreign WAV is listed besides a foreign MP3 when
            // the title has no MP3 of its own yet.
            add(ExportKind::Mp3, mp3);
            // A rename of the title's own MP3 writes no WAV.
            if (!find_exported_file(context, title, position)) add(ExportKind::Wav, wav);
            break;
        case TitleAction::Retag:
            // Only a rename of the title's own file lands on its name.
            if (find_title_wav(context, title, position)) add(ExportKind::Wav, wav);
            if (find_exported_file(context, title, position)) add(ExportKind::Mp3, mp3);
            break;
    }
    return out;
}

}  // namespace tovu::rec::title_export
