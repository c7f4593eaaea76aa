#include "review/session_switch.hpp"

#include "tovu/core/files.hpp"
#include "tovu/core/process.hpp"

#include <fcntl.h>
#include <spawn.h>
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

extern char** environ;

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

std::atomic<int> g_ready_fd{-1};

}  // namespace

Result<StartedInstance> spawn_instance(const fs::path& program, const fs::path& path) {
    std::string prog = program.native();
    std::string arg = path.native();
    char* argv[] = {prog.data(), arg.data(), nullptr};
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(io_error_errno(errno, prog));
    UniqueFd read_end(fds[0]);
    // Our copy of the write end lies above the child's number, so that the
    // child's copy is made by dup2 (which leaves it open across exec).
    UniqueFd write_end(::fcntl(fds[1], F_DUPFD_CLOEXEC, kChildReadyFd + 1));
    ::close(fds[1]);
    if (write_end.get() < 0) return std::unexpected(io_error_errno(errno, prog));

    const std::string prefix = std::string(kReadyVariable) + "=";
    std::vector<std::string> env_text;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (!std::string_view(*e).starts_with(prefix)) env_text.emplace_back(*e);
    env_text.push_back(prefix + std::to_string(kChildReadyFd));
    std::vector<char*> env;
    for (auto& t : env_text) env.push_back(t.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), kChildReadyFd);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return std::unexpected(io_error_errno(rc, prog));
    return StartedInstance{pid, read_end.release()};
}

void take_ready_descriptor() {
    const char* text = std::getenv(kReadyVariable);
    if (text == nullptr) return;
    const auto fd = parse_decimal<unsigned>(text);
    ::unsetenv(kReadyVariable);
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
    const int fd = g_ready_fd.exchange(-1);
    if (fd < 0) return;
    send(fd, bytes);
    ::close(fd);
}

}  // namespace

void announce_window_up() {
    if (g_window_up) return;
    g_window_up = true;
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
        std::size_t n = kMaxReasonBytes;
        // Not inside a UTF-8 sequence.
        while (n > 0 && (static_cast<unsigned char>(reason[n]) & 0xC0) == 0x80) --n;
        reason = reason.substr(0, n);
    }
    finish("F" + std::string(reason));
}

}  // namespace tovu::rec::review
