/*
 * Judges by pid and process name whether a capture lives and may be signalled, and finds a running
 * one through the lock file in the work folder and its session folder through its open files.
 * Ending a process takes two calls, terminate_process and then wait_until_gone, as the first only
 * sends the signal.
 */
#include "capture/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/process.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::capture {

namespace {

constexpr std::string_view kHelpers = "tovu_rec_main::helpers";

bool name_is_suite(const std::string& name) {
    return name.size() >= kProductWord.size() && name.starts_with(kProductWord);
}

}  // namespace

// An existing process whose name cannot be read counts as alive, so a failed read does not declare
// a capture gone; a pid reused under a foreign name counts as gone.
bool verazed_is_alive(std::int32_t pid) {
    if (pid <= 0) return false;
    reap_if_exited(pid);
    if (!process_exists(pid)) return false;
    const auto name = read_process_name(pid);
    return !name || name_is_suite(*name);
}

// Stricter than verazed_is_alive: an unreadable name means no, so an unidentified process gets no
// signal.
bool may_signal(std::int32_t pid) {
    if (pid <= 0) return false;
    reap_if_exited(pid);
    if (!process_exists(pid)) return false;
    const auto name = read_process_name(pid);
    return name && name_is_suite(*name);
}

bool terminate_process(std::int32_t pid) {
    if (pid <= 0) return false;
    if (!may_signal(pid)) {
        log::warn(kHelpers, "SIGTERM an PID {} unterlassen: kein tovu-Prozess erkennbar", pid);
        return false;
    }
    log::info(kHelpers, "Sende SIGTERM an PID {}", pid);
    if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0) {
        log::error(kHelpers, "SIGTERM an PID {} fehlgeschlagen: errno={}", pid, errno);
        return false;
    }
    return true;
}

// Looks before testing the deadline, so a limit of 0 still checks once; with 25 ms it checks at
// about 0, 10, 20 and 30 ms, then gives up.
bool wait_until_gone(std::int32_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (!verazed_is_alive(pid)) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

fs::path program_path_beside_self(std::string_view program) {
    const auto self = current_exe_path();
    if (!self || !self->has_parent_path()) return fs::path(program);
    return self->parent_path() / program;
}

std::optional<std::int32_t> running_capture_pid() {
    const fs::path lock_path = work_dir() / "tovu_verazed.lock";
    const int fd = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // A shared lock that can be taken means no capture holds the file.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!held) {
        ::close(fd);
        return std::nullopt;
    }
    char buf[32] = {};
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    std::string_view text(buf, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    const auto pid = parse_decimal<std::uint32_t>(text);
    // The upper bound keeps the cast positive: 4294967295 fits the parsed type but would become
    // -1.
    if (!pid || *pid == 0 || *pid > 0x7fffffff || !verazed_is_alive(static_cast<std::int32_t>(*pid)))
        return std::nullopt;
    return static_cast<std::int32_t>(*pid);
}

std::optional<fs::path> capture_session_dir(std::int32_t pid) {
    if (pid <= 0 || !may_signal(pid)) return std::nullopt;
    std::error_code ec;
    const fs::path fds = fs::path("/proc") / std::to_string(pid) / "fd";
    for (fs::directory_iterator it(fds, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code link_ec;
        const fs::path target = fs::read_symlink(it->path(), link_ec);
        // Sockets and pipes have relative link texts such as "socket:[123]", and a deleted file's
        // ends in " (deleted)", so neither matches; an unreadable link is skipped without ending
        // the walk.
        if (!link_ec && target.is_absolute() && target.filename() == "session.raw") return target.parent_path();
    }
    return std::nullopt;
}

}  // namespace tovu::rec::capture
