// "Extern Export": a playlist of the titles that have their own MP3 (one
// this session exported for them, see ExportRecord) in the export folder and, when a target folder is configured, a
// copy of every one of those MP3s there together with the playlist and an empty marker file named after the daytime.
// Titles without an MP3 are named in the status. Runs on a worker with a copy of the title list taken under its lock.
// An export without any MP3 is not a success.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "titles/export_context.hpp"
#include "tovu/settings/tracklist.hpp"

namespace tovu::rec::title_export {

// The JSON playlist: an array of {album, artist, title, track}, indented by
// two blanks, non-ASCII unescaped, no final line feed; "[]" for none.
std::string playlist_json(const std::vector<settings::TrackEntry>& titles);
// The text playlist: "{:02} {parts joined with " - "}" per title (its
// title when no part has text; control characters as blanks), lines
// separated by a line feed, none after the last.
std::string playlist_text(const std::vector<settings::TrackEntry>& titles);

// The complete-export folder the settings name (trimmed, placeholders
// expanded for the session); empty when none is set.
std::filesystem::path configured_full_dir(const ExportSession& session);

struct ExternExportOutcome {
    std::string status;  // for title_status_text
    bool ok = false;     // for external_export_ok
};

// The whole export for `titles` (in list order; positions count from 1).
// `full_dir`, when given, is the complete-export folder instead of the
// configured one (the operator just chose it).
ExternExportOutcome run_extern_export(const ExportSession& session, const std::vector<settings::TrackEntry>& titles,
                                      std::optional<std::filesystem::path> full_dir = std::nullopt);

}  // namespace tovu::rec::title_export
