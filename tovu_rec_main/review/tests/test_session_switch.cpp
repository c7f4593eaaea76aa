#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "review/session_switch.hpp"
#include "test_support/test_env.hpp"

namespace fs = std::filesystem;

namespace {

using namespace tovu::rec::review;
using tovu::test::EnvOverride;
using tovu::test::read_file;
using tovu::test::TempDir;
using tovu::test::write_file;
using tovu::test::write_script;

TEST(SessionSwitch, AskOnlyWhenNothingWasRecordedAndNothingRuns) {
    TempDir dir;
    const fs::path raw = dir.path() / "session.raw";
    EXPECT_EQ(decide_switch(raw, false), SwitchDecision::AskFirst);  // missing
    EXPECT_EQ(decide_switch(raw, true), SwitchDecision::OpenNow);
    write_file(raw, "");
    EXPECT_EQ(decide_switch(raw, false), SwitchDecision::AskFirst);  // empty
    write_file(raw, "abcd");
    EXPECT_EQ(decide_switch(raw, false), SwitchDecision::OpenNow);
    write_file(dir.path() / "file", "x");  // not examinable for another reason
    EXPECT_EQ(decide_switch(dir.path() / "file" / "session.raw", false), SwitchDecision::OpenNow);
}

TEST(SessionSwitch, NewInstanceGetsExactlyThePathBytes) {
    TempDir dir;
    const fs::path stub = dir.path() / "stub";
    const fs::path out = dir.path() / "args";
    write_script(stub, "for a in \"$@\"; do printf '%s|' \"$a\"; done > '" + out.string() + "'");
    const fs::path odd = dir.path() / std::string("Sitz ung\xff");
    auto started = spawn_instance(stub, odd);
    ASSERT_TRUE(started) << started.error();
    int status = 0;
    ASSERT_EQ(::waitpid(started->pid, &status, 0), started->pid);
    EXPECT_EQ(read_file(out), odd.string() + "|");
    // The instance ended without announcing a window: the pipe ends empty.
    char byte = 0;
    EXPECT_EQ(::read(started->ready_fd, &byte, 1), 0);
    ::close(started->ready_fd);
    EXPECT_FALSE(spawn_instance(dir.path() / "missing", odd));
    auto self = own_executable();
    ASSERT_TRUE(self);
    EXPECT_TRUE(fs::is_regular_file(*self));
}

// The signal set of one line of /proc/<pid>/status ("SigBlk:", "SigIgn:").
std::uint64_t signal_line(pid_t pid, const std::string& key) {
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key)) return std::stoull(line.substr(key.size()), nullptr, 16);
    ADD_FAILURE() << "no " << key;
    return ~0ULL;
}

std::uint64_t bit(int sig) {
    return 1ULL << (sig - 1);
}

// The new instance starts as it does from a shell, whatever the thread that
// starts it blocks, what this process ignores and which descriptors it left
// open across exec: of ours it has only its end of the ready pipe, and one
// announcement variable.
TEST(SessionSwitch, NewInstanceInheritsNoSignalStateAndOnlyItsPipe) {
    EnvOverride stale(kReadyVariable, "5");
    struct sigaction ignore {
    }, old_hup{}, old_pipe{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &old_hup), 0);
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &old_pipe), 0);
    const int leaked = ::open("/dev/null", O_RDONLY);  // no close-on-exec
    ASSERT_GE(leaked, 0);
    tovu::Result<StartedInstance> started = std::unexpected(tovu::BaseError::io("not started"));
    std::thread([&] {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        sigaddset(&blocked, SIGUSR1);
        ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        started = spawn_instance("/bin/sleep", "30");  // its descriptors are what it was given
    }).join();
    ::close(leaked);
    ::sigaction(SIGHUP, &old_hup, nullptr);
    ::sigaction(SIGPIPE, &old_pipe, nullptr);
    ASSERT_TRUE(started) << started.error();
    const pid_t pid = started->pid;

    EXPECT_EQ(signal_line(pid, "SigBlk:"), 0u);
    EXPECT_EQ(signal_line(pid, "SigIgn:") & (bit(SIGHUP) | bit(SIGPIPE)), 0u);
    // While its loader and locale setup run, the child itself holds a file
    // open for a moment; an inherited descriptor stays for good.
    const std::set<std::string> expected{"0", "1", "2", "9"};
    const fs::path fd_dir = "/proc/" + std::to_string(pid) + "/fd";
    std::set<std::string> fds;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
        fds.clear();
        for (const auto& e : fs::directory_iterator(fd_dir)) fds.insert(e.path().filename().string());
        if (fds == expected) break;
    }
    std::string targets;
    for (const auto& fd : fds) {
        std::error_code ec;
        targets += fd + " -> " + fs::read_symlink(fd_dir / fd, ec).string() + "\n";
    }
    EXPECT_EQ(fds, expected) << targets;
    std::string env = read_file("/proc/" + std::to_string(pid) + "/environ");
    std::ranges::replace(env, '\0', '\n');
    EXPECT_NE(env.find(std::string("\n") + kReadyVariable + "=9\n"), std::string::npos) << env;
    EXPECT_EQ(env.find(std::string(kReadyVariable) + "=5"), std::string::npos) << env;
    // Its descriptor 9 is the pipe this process reads.
    const int child_end = ::open(("/proc/" + std::to_string(pid) + "/fd/9").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(child_end, 0);
    ASSERT_EQ(::write(child_end, "W", 1), 1);
    ::close(child_end);
    char byte = 0;
    EXPECT_EQ(::read(started->ready_fd, &byte, 1), 1);
    EXPECT_EQ(byte, 'W');

    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(::read(started->ready_fd, &byte, 1), 0);  // nobody else holds the write end
    ::close(started->ready_fd);
}

}  // namespace
