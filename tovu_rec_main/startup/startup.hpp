// The decisions of the start-up before the window exists: the command line,
// the start mode, the session folder, and the audio ring the reader follows.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "review/open_review.hpp"
#include "run_state/session_claim.hpp"
#include "run_state/session_info.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/core/error.hpp"

namespace tovu::rec::startup {

struct CommandLine {
    bool test_mode = false;
    std::uint64_t test_secs = 0;  // 120 when the value is missing or unusable
    std::optional<std::string> review_path;
};

// `args` are the arguments after the program's name.
CommandLine parse_command_line(std::span<const std::string> args);

using ReviewTarget = review::ReviewTarget;

// The session and its audio ring, as the start-up found them.
struct SessionStart {
    run_state::SessionInfo info;
    std::shared_ptr<const audio::ShmMapping> shm;  // the capture's memory, or a stand-by ring
    // The stand-by ring this run published under the shared name (removed
    // again at exit), or none.
    std::shared_ptr<const audio::ShmMapping> published_ring;
    // This run's claim on its session folder (held while it is kept).
    std::shared_ptr<run_state::SessionClaim> claim;
};

struct StartupInputs {
    CommandLine command_line;
    std::string shm_name;
    // Asks for the format of a foreign raw file given for review; without
    // it such a file is not opened.
    review::RawImportAsker ask_raw_format;
    // Opens the review path in place of open_for_review with the asker above
    // (the program opens it while its window shows the progress).
    std::function<Result<ReviewTarget>(const std::filesystem::path&)> open_review;
    // Moves the log into the session folder; without it the log file alone
    // moves there.
    std::function<VoidResult(const std::filesystem::path&)> move_log;
};

// Loads the settings it needs, decides the mode (review, recovery, fresh),
// prepares the session folder, moves the log there and connects to the
// capture memory or makes a stand-by ring. Fails only when no stand-by ring
// can be made.
Result<SessionStart> prepare_session(const StartupInputs& in);

// The smallest of 1, 2, 5, 10, 20, 50, ... that is at least n (1 for 0).
std::uint64_t round_up_1_2_5(std::uint64_t n);
// Frames per peak of the work peak file at a sample rate (200 at 48 kHz).
std::uint64_t work_samples_per_peak(std::uint32_t sample_rate);
// Memory budget of the work peak store: half of MemTotal of /proc/meminfo
// (given as its text), at least 128 MiB.
std::uint64_t peak_cache_budget_from(std::optional<std::string_view> meminfo);
std::uint64_t peak_cache_budget();

}  // namespace tovu::rec::startup
