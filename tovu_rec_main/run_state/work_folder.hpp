// The work folder (~/.tovuRecorder) as the saves of a run find it.
#pragma once

#include <optional>
#include <string>

namespace tovu::rec::run_state {

// The work folder exists as something other than a folder: settings, the
// session record and the capture's lock cannot be kept there. The text says
// so and what to do; none when the folder is one or does not exist yet.
std::optional<std::string> work_folder_problem();

}  // namespace tovu::rec::run_state
