#include "review/session_switch.hpp"

#include <spawn.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

extern char** environ;

namespace tovu::rec::review {

SwitchDecision decide_switch(const fs::path& current_raw, bool recording) {
    if (recording) return SwitchDecision::OpenNow;
    struct stat st{};
    if (::stat(current_raw.c_str(), &st) == 0) return st.st_size != 0 ? SwitchDecision::OpenNow : SwitchDecision::AskFirst;
    return errno == ENOENT ? SwitchDecision::AskFirst : SwitchDecision::OpenNow;
}

Result<fs::path> own_executable() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::unexpected(io_error(ec, "/proc/self/exe"));
    return exe;
}

Result<pid_t> spawn_instance(const fs::path& program, const fs::path& path) {
    std::string prog = program.native();
    std::string arg = path.native();
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) return std::unexpected(io_error_errno(rc, prog));
    return pid;
}

}  // namespace tovu::rec::review
