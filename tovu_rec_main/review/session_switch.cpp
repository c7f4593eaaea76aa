/*
 * Decides whether a switch needs a question first, starts the new program instance, and carries
 * that instance's start messages back over a pipe. spawn_instance runs in the old process;
 * take_ready_descriptor and the announce functions run in the new one. g_ready_fd links them: it
 * holds the write end until finish takes it, sends the last message and closes it.
 */
#include "review/session_switch.hpp"

#include "tovu/core/files.hpp"
#include "tovu/core/process.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::review {

SwitchDecision decide_switch(const fs::path& current_raw, bool recording) {
    if (recording) return SwitchDecision::OpenNow;
    struct stat st {};
    if (::stat(current_raw.c_str(), &st) == 0)
        return st.st_size != 0 ? SwitchDecision::OpenNow : SwitchDecision::AskFirst;
    return errno == ENOENT ? SwitchDecision::AskFirst : SwitchDecision::OpenNow;
}

Result<fs::path> own_executable() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::unexpected(io_error(ec, "/proc/self/exe"));
    return exe;
}

namespace {

// The descriptor number the child finds its end of the ready pipe under.
constexpr int kChildReadyFd = 9;

// -1 means nobody is listening: not started by an instance, or the last message has been sent.
// started_by_instance therefore turns false after finish.
std::atomic<int> g_ready_fd{-1};

}  // namespace

Result<StartedInstance> spawn_instance(const fs::path& program, const fs::path& path) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(io_error_errno(errno, program.native()));
    UniqueFd read_end(fds[0]);
    // Our copy closes on return. Were it left open, the reader would not see the pipe end when the
    // child dies.
    const UniqueFd write_end(fds[1]);
    // The instance starts as from a shell: of our descriptors only the write
    // end goes along, and no signal mask or handling of the calling thread.
    SpawnExtras extras;
    extras.environment = {std::string(kReadyVariable) + "=" + std::to_string(kChildReadyFd)};
    extras.keep_fd = write_end.get();
    extras.keep_fd_as = kChildReadyFd;
    auto pid = spawn_program(program, {path.native()}, extras);
    if (!pid) return std::unexpected(io_error(pid.error().code(), program.native()));
    return StartedInstance{*pid, read_end.release()};
}

void take_ready_descriptor() {
    const char* text = std::getenv(kReadyVariable);
    if (text == nullptr) return;
    const auto fd = parse_decimal<unsigned>(text);
    ::unsetenv(kReadyVariable);
    // Close-on-exec keeps later children from inheriting the descriptor and holding the pipe open.
    // fcntl also fails for a number that is not an open descriptor.
    if (!fd || *fd > 65535 || ::fcntl(static_cast<int>(*fd), F_SETFD, FD_CLOEXEC) != 0) return;
    g_ready_fd.store(static_cast<int>(*fd));
}

bool started_by_instance() {
    return g_ready_fd.load() >= 0;
}

namespace {

bool g_window_up = false;
bool g_opened = false;

void send(int fd, std::string_view bytes) {
    SigpipeBlock no_sigpipe;  // the starting instance may be gone
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The last announcement: the pipe ends after it.
void finish(std::string_view bytes) {
    // The exchange lets one call at most send a last message and close the descriptor.
    const int fd = g_ready_fd.exchange(-1);
    if (fd < 0) return;
    send(fd, bytes);
    ::close(fd);
}

}  // namespace

void announce_window_up() {
    if (g_window_up) return;
    g_window_up = true;
    // Opening may finish before the window is up; then "R" goes out alone, without "W".
    if (g_opened) {
        finish("R");
        return;
    }
    if (const int fd = g_ready_fd.load(); fd >= 0) send(fd, "W");
}

void announce_opened() {
    if (g_opened) return;
    g_opened = true;
    if (g_window_up) finish("R");
}

void announce_failure(std::string_view reason) {
    if (reason.size() > kMaxReasonBytes) {
        // Steps back to the start of a character. With 2047 ASCII bytes and then "ü", byte 2048 is
        // a continuation byte, so the cut falls at 2047 and drops the "ü" whole.
        std::size_t n = kMaxReasonBytes;
        // Not inside a UTF-8 sequence.
        while (n > 0 && (static_cast<unsigned char>(reason[n]) & 0xC0) == 0x80) --n;
        reason = reason.substr(0, n);
    }
    finish("F" + std::string(reason));
}

}  // namespace tovu::rec::review
