// Switching to another session: the chosen folder or file is opened by a new
// instance of the program, and this one ends through its normal exit path.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "tovu/core/error.hpp"

namespace tovu::rec::review {

namespace fs = std::filesystem;

enum class SwitchDecision {
    OpenNow,   // something was recorded (or a recording runs): switch at once
    AskFirst,  // the current session is empty: ask whether to delete it first
};

// Something counts as recorded when the current raw file is not empty, or
// when it cannot be examined for another reason than not existing.
SwitchDecision decide_switch(const fs::path& current_raw, bool recording);

// The running program's own executable.
Result<fs::path> own_executable();

// Starts `program` with exactly one argument, `path` (its bytes unchanged),
// inheriting the standard streams; the child is not waited for.
Result<pid_t> spawn_instance(const fs::path& program, const fs::path& path);

}  // namespace tovu::rec::review
