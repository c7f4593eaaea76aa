// Lock files beside guarded paths: who counts as holding one, what a taker
// writes, that links are not followed, and when a release deletes the file.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "instance/file_lock.hpp"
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

TEST(FileLock, LockPathIsTheWholeNameWithLockAppended) {
    EXPECT_EQ(lock_path_for("/a/song.wav"), fs::path("/a/song.wav.lock"));
    EXPECT_EQ(lock_path_for("/a/take"), fs::path("/a/take.lock"));
    EXPECT_EQ(lock_path_for("/a/"), fs::path("/a/.lock"));
}

// The table of what a lock file can hold. Only a live process holding the
// flock keeps the lock; whatever the text names otherwise is stale.
TEST(FileLock, TableOfLockFileStates) {
    TempDir dir;
    const fs::path sleep_copy = dir.path() / "tovu_locktest";
    fs::copy_file("/bin/sleep", sleep_copy);
    const fs::path guarded = dir.path() / "song.wav";
    const fs::path lock_file = lock_path_for(guarded);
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
        LockOutcome out = acquire_file_lock(guarded);
        ASSERT_EQ(out.kind, LockOutcome::Kind::Acquired);
        EXPECT_EQ(read_file(lock_file), own);
        release_file_lock(out.lock);
        EXPECT_FALSE(fs::exists(lock_file));
    }

    // A program of the suite that holds the lock.
    fs::remove(lock_file);
    {
        Process holder(sleep_copy, {"60"}, lock_file);
        wait_for_text(lock_file, std::to_string(holder.pid()));
        LockOutcome out = acquire_file_lock(guarded);
        EXPECT_EQ(out.kind, LockOutcome::Kind::AlreadyLocked);
        EXPECT_EQ(out.holder, holder.pid());
        EXPECT_EQ(read_file(lock_file), std::to_string(holder.pid()));
        // Its death frees the lock at once, file or not.
        holder.stop();
        out = acquire_file_lock(guarded);
        EXPECT_EQ(out.kind, LockOutcome::Kind::Acquired);
    }

    // A lock file that is a symbolic link is not followed.
    fs::remove(lock_file);
    const fs::path victim = dir.path() / "victim.txt";
    write_file(victim, "unverändert");
    fs::create_symlink(victim, lock_file);
    LockOutcome out = acquire_file_lock(guarded);
    EXPECT_EQ(out.kind, LockOutcome::Kind::Io);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(read_file(victim), "unverändert");
    EXPECT_TRUE(fs::is_symlink(lock_file));

    // A folder that cannot hold the file.
    out = acquire_file_lock(dir.path() / "missing" / "song.wav");
    EXPECT_EQ(out.kind, LockOutcome::Kind::Io);
}

// Taking a path twice in one process shares the lock: the first release
// (a cancelled job finishing late) leaves it with the second holder.
TEST(FileLock, SecondHolderInTheProcessKeepsTheLockAfterTheFirstReleases) {
    TempDir dir;
    const fs::path guarded = dir.path() / "take.wav";
    LockOutcome first = acquire_file_lock(guarded);
    LockOutcome second = acquire_file_lock(guarded);
    ASSERT_EQ(first.kind, LockOutcome::Kind::Acquired);
    ASSERT_EQ(second.kind, LockOutcome::Kind::Acquired);
    release_file_lock(first.lock);
    ASSERT_TRUE(fs::exists(lock_path_for(guarded)));

    const pid_t child = ::fork();
    if (child == 0) {
        LockOutcome other = acquire_file_lock(guarded);
        CHILD_CHECK(other.kind == LockOutcome::Kind::AlreadyLocked && other.holder == ::getppid());
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    release_file_lock(second.lock);
    EXPECT_FALSE(fs::exists(lock_path_for(guarded)));
}

// A release leaves a file that names another process in place.
TEST(FileLock, ReleaseKeepsAFileThatNamesAnotherProcess) {
    TempDir dir;
    const fs::path guarded = dir.path() / "take.wav";
    LockOutcome out = acquire_file_lock(guarded);
    ASSERT_EQ(out.kind, LockOutcome::Kind::Acquired);
    write_file(lock_path_for(guarded), "4242");
    release_file_lock(out.lock);
    EXPECT_EQ(read_file(lock_path_for(guarded)), "4242");
}

// Many processes racing for one lock, each taking and releasing it many
// times (the release deletes the file): never two holders at once.
TEST(FileLock, RacingTakersNeverHoldTogether) {
    TempDir dir;
    const fs::path guarded = dir.path() / "race.wav";
    const fs::path inside = dir.path() / "inside";
    std::vector<pid_t> children;
    for (int i = 0; i < 8; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int round = 0; round < 300; ++round) {
                LockOutcome out = acquire_file_lock(guarded);
                if (out.kind != LockOutcome::Kind::Acquired) continue;
                // Exclusive create fails when another holder is inside.
                const int fd = ::open(inside.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
                CHILD_CHECK(fd >= 0);
                ::close(fd);
                CHILD_CHECK(::unlink(inside.c_str()) == 0);
                release_file_lock(out.lock);
            }
            std::_Exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

}  // namespace
}  // namespace tovu::editor
