// The fixed facts of one run of the main program: its start mode, the
// session's folder and files, its sample rate and channel count. Worked out
// once at start-up and handed around by copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "session_format/session_format.hpp"

namespace tovu::rec::run_state {

enum class StartMode {
    Fresh,     // no capture memory: a new session
    Recovery,  // a capture memory exists: the running session is continued
    Review,    // a file or folder given on the command line is shown, nothing is recorded
};

struct SessionPaths {
    std::filesystem::path recording_dir;   // the expanded recording folder (target_dir)
    std::filesystem::path export_dir;      // the expanded export folder
    std::filesystem::path session_dir;     // the session folder (review: the review base folder)
    std::string session_id;                // "session" (review: the id of the reviewed raw file)
    std::filesystem::path raw;             // <session_dir>/<id>.raw
    std::filesystem::path marker_dir;      // <session_dir>/marker
    std::filesystem::path track_list;      // <session_dir>/tracklist.json
    std::filesystem::path work_peaks;      // <session_dir>/<id>_work.wpk
    std::filesystem::path overview_peaks;  // <session_dir>/<id>_overview.opk
    std::filesystem::path peak_dir;        // <session_dir>/peaks/session
};

SessionPaths make_session_paths(const std::filesystem::path& recording_dir, const std::filesystem::path& export_dir,
                                const std::filesystem::path& session_dir, const std::string& session_id);

struct SessionInfo {
    StartMode mode = StartMode::Fresh;
    bool live = true;                 // false only in review mode
    bool connected_at_start = false;  // a capture memory was mapped at start-up
    // What the start-up could not do as usual, for the window (empty: nothing).
    std::string startup_notice;
    std::uint32_t sample_rate = 48000;
    std::uint16_t channels = 1;
    SessionPaths paths;
    std::string shm_name;  // name of the capture program's audio shared memory
    bool test_mode = false;
    std::uint64_t test_secs = 0;
    std::uint64_t work_samples_per_peak = 1;
    std::uint64_t peak_cache_budget = 0;
    // Review: the last modification of the reviewed raw file.
    std::optional<std::filesystem::file_time_type> review_file_time;

    // The session's format, as the code that reads its audio takes it.
    SessionFormat format() const { return SessionFormat{sample_rate, channels, SampleFormat::Float32Le}; }
};

}  // namespace tovu::rec::run_state
