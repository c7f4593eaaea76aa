/*
 * Derives the paths of a session by joining names alone; nothing is created or checked on disk.
 */
#include "run_state/session_info.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::run_state {

SessionPaths make_session_paths(const fs::path& recording_dir, const fs::path& export_dir, const fs::path& session_dir,
                                const std::string& session_id) {
    SessionPaths p;
    p.recording_dir = recording_dir;
    p.export_dir = export_dir;
    p.session_dir = session_dir;
    p.session_id = session_id;
    // With the id "session" this gives session.raw and session_work.wpk; marker folder, track list
    // and peak folder do not depend on the id.
    p.raw = session_dir / (session_id + ".raw");
    p.marker_dir = session_dir / "marker";
    p.track_list = session_dir / "tracklist.json";
    p.work_peaks = session_dir / (session_id + "_work.wpk");
    p.overview_peaks = session_dir / (session_id + "_overview.opk");
    p.peak_dir = session_dir / "peaks" / "session";
    return p;
}

}  // namespace tovu::rec::run_state
