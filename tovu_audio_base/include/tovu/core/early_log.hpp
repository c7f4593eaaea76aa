// A program's log before its session folder is known: the file is opened in
// a first folder (the work folder's logs when that fails); once the session
// folder is known the log goes there, and what was logged before the switch
// (a broken settings file moved aside, a stale session folder) is carried
// into the session log, so nothing of the start is only in the early file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "tovu/core/error.hpp"

namespace tovu {

class EarlyLog;

// Installs the logger with its file in `folder`, else in the work folder's
// logs; keeps the lines written until carry_into_session_log().
Result<std::shared_ptr<EarlyLog>> install_logger(std::string_view program, const std::filesystem::path& folder);

// Why the log file could not be opened beside the program (empty when it was).
const std::string& log_beside_error(const EarlyLog& log);

// Switches the log to `session_dir` and appends the lines logged so far.
VoidResult carry_into_session_log(EarlyLog& log, const std::filesystem::path& session_dir);

}  // namespace tovu
