// The file logger behind the logging facade: one line per record,
// "[time] [program] [LEVEL] target - message", appended unbuffered to
// "<program>.log". The file can be switched to the session folder while
// every thread keeps logging.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tovu/core/error.hpp"
#include "tovu/core/log.hpp"

namespace tovu {

// Targets of the desktop message-bus client library (the D-Bus module of the
// UI toolkit logs under categories beginning with this text). Its records
// pass only at warn and above.
inline constexpr std::string_view kMessageBusTargetPrefix = "qt.dbus";

// An open log file behind a mutex, shared by reference counting. The mutex
// serialises whole lines and the switch to another file.
struct SharedLogFile;

class FileLogger final : public log::Logger {
public:
    FileLogger(std::shared_ptr<SharedLogFile> file, std::string program, log::Level max_level = log::Level::Info);

    log::Level max_level() const { return max_level_; }

    // Passes records at least as severe as max_level; message-bus records
    // only from warn up.
    bool enabled(log::Level level, std::string_view target) const override;
    // Writes the line with one system call; a failed write is dropped silently.
    void log(log::Level level, std::string_view target, std::string_view message) override;
    // Lines are not buffered: this only waits for a line in progress.
    void flush() override;

private:
    log::Level max_level_;
    std::shared_ptr<SharedLogFile> file_;
    std::string program_;
};

// Creates the folder (with parents) and opens "<program>.log" in it for
// appending. The first successful call of the process registers the file
// and the program name for move_log_to_session_dir. Errors: Io.
Result<FileLogger> open_log_file(std::string_view program, const std::filesystem::path& folder);

// Installs the file logger for the process (folder: the given one, else
// logs in the work folder) and sets the facade's maximum level to info.
// A logger installed before: Config "Logger konnte nicht gesetzt werden: {}".
VoidResult init_logger(std::string_view program, const std::optional<std::filesystem::path>& folder = std::nullopt);

// Switches the registered log file to "<program>.log" in `folder` (created
// with parents); earlier lines stay in the old file. Without a registered
// file nothing happens. Errors: Io (the old file stays in use).
VoidResult move_log_to_session_dir(const std::filesystem::path& folder);

// Severity of a message of the UI toolkit, as its message handler sees it.
enum class ToolkitMessageLevel { Debug, Info, Warning, Critical, Fatal };

// Logs one message of the UI toolkit through the facade, so that the
// installed logger and its filters take it like any other record: the
// toolkit's category is the target ("qt.dbus.integration"; "qt" when the
// category is empty or "default"), Debug → debug, Info → info, Warning →
// warn, Critical and Fatal → error. Each program's toolkit message handler
// calls this (the library itself does not use the toolkit).
void log_toolkit_message(ToolkitMessageLevel level, std::string_view category, std::string_view text);

// UTC time as YYYY-MM-DDTHH:MM:SSZ; a time before 1970 counts as 1970-01-01T00:00:00Z.
std::string format_log_time(std::chrono::system_clock::time_point t);
// One complete log line, ending in a line feed.
std::string format_log_line(std::chrono::system_clock::time_point t, std::string_view program, log::Level level,
                            std::string_view target, std::string_view message);

}  // namespace tovu
