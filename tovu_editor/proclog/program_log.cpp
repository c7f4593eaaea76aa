/*
 * Sends the records of the logging facade to a file and to standard error. install_editor_log
 * prepares the folder and the file's mode first, then opens the logger on the file and installs it
 * for the process; the order matters because the file must be private before the first record
 * lands in it.
 */
#include "proclog/program_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <span>
#include <string>

#include "tovu/core/file_logger.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/paths.hpp"

namespace tovu::editor {

namespace {

// Names the file in editor_log_path and is also given to open_log_file, so the file narrowed below
// and the one logged to stay the same.
constexpr std::string_view kProgram = "tovu_editor";

// Each record into the file and onto standard error.
class FileAndConsole final : public log::Logger {
public:
    explicit FileAndConsole(FileLogger file) : file_(std::move(file)) {}
    // The file logger's filter decides for the console as well.
    bool enabled(log::Level level, std::string_view target) const override { return file_.enabled(level, target); }
    void log(log::Level level, std::string_view target, std::string_view message) override {
        file_.log(level, target, message);
        const std::string line = format_log_line(std::chrono::system_clock::now(), kProgram, level, target, message);
        (void)write_all_fd(STDERR_FILENO, std::as_bytes(std::span(line)));
    }
    void flush() override { file_.flush(); }

private:
    FileLogger file_;
};

}  // namespace

std::filesystem::path editor_log_path() {
    return work_dir() / "logs" / (std::string(kProgram) + ".log");
}

VoidResult install_editor_log() {
    const auto path = editor_log_path();
    if (auto made = create_dir_all(path.parent_path()); !made) return made;
    // Made (or narrowed) for the user alone before the logger appends to it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::unexpected(io_error_errno(errno, path.string()));
    // The mode given to open applies only to a file it creates; this narrows one that already
    // exists.
    const int narrowed = ::fchmod(fd, 0600);
    // Saved at once, since close may overwrite errno before the error is built.
    const int err = errno;
    ::close(fd);
    if (narrowed != 0) return std::unexpected(io_error_errno(err, path.string()));
    auto file = open_log_file(kProgram, path.parent_path());
    if (!file) return std::unexpected(file.error());
    if (auto set = log::set_logger(std::make_shared<FileAndConsole>(std::move(*file))); !set) return set;
    return {};
}

}  // namespace tovu::editor
