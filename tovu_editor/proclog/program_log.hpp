// The editor's own log: every record of the logging facade as a line in
// tovu_editor.log in the work folder's logs folder, readable by the user
// alone (it names the user's files), and on standard error as before.
#pragma once

#include <filesystem>

#include "tovu/core/error.hpp"

namespace tovu::editor {

// work_dir()/logs/tovu_editor.log
std::filesystem::path editor_log_path();

// Installs the log for the process. When the file cannot be opened the
// records go to standard error only, and the error says why.
VoidResult install_editor_log();

}  // namespace tovu::editor
