// Discarding an empty session when the program ends: the capture program is
// ended, the log goes back to the recording folder and the session folder of
// this run is deleted through the folder guard.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "run_state/session_info.hpp"

namespace tovu::rec::session {

struct DiscardTimings {
    std::chrono::milliseconds after_sigterm{300};
    std::chrono::milliseconds retry{500};
};

// `pid` is the capture process known at the end (-1 for none).
void discard_empty_session(const SessionPaths& paths, std::int32_t pid, const std::string& shm_name,
                           DiscardTimings timings = {});

}  // namespace tovu::rec::session
