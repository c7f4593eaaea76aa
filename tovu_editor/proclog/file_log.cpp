/*
 * Builds one text entry and appends it to the log beside an audio file. The overload without a
 * time takes the current one and passes it to the other, which formats the entry, derives the
 * log's mode from the audio file, opens, writes and closes. A failure ends in a warning and the
 * call returns normally. No state is kept between calls.
 */
#include "proclog/file_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include <fmt/format.h>

#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"

namespace tovu::editor {

namespace fs = std::filesystem;

fs::path file_log_path(const fs::path& audio_path) {
    return audio_path.parent_path() / (audio_path.filename().string() + ".log");
}

std::string format_file_log_entry(std::chrono::system_clock::time_point when, std::string_view message,
                                  std::string_view detail) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    // localtime_r fills a tm of the caller's own, whereas localtime shares a static one between
    // threads.
    localtime_r(&tt, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::string entry = fmt::format("=== {} \u2013 {} ===\n", stamp, message);
    const std::string_view trimmed = trim_unicode_space(detail);
    // A detail of nothing but white space adds no line, so the heading is followed directly by the
    // empty line.
    if (!trimmed.empty()) {
        entry += trimmed;
        entry += '\n';
    }
    entry += '\n';
    return entry;
}

void append_file_log(const fs::path& audio_path, std::string_view message, std::string_view detail) {
    append_file_log(audio_path, message, detail, std::chrono::system_clock::now());
}

void append_file_log(const fs::path& audio_path, std::string_view message, std::string_view detail,
                     std::chrono::system_clock::time_point when) {
    const fs::path path = file_log_path(audio_path);
    const std::string entry = format_file_log_entry(when, message, detail);
    auto warn = [&](const BaseError& e) {
        log::warn("tovu_editor::file_log", "Verarbeitungs-Log {} nicht schreibbar: {}", path.string(), e.to_string());
    };
    // The log tells what was done to the audio file: whoever may not read
    // the file may not read its log either.
    struct stat audio {};
    // Anything other than a regular file counts as no audio file, and its mode is not taken over.
    const bool have_audio = ::stat(audio_path.c_str(), &audio) == 0 && S_ISREG(audio.st_mode);
    const mode_t mode = have_audio ? (audio.st_mode & 0666) : 0666;
    // With an audio file present a new log starts at 0600 and gets its final mode afterwards, so
    // it is at no moment more readable than the audio. O_APPEND puts each write at the current
    // end, even when several threads log at once.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, have_audio ? 0600 : mode);
    if (fd < 0) return warn(io_error_errno(errno));
    // A log made before (or by another mode) follows the file's mode; a
    // log someone else owns keeps its own.
    if (have_audio) (void)::fchmod(fd, mode);
    auto written = write_all_fd(fd, std::as_bytes(std::span(entry.data(), entry.size())));
    // Closed before the write result is looked at, so the descriptor is released on both paths.
    const int closed = ::close(fd);
    if (!written) return warn(written.error());
    if (closed != 0) warn(io_error_errno(errno));
}

}  // namespace tovu::editor
