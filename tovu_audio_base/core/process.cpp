#include "tovu/core/process.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "tovu/core/desktop.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/process.hpp"
#include "tovu/core/text.hpp"

namespace tovu {

std::optional<std::string> read_process_name(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    auto text = read_file_utf8(fmt::format("/proc/{}/comm", pid));
    if (!text) return std::nullopt;
    std::string_view name = trim_unicode_space(*text);
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

bool process_exists(std::int32_t pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

namespace {

// True when the process exists and its name cannot be read or fits.
template <class Fits>
bool alive_with_name(std::int32_t pid, Fits fits) {
    if (!process_exists(pid)) return false;
    auto name = read_process_name(pid);
    return !name || fits(*name);
}

}  // namespace

bool is_suite_program_alive(std::int32_t pid) {
    return alive_with_name(pid, [](const std::string& name) { return name.starts_with(kProductWord); });
}

bool is_program_alive(std::int32_t pid, std::string_view program) {
    constexpr std::size_t kernel_name_max = 15;
    return alive_with_name(pid, [&](const std::string& name) { return name == program.substr(0, kernel_name_max); });
}

SigpipeBlock::SigpipeBlock() {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_only, &old_);
}

SigpipeBlock::~SigpipeBlock() {
    if (!sigismember(&old_, SIGPIPE)) {
        sigset_t pipe_only;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        const timespec zero{0, 0};
        while (::sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace tovu
