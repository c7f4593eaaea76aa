// The single-instance lock: who counts as holding it, what a taker writes,
// and that a linked lock file is not followed.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "instance/instance_lock.hpp"
#include "test_support/test_env.hpp"

namespace tovu::editor {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// A child process that runs `program` with `args`; with `lock_file` it
// takes an flock on that file and writes its PID into it first, so the
// program holds the lock as long as it runs. Killed and reaped at the end.
class Process {
public:
    Process(const fs::path& program, std::vector<std::string> args, const fs::path& lock_file = {}) {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!lock_file.empty()) {
                const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT, 0666);
                CHILD_CHECK(fd >= 0 && ::flock(fd, LOCK_EX) == 0);
                const std::string pid = std::to_string(::getpid());
                CHILD_CHECK(::ftruncate(fd, 0) == 0 && ::write(fd, pid.data(), pid.size()) == ssize_t(pid.size()));
            }
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            std::_Exit(127);
        }
    }
    ~Process() { stop(); }
    pid_t pid() const { return pid_; }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

pid_t dead_pid() {
    const pid_t pid = ::fork();
    if (pid == 0) std::_Exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Waits until `lock_file` names `pid` (the child has taken its lock).
void wait_for_text(const fs::path& lock_file, const std::string& text) {
    while (!fs::exists(lock_file) || read_file(lock_file) != text) ::usleep(1000);
}

// What tovu_editor.lock can hold. Only a live process holding the flock
// keeps the lock; whatever the text names otherwise is stale.
TEST(InstanceLock, TableOfLockFileStates) {
    TempDir dir;
    const fs::path sleep_copy = dir.path() / "tovu_locktest";
    fs::copy_file("/bin/sleep", sleep_copy);
    const fs::path guarded = dir.path() / "tovu_editor";
    const fs::path lock_file = dir.path() / "tovu_editor.lock";
    const std::string own = std::to_string(::getpid());

    Process live_sleep("/bin/sleep", {"60"});
    Process suite_named_idle(sleep_copy, {"60"});

    struct Case {
        const char* what;
        std::function<std::string()> content;
    };
    const Case free_cases[] = {
        {"dead process", [] { return std::to_string(dead_pid()); }},
        {"own process", [&] { return own; }},
        {"live sleep", [&] { return std::to_string(live_sleep.pid()); }},
        {"live tovu_locktest not holding the lock", [&] { return std::to_string(suite_named_idle.pid()); }},
        {"garbage", [] { return std::string("kein PID\n"); }},
        {"negative", [] { return std::string("-1"); }},
        {"empty", [] { return std::string(); }},
    };
    for (const auto& c : free_cases) {
        SCOPED_TRACE(c.what);
        write_file(lock_file, c.content());
        InstanceLock lock = InstanceLock::acquire(guarded);
        ASSERT_EQ(lock.state(), InstanceLock::State::Held);
        EXPECT_EQ(read_file(lock_file), own);
        lock.release();
    }

    // A program of the suite that holds the lock (tovu_locktest, a copy of sleep).
    {
        Process holder(sleep_copy, {"60"}, lock_file);
        wait_for_text(lock_file, std::to_string(holder.pid()));
        InstanceLock lock = InstanceLock::acquire(guarded);
        EXPECT_EQ(lock.state(), InstanceLock::State::HeldByOther);
        EXPECT_EQ(lock.holder(), holder.pid());
        EXPECT_EQ(read_file(lock_file), std::to_string(holder.pid()));
        // Its death frees the lock at once; the file stays.
        holder.stop();
        lock = InstanceLock::acquire(guarded);
        EXPECT_EQ(lock.state(), InstanceLock::State::Held);
        lock.release();
        EXPECT_EQ(read_file(lock_file), own);
    }

    // A lock file that is a symbolic link is not followed.
    fs::remove(lock_file);
    const fs::path victim = dir.path() / "victim.txt";
    write_file(victim, "unverändert");
    fs::create_symlink(victim, lock_file);
    InstanceLock lock = InstanceLock::acquire(guarded);
    EXPECT_EQ(lock.state(), InstanceLock::State::Unavailable);
    ASSERT_TRUE(lock.error());
    EXPECT_EQ(read_file(victim), "unverändert");
    EXPECT_TRUE(fs::is_symlink(lock_file));

    // Not a regular file, or a folder that cannot hold it.
    fs::remove(lock_file);
    fs::create_directory(lock_file);
    EXPECT_EQ(InstanceLock::acquire(guarded).state(), InstanceLock::State::Unavailable);
    EXPECT_EQ(InstanceLock::acquire(dir.path() / "missing" / "tovu_editor").state(), InstanceLock::State::Unavailable);
}

// The lock is this user's alone: its file can be opened by nobody else, an
// older file that others could open is narrowed, and a flock held by a
// process that is no editor of this user (another user who opened the file
// while everybody could, a program of this user that is none of the
// suite's) is shut out by a new file.
TEST(InstanceLock, OnlyALiveEditorOfThisUserHoldsIt) {
    TempDir dir;
    const fs::path guarded = dir.path() / "tovu_editor";
    const fs::path lock_file = dir.path() / "tovu_editor.lock";
    const std::string own = std::to_string(::getpid());
    auto mode_of = [&] { return static_cast<unsigned>(fs::status(lock_file).permissions() & fs::perms::all); };
    {
        InstanceLock fresh = InstanceLock::acquire(guarded);
        ASSERT_EQ(fresh.state(), InstanceLock::State::Held);
        EXPECT_EQ(mode_of(), 0600u);
    }

    // A program of this user that is none of the suite's holds it.
    {
        Process sleeper("/bin/sleep", {"60"}, lock_file);
        wait_for_text(lock_file, std::to_string(sleeper.pid()));
        // It is sleep by now, no longer this test program.
        while (read_file("/proc/" + std::to_string(sleeper.pid()) + "/comm") != "sleep\n") ::usleep(1000);
        InstanceLock lock = InstanceLock::acquire(guarded);
        EXPECT_EQ(lock.state(), InstanceLock::State::Held);
        EXPECT_EQ(read_file(lock_file), own);
        // The sleeper holds the old file, which no longer has the name.
        EXPECT_EQ(InstanceLock::acquire(guarded).state(), InstanceLock::State::HeldByOther);
    }

    // Another user opened the file an earlier version left readable for
    // everybody, and holds it; the file names an editor that ended long ago.
    test::open_folders_to_others(dir.path(), dir.path());
    fs::remove(lock_file);
    write_file(lock_file, std::to_string(dead_pid()));
    fs::permissions(lock_file,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    test::ForeignLockHolder stranger(lock_file);
    if (!stranger.ok()) GTEST_SKIP() << stranger.why_not();
    InstanceLock lock = InstanceLock::acquire(guarded);
    ASSERT_EQ(lock.state(), InstanceLock::State::Held);
    EXPECT_EQ(read_file(lock_file), own);
    EXPECT_EQ(mode_of(), 0600u);
    EXPECT_EQ(fs::status(lock_file).type(), fs::file_type::regular);
    // Nobody else can open the file now.
    test::ForeignLockHolder late(lock_file);
    EXPECT_EQ(late.open_errno(), EACCES) << late.why_not();
}

// Two takers in one process: the second finds it held (by this process).
TEST(InstanceLock, HeldUntilReleased) {
    TempDir dir;
    InstanceLock first = InstanceLock::acquire(dir.path() / "tovu_editor");
    ASSERT_EQ(first.state(), InstanceLock::State::Held);
    InstanceLock second = InstanceLock::acquire(dir.path() / "tovu_editor");
    EXPECT_EQ(second.state(), InstanceLock::State::HeldByOther);
    EXPECT_EQ(second.holder(), ::getpid());
    first.release();
    EXPECT_EQ(InstanceLock::acquire(dir.path() / "tovu_editor").state(), InstanceLock::State::Held);
}

}  // namespace
}  // namespace tovu::editor
