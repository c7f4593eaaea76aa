// "Extern Export": a playlist of all titles in the export folder and, when a
// target folder is configured, a copy of every title's MP3 there together
// with an empty marker file named after the daytime. Runs on a worker with a
// copy of the title list taken under its lock.
#pragma once

#include <string>
#include <vector>

#include "titles/export_context.hpp"
#include "tovu/settings/tracklist.hpp"

namespace tovu::rec::title_export {

// The JSON playlist: an array of {album, artist, title, track}, indented by
// two blanks, non-ASCII unescaped, no final line feed; "[]" for none.
std::string playlist_json(const std::vector<TrackEntry>& titles);
// The text playlist: "{:02} {parts joined with " - "}" per title, lines
// separated by a line feed, none after the last.
std::string playlist_text(const std::vector<TrackEntry>& titles);

struct ExternExportOutcome {
    std::string status;  // for title_status_text
    bool ok = false;     // for external_export_ok
};

// The whole export for `titles` (in list order; positions count from 1).
ExternExportOutcome run_extern_export(const ExportSession& session, const std::vector<TrackEntry>& titles);

}  // namespace tovu::rec::title_export
