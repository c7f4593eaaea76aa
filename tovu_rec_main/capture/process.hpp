// The capture program as a process: finding it, starting it, telling whether
// a remembered process ID still is a capture, and ending it by signal.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/core/error.hpp"
#include "tovu/core/process.hpp"

namespace tovu::rec::capture {

inline constexpr std::string_view kVerazedProgram = "tovu_verazed";
inline constexpr std::string_view kIdleArgument = "--no-record";

// A live capture process: PID above 0, the process exists (signal 0 succeeds
// or fails only for lack of permission) and its name cannot be read or
// begins with "tovu".
bool verazed_is_alive(std::int32_t pid);

// Only a process whose name can be read and begins with "tovu" is ever sent
// a signal: a PID taken over by another program is left alone.
bool may_signal(std::int32_t pid);

// Sends SIGTERM when may_signal allows it; true when the signal was delivered.
bool terminate_process(std::int32_t pid);

// Waits (in slices) until `pid` is no longer a live capture or `limit` has
// passed; true when it has gone.
bool wait_until_gone(std::int32_t pid, std::chrono::milliseconds limit);

// The file `program` beside the running program's own file; the bare name
// (looked up through the search path when started) when the own path cannot
// be determined.
std::filesystem::path program_path_beside_self(std::string_view program);

// The PID of the capture program that holds the instance lock of the work
// folder (the capture writes its PID into the lock file), when one runs.
std::optional<std::int32_t> running_capture_pid();

// The session folder the capture `pid` records into: the folder of the
// session.raw it holds open. None when it cannot be seen.
std::optional<std::filesystem::path> capture_session_dir(std::int32_t pid);

}  // namespace tovu::rec::capture
