// Discarding an empty session when the program ends: the capture program is
// ended, the log goes back to the recording folder and the session folder of
// this run is deleted through the folder guard.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "run_state/session_info.hpp"

namespace tovu::rec::close {

struct DiscardTimings {
    std::chrono::milliseconds after_sigterm{300};
    std::chrono::milliseconds retry{500};
};

// Whether the folder holds audio that is not lost with an empty recording:
// a non-empty raw file beside or instead of the session's (a recording the
// capture kept aside) or an exported or edited audio file, at any depth.
// A folder that cannot be looked through holds some, as far as deleting it
// goes.
bool holds_recorded_audio(const std::filesystem::path& dir);

// `pid` is the capture process known at the end (-1 for none). A folder that
// holds recorded audio is kept.
void discard_empty_session(const run_state::SessionPaths& paths, std::int32_t pid, const std::string& shm_name,
                           DiscardTimings timings = {});

}  // namespace tovu::rec::close
