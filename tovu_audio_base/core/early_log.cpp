/*
 * Logs to a file and keeps a copy of the early lines in memory, so that they can be added to the
 * log in a session folder. install_logger opens the file, wraps it in an EarlyLog and makes that
 * the global logger; carry_into_session_log then ends the keeping, moves the log and appends the
 * kept lines there. The lines are handed over once: a second call finds none.
 */
#include "tovu/core/early_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "tovu/core/file_logger.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"

namespace tovu {

// The file logger, keeping a copy of its lines until the session log takes them.
class EarlyLog final : public log::Logger {
public:
    EarlyLog(FileLogger file, std::string program) : file_(std::move(file)), program_(std::move(program)) {}

    bool enabled(log::Level level, std::string_view target) const override { return file_.enabled(level, target); }
    void log(log::Level level, std::string_view target, std::string_view message) override {
        if (!file_.enabled(level, target)) return;
        {
            // Guards keeping_ and lines_ only; it is freed before the file write, which has its
            // own lock, so a slow disk does not hold up take_lines.
            std::lock_guard lock(mutex_);
            if (keeping_)
                lines_.push_back(format_log_line(std::chrono::system_clock::now(), program_, level, target, message));
        }
        file_.log(level, target, message);
    }
    void flush() override { file_.flush(); }

    // The lines kept so far; keeping stops.
    std::string take_lines() {
        std::lock_guard lock(mutex_);
        // Cleared under the lock that log() takes for its copy, so a line is either in the result
        // or not kept at all.
        keeping_ = false;
        std::string all;
        for (const auto& l : lines_) all += l;
        lines_.clear();
        return all;
    }
    const std::string& program() const { return program_; }

    // Why the log is not beside the program (empty when it is).
    std::string beside_error;

private:
    FileLogger file_;
    std::string program_;
    std::mutex mutex_;
    bool keeping_ = true;
    std::vector<std::string> lines_;
};

Result<std::shared_ptr<EarlyLog>> install_logger(std::string_view program, const std::filesystem::path& folder) {
    auto file = open_log_file(program, folder);
    std::string beside_error;
    if (!file) {
        // The first failure is saved before file is overwritten; if the fallback fails too, the
        // caller gets the second error.
        beside_error = file.error().to_string();
        file = open_log_file(program, work_dir() / "logs");
    }
    if (!file) return std::unexpected(file.error());
    auto logger = std::make_shared<EarlyLog>(std::move(*file), std::string(program));
    logger->beside_error = std::move(beside_error);
    if (auto set = log::set_logger(logger); !set)
        return std::unexpected(
            BaseError::config(fmt::format("Logger konnte nicht gesetzt werden: {}", set.error().message())));
    log::set_max_level(log::Level::Info);
    return logger;
}

const std::string& log_beside_error(const EarlyLog& log) {
    return log.beside_error;
}

VoidResult carry_into_session_log(EarlyLog& log, const std::filesystem::path& session_dir) {
    const std::string lines = log.take_lines();
    // Must come before the open below, which has no O_CREAT and relies on the move to create the
    // log in session_dir.
    if (auto moved = move_log_to_session_dir(session_dir); !moved) return moved;
    const std::filesystem::path path = session_dir / (log.program() + ".log");
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return std::unexpected(io_error_errno(errno, path.string()));
    auto written = write_all_fd(fd, std::as_bytes(std::span(lines.data(), lines.size())));
    ::close(fd);
    if (!written) return std::unexpected(written.error());
    return {};
}

}  // namespace tovu
