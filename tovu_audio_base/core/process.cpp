#include "tovu/core/process.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "tovu/core/desktop.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/process.hpp"
#include "tovu/core/text.hpp"

extern char** environ;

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

bool is_own_user_process(std::int32_t pid) {
    if (pid <= 0) return false;
    struct stat st {};
    return ::stat(fmt::format("/proc/{}", pid).c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

bool is_program_alive(std::int32_t pid, std::string_view program) {
    constexpr std::size_t kernel_name_max = 15;
    return alive_with_name(pid, [&](const std::string& name) { return name == program.substr(0, kernel_name_max); });
}

namespace {

// This process's environment with `extras` in place of the entries of their names.
std::vector<std::string> environment_with(const std::vector<std::string>& extras) {
    auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> out;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const bool replaced =
            std::ranges::any_of(extras, [&](const std::string& x) { return name_of(x) == name_of(entry); });
        if (!replaced) out.emplace_back(entry);
    }
    out.insert(out.end(), extras.begin(), extras.end());
    return out;
}

}  // namespace

Result<pid_t> spawn_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const SpawnExtras& extras) {
    auto invalid = [] {
        return std::unexpected(BaseError::io(std::errc::invalid_argument, system_error_text(EINVAL)));
    };
    std::vector<std::string> words{program.native()};
    words.insert(words.end(), args.begin(), args.end());
    for (const auto& w : words)
        if (w.find('\0') != std::string::npos) return invalid();
    for (const auto& e : extras.environment)
        if (e.find('\0') != std::string::npos || e.find('=') == std::string::npos || e.starts_with('='))
            return invalid();
    const bool keeps = extras.keep_fd >= 0;
    if (keeps && extras.keep_fd_as < 3) return invalid();
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text;
    std::vector<char*> env;
    if (!extras.environment.empty()) {
        env_text = environment_with(extras.environment);
        for (auto& t : env_text) env.push_back(t.data());
        env.push_back(nullptr);
    }
    char** const envp = env.empty() ? environ : env.data();

    // A bare name is looked up through the search path; a path is taken as it is.
    const bool bare = !program.has_parent_path();
    // The child starts with no signal blocked and with the default handling
    // of the signals it is ended by, whatever this process's threads do.
    posix_spawnattr_t attr;
    ::posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaddset(&defaults, sig);
    ::posix_spawnattr_setsigdefault(&attr, &defaults);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Descriptors other threads opened without close-on-exec stay out; the
    // kept one is put in its place first (a dup2 onto its own number clears
    // its close-on-exec flag there).
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (keeps) {
        ::posix_spawn_file_actions_adddup2(&actions, extras.keep_fd, extras.keep_fd_as);
        for (int fd = 3; fd < extras.keep_fd_as; ++fd) ::posix_spawn_file_actions_addclose(&actions, fd);
        ::posix_spawn_file_actions_addclosefrom_np(&actions, extras.keep_fd_as + 1);
    } else {
        ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    }
    pid_t pid = -1;
    const int rc = bare ? ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp)
                        : ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return std::unexpected(BaseError::io(std::error_code(rc, std::generic_category()), system_error_text(rc)));
    return pid;
}

