/*
 * Writes log lines to "<program>.log" in a folder and can redirect them to another folder while
 * loggers are in use. open_log_file creates a SharedLogFile, which the FileLogger and, for the
 * first file opened, the registry both hold. move_log_to_session_dir swaps the descriptor inside
 * that shared object, so existing loggers follow without being told. init_logger also installs the
 * logger globally, and log_toolkit_message feeds toolkit messages into the same log.
 */
#include "tovu/core/file_logger.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "tovu/core/files.hpp"
#include "tovu/core/paths.hpp"

namespace fs = std::filesystem;

namespace tovu {

// Owns the descriptor and closes it when the last shared_ptr goes. It cannot be copied, as two
// owners would close the same number twice.
struct SharedLogFile {
    explicit SharedLogFile(int descriptor) : fd(descriptor) {}
    ~SharedLogFile() {
        if (fd >= 0) ::close(fd);
    }
    SharedLogFile(const SharedLogFile&) = delete;
    SharedLogFile& operator=(const SharedLogFile&) = delete;

    std::mutex mutex;
    int fd;  // guarded by mutex
};

namespace {

struct LogRegistry {
    std::shared_ptr<SharedLogFile> file;
    std::string program;
};

std::mutex registry_mutex;
std::optional<LogRegistry> registry;  // filled once, by the first successful open_log_file

// Hands out a copy, so the caller can open files and take the file's own mutex without holding
// registry_mutex.
std::optional<LogRegistry> registered() {
    std::lock_guard lock(registry_mutex);
    return registry;
}

Result<int> open_for_append(const fs::path& folder, std::string_view program) {
    if (auto made = create_dir_all(folder); !made) return std::unexpected(made.error());
    fs::path path = folder / fmt::format("{}.log", program);
    // O_APPEND puts each write at the current end, so earlier lines stay and other writers to the
    // same file are not overwritten.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(io_error_errno(errno, path.string()));
    return fd;
}

bool at_least_as_severe(log::Level level, log::Level threshold) {
    // Lower numbers are more severe, so a level passes when its number is at most that of the
    // threshold.
    return static_cast<int>(level) <= static_cast<int>(threshold);
}

}  // namespace

std::string format_log_time(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    auto secs = duration_cast<seconds>(t.time_since_epoch());
    // Times before 1970 become 1970-01-01T00:00:00Z.
    if (secs.count() < 0) secs = seconds(0);
    sys_seconds st(secs);
    // Splits the time into whole days and the rest: 90061 seconds are one day and 3661 seconds,
    // giving 1970-01-02T01:01:01Z.
    auto day = floor<days>(st);
    year_month_day ymd(day);
    hh_mm_ss hms(st - day);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hms.hours().count(),
                       hms.minutes().count(), hms.seconds().count());
}

std::string format_log_line(std::chrono::system_clock::time_point t, std::string_view program, log::Level level,
                            std::string_view target, std::string_view message) {
    return fmt::format("[{}] [{}] [{}] {} - {}\n", format_log_time(t), program, log::level_name(level), target,
                       message);
}

FileLogger::FileLogger(std::shared_ptr<SharedLogFile> file, std::string program, log::Level max_level)
    : max_level_(max_level), file_(std::move(file)), program_(std::move(program)) {}

bool FileLogger::enabled(log::Level level, std::string_view target) const {
    // Targets with the message bus prefix need Warn or worse, whatever max_level_ says.
    log::Level threshold = target.starts_with(kMessageBusTargetPrefix) ? log::Level::Warn : max_level_;
    return at_least_as_severe(level, threshold);
}

void FileLogger::log(log::Level level, std::string_view target, std::string_view message) {
    if (!enabled(level, target)) return;
    // Formatted before the lock, so the mutex covers just the write. Threads may therefore write
    // lines in a slightly different order than their time stamps.
    std::string line = format_log_line(std::chrono::system_clock::now(), program_, level, target, message);
    std::lock_guard lock(file_->mutex);
    // A failed write drops the rest of the line without a report.
    (void)write_all_fd(file_->fd, std::as_bytes(std::span(line)));
}

void FileLogger::flush() {
    // Lines go straight to the descriptor with no buffer of ours, so there is only a write in
    // progress to wait for. Nothing is synced to disk.
    std::lock_guard lock(file_->mutex);
}

Result<FileLogger> open_log_file(std::string_view program, const fs::path& folder) {
    auto fd = open_for_append(folder, program);
    if (!fd) return std::unexpected(fd.error());
    auto file = std::make_shared<SharedLogFile>(*fd);
    {
        std::lock_guard lock(registry_mutex);
        // Later files keep working but are not registered, so move_log_to_session_dir does not
        // move them.
        if (!registry) registry = LogRegistry{file, std::string(program)};
    }
    return FileLogger(std::move(file), std::string(program), log::Level::Info);
}

VoidResult init_logger(std::string_view program, const std::optional<fs::path>& folder) {
    fs::path dir = folder ? *folder : work_dir() / "logs";
    auto logger = open_log_file(program, dir);
    if (!logger) return std::unexpected(logger.error());
    if (auto set = log::set_logger(std::make_shared<FileLogger>(std::move(*logger))); !set)
        return std::unexpected(
            BaseError::config(fmt::format("Logger konnte nicht gesetzt werden: {}", set.error().message())));
    log::set_max_level(log::Level::Info);
    return {};
}

VoidResult move_log_to_session_dir(const fs::path& folder) {
    auto reg = registered();
    // Without a registered file there is nothing to move, and that counts as success.
    if (!reg) return {};
    // The new file is opened before the old one is closed; if this fails, logging goes on at the
    // old place.
    auto fd = open_for_append(folder, reg->program);
    if (!fd) return std::unexpected(fd.error());
    std::lock_guard lock(reg->file->mutex);
    ::close(reg->file->fd);
    // Swapped under the mutex that log() holds while writing, so no line goes to a closed
    // descriptor.
    reg->file->fd = *fd;
    return {};
}

void log_toolkit_message(ToolkitMessageLevel level, std::string_view category, std::string_view text) {
    const log::Level mapped = level == ToolkitMessageLevel::Debug     ? log::Level::Debug
                              : level == ToolkitMessageLevel::Info    ? log::Level::Info
                              : level == ToolkitMessageLevel::Warning ? log::Level::Warn
                                                                      : log::Level::Error;
    // Messages without a category of their own, empty or "default", are filed under "qt".
    const std::string_view target = category.empty() || category == "default" ? std::string_view("qt") : category;
    if (log::enabled(mapped, target)) log::write(mapped, target, text);
}

}  // namespace tovu
