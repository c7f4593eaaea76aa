// The guard in front of every folder deletion of the main program: it
// refuses "/", paths of fewer than three components and the home folder,
// judged on the path as the system resolves it (so "..", "." and symbolic
// links cannot lead there).
#pragma once

#include <filesystem>

namespace tovu::rec::capture {

// True when `dir` may be deleted; a refusal is logged.
bool is_safe_to_remove(const std::filesystem::path& dir);

}  // namespace tovu::rec::capture