namespace {

// The process groups of tied children not reaped yet: the program's normal
// end kills them, so that nothing a child started outlives the program.
struct LiveGroups {
    std::mutex mutex;
    std::vector<pid_t> pids;
};
LiveGroups& live_groups() {
    static LiveGroups* groups = new LiveGroups();  // never destroyed: exit handlers use it
    return *groups;
}

void kill_live_groups() {
    LiveGroups& groups = live_groups();
    std::lock_guard lock(groups.mutex);
    for (const pid_t pid : groups.pids) ::kill(-pid, SIGKILL);
}

void register_group(pid_t pid) {
    static std::once_flag at_exit;
    std::call_once(at_exit, [] { std::atexit(kill_live_groups); });
    LiveGroups& groups = live_groups();
    std::lock_guard lock(groups.mutex);
    groups.pids.push_back(pid);
}

void unregister_group(pid_t pid) {
    LiveGroups& groups = live_groups();
    std::lock_guard lock(groups.mutex);
    std::erase(groups.pids, pid);
}

// The file a bare program name stands for on the search path; the name
// itself when it has a folder part.
std::optional<std::string> resolve_program(const std::filesystem::path& program) {
    if (program.has_parent_path()) return program.native();
    const char* env = std::getenv("PATH");
    const std::string_view search = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t start = 0; start <= search.size();) {
        const std::size_t end = std::min(search.find(':', start), search.size());
        const std::string folder(search.substr(start, end - start));
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program.native();
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::expected<pid_t, int> spawn_tied_child(const std::filesystem::path& program, const std::vector<std::string>& args,
                                           const TiedChildIo& io) {
    std::vector<std::string> words{program.native()};
    words.insert(words.end(), args.begin(), args.end());
    for (const auto& w : words)
        if (w.find('\0') != std::string::npos) return std::unexpected(EINVAL);
    const auto file = resolve_program(program);
    if (!file) return std::unexpected(ENOENT);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The child reports a failed exec through this pipe; a successful exec
    // closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return std::unexpected(errno);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        return std::unexpected(err);
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        auto fail = [&](int err) {
            [[maybe_unused]] const ssize_t n = ::write(report[1], &err, sizeof err);
            ::_exit(127);
        };
        // A group of its own: what it starts can be ended with it.
        if (::setpgid(0, 0) != 0) fail(errno);
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail(errno);
        // The starting thread may have ended before the death signal was set.
        if (::getppid() != parent) ::_exit(127);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int wanted[3] = {io.input, io.output, io.error};
        // Descriptors are first moved above the three standard slots, so that
        // one of them sitting on another's target is never overwritten.
        int moved[3];
        for (int i = 0; i < 3; ++i) {
            if (wanted[i] >= 0) {
                moved[i] = ::fcntl(wanted[i], F_DUPFD, 10);
            } else {
                const int null = ::open("/dev/null", i == 0 ? O_RDONLY : O_WRONLY);
                moved[i] = null < 0 ? -1 : ::fcntl(null, F_DUPFD, 10);
            }
            if (moved[i] < 0) fail(errno);
        }
        for (int i = 0; i < 3; ++i)
            if (::dup2(moved[i], i) < 0) fail(errno);
        // Everything else goes, except the report pipe (close-on-exec).
        ::close_range(3, static_cast<unsigned>(report[1]) - 1, 0);
        ::close_range(static_cast<unsigned>(report[1]) + 1, ~0U, 0);
        ::execve(file->c_str(), argv.data(), environ);
        fail(errno);
    }
    // Also here: a kill of the group right after the start finds it.
    (void)::setpgid(pid, pid);
    register_group(pid);
    ::close(report[1]);
    int err = 0;
    ssize_t got;
    while ((got = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof err)) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        unregister_group(pid);
        return std::unexpected(err);
    }
    return pid;
}

void kill_child_group(pid_t pid) {
    if (pid > 0) ::kill(-pid, SIGKILL);
}

std::optional<int> reap_child_group(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    kill_child_group(pid);
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    unregister_group(pid);
    if (reaped != pid) return std::nullopt;
    return status;
}

std::optional<int> wait_for_status(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno == EINTR) continue;
        return std::nullopt;
    }
    return status;
}

std::string exit_status_text(int wait_status) {
    if (WIFSIGNALED(wait_status)) return fmt::format("Signal {}", WTERMSIG(wait_status));
    return fmt::format("Code {}", WEXITSTATUS(wait_status));
}

std::optional<int> wait_for_exit(pid_t pid) {
    const auto status = wait_for_status(pid);
    if (status && WIFEXITED(*status)) return WEXITSTATUS(*status);
    return std::nullopt;
}

void reap_if_exited(std::int32_t pid) {
    if (pid <= 0) return;
    int status = 0;
    (void)::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
}

void reap_in_background(pid_t pid) {
    if (pid <= 0) return;
    std::thread([pid] { (void)wait_for_exit(pid); }).detach();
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
