// Switching to another session: the chosen folder or file is opened by a new
// instance of the program, and this one ends through its normal exit path.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "tovu/core/error.hpp"

namespace tovu::rec::review {

enum class SwitchDecision {
    OpenNow,   // something was recorded (or a recording runs): switch at once
    AskFirst,  // the current session is empty: ask whether to delete it first
};

// Something counts as recorded when the current raw file is not empty, or
// when it cannot be examined for another reason than not existing.
SwitchDecision decide_switch(const std::filesystem::path& current_raw, bool recording);

// The running program's own executable.
Result<std::filesystem::path> own_executable();

// A started instance and our end of the pipe on which it says how its start
// went: "W" once its window is up, then "R" once what it was given is open
// (and it runs), or "F" followed by the reason it could not open it; the end
// of the pipe without "R" or "F" means the instance ended before.
struct StartedInstance {
    pid_t pid = -1;
    int ready_fd = -1;  // owned by the caller
};

// Starts `program` with exactly one argument, `path` (its bytes unchanged),
// as spawn_program does (the standard streams and nothing else of this
// process's descriptors, no signal blocked); the child is not waited for. The
// child finds its end of the ready pipe in the environment (see
// kReadyVariable).
Result<StartedInstance> spawn_instance(const std::filesystem::path& program, const std::filesystem::path& path);

// The environment variable naming the descriptor a new instance announces
// its start on.
inline constexpr const char* kReadyVariable = "TOVU_WINDOW_READY_FD";

// Takes the announcement descriptor this process was started with (once, at
// the start, before any child is started) out of the environment.
void take_ready_descriptor();
// Whether this process was started by another instance, which waits for its
// announcements.
bool started_by_instance();
// Tells the instance that started this one that the window is up; only the
// first call does anything. UI thread only, like the two below.
void announce_window_up();
// What this instance was given is open: the starting instance learns it once
// the window is up too (and may end then).
void announce_opened();
// What this instance was given cannot be opened, and why (cut to a length a
// pipe carries in one piece); no later announcement is made.
void announce_failure(std::string_view reason);
// The longest reason carried.
inline constexpr std::size_t kMaxReasonBytes = 2048;

}  // namespace tovu::rec::review
