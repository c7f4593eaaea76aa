// The capture program run by a test as a process of its own: the test's
// temporary HOME (its settings, session folder and instance lock), the
// offscreen Qt platform, no session bus and a runtime folder of its own; the
// rest of the environment (the test's ALSA configuration, TOVU_SHM_NAME) is
// inherited. Its standard error goes to <home>/stderr.txt.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support/test_env.hpp"

extern char** environ;

namespace tovu::test {

// The capture program built beside this test program.
inline std::filesystem::path capture_program_beside_test() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tovu_verazed";
}

class CaptureProcess {
public:
    CaptureProcess(const std::vector<std::string>& args, const std::filesystem::path& home,
                   const std::filesystem::path& program = capture_program_beside_test())
        : stderr_path_(home / "stderr.txt") {
        std::vector<std::string> argv_s{program.string()};
        argv_s.insert(argv_s.end(), args.begin(), args.end());

        std::vector<std::string> env_s;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string key = entry.substr(0, entry.find('='));
            if (key == "HOME" || key == "QT_QPA_PLATFORM" || key == "XDG_SESSION_TYPE" || key == "WAYLAND_DISPLAY" ||
                key == "DISPLAY" || key == "DBUS_SESSION_BUS_ADDRESS" || key == "XDG_RUNTIME_DIR")
                continue;
            env_s.push_back(entry);
        }
        std::filesystem::create_directories(home / "run");
        std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
        env_s.push_back("HOME=" + home.string());
        env_s.push_back("QT_QPA_PLATFORM=offscreen");
        env_s.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home / "no-bus").string());
        env_s.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());

        std::vector<char*> argv, envp;
        for (auto& s : argv_s) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (auto& s : env_s) envp.push_back(s.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) pid_ = -1;
    }
    // A program still running is killed.
    ~CaptureProcess() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            (void)wait_exit(std::chrono::seconds(10));
        }
    }
    CaptureProcess(const CaptureProcess&) = delete;
    CaptureProcess& operator=(const CaptureProcess&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int sig) const { ::kill(pid_, sig); }
    // The exit status (or 128 + signal), none when it did not end in time.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout) {
        if (status_ || pid_ <= 0) return status_;
        const auto end = std::chrono::steady_clock::now() + timeout;
        do {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                return status_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
        return std::nullopt;
    }
    std::string stderr_text() const { return read_file(stderr_path_); }

private:
    std::filesystem::path stderr_path_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Ends a capture process the code under test started (a child of the test
// process): SIGTERM, up to `grace` to exit, then SIGKILL; reaped.
inline void end_process(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(5)) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        if (::kill(pid, 0) != 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace tovu::test
