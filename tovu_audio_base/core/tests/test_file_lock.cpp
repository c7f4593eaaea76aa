// Lock files beside guarded files: who counts as holder (real processes),
// links never followed, and releasing only what this very lock still owns.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support/test_env.hpp"
#include "tovu/core/file_lock.hpp"

namespace fs = std::filesystem;

extern char** environ;

namespace tovu {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

pid_t spawn(const fs::path& program, std::vector<std::string> args) {
    std::vector<char*> argv;
    std::string prog = program.string();
    argv.push_back(prog.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

void end(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(FileLock, LockPathSitsBesideTheFile) {
    EXPECT_EQ(lock_path_for("/a/song.wav"), fs::path("/a/song.wav.lock"));
    EXPECT_EQ(lock_path_for("song"), fs::path("song.lock"));
    EXPECT_EQ(lock_path_for("/a/"), fs::path("/a/.lock"));
}

TEST(FileLock, HoldersAreLiveProgramsOfTheSuiteOnly) {
    TempDir dir;
    const pid_t dead = spawn("/bin/true", {});
    ::waitpid(dead, nullptr, 0);
    const pid_t sleeper = spawn("/bin/sleep", {"30"});
    fs::copy_file("/bin/sleep", dir.path() / "tovu_locktest");
    const pid_t suite = spawn(dir.path() / "tovu_locktest", {"30"});
    // Wait until the copy runs under its own name.
    for (int i = 0; i < 500 && read_file("/proc/" + std::to_string(suite) + "/comm") != "tovu_locktest\n"; ++i)
        ::usleep(2000);

    struct Case {
        const char* name;
        std::string content;
        std::optional<std::int32_t> holder;
    } cases[] = {
        {"dead", std::to_string(dead), std::nullopt},
        {"own", std::to_string(::getpid()), std::nullopt},
        {"other_program", std::to_string(sleeper), std::nullopt},
        {"suite_program", std::to_string(suite), suite},
        {"suite_program_padded", " +" + std::to_string(suite) + "\n", suite},
        {"garbage", "12ab", std::nullopt},
        {"negative", "-" + std::to_string(suite), std::nullopt},
        {"zero", "0", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.path() / (std::string(c.name) + ".wav");
        write_file(lock_path_for(file), c.content);
        EXPECT_EQ(is_file_locked(file), c.holder);
        auto outcome = acquire_file_lock(file);
        if (c.holder) {
            ASSERT_TRUE(std::holds_alternative<AlreadyLocked>(outcome));
            EXPECT_EQ(std::get<AlreadyLocked>(outcome).pid, *c.holder);
            EXPECT_EQ(read_file(lock_path_for(file)), c.content);
        } else {
            ASSERT_TRUE(std::holds_alternative<FileLock>(outcome));
            EXPECT_EQ(read_file(lock_path_for(file)), std::to_string(::getpid()));
        }
    }
    EXPECT_EQ(is_file_locked(dir.path() / "no_lock_file.wav"), std::nullopt);
    end(sleeper);
    end(suite);
}

TEST(FileLock, LinkedLockFilesAreNeverFollowed) {
    TempDir dir;
    const pid_t suite_copy = ::getpid();  // a live suite PID would be ignored anyway through the link
    const auto target = dir.path() / "elsewhere.txt";
    write_file(target, "keep " + std::to_string(suite_copy));
    const auto file = dir.path() / "take.wav";
    fs::create_symlink(target, lock_path_for(file));
    EXPECT_EQ(is_file_locked(file), std::nullopt);
    auto outcome = acquire_file_lock(file);
    ASSERT_TRUE(std::holds_alternative<BaseError>(outcome));
    EXPECT_EQ(std::get<BaseError>(outcome).code(), std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(read_file(target), "keep " + std::to_string(suite_copy));
}

TEST(FileLock, ReleaseDeletesOnlyWhatThisLockStillOwns) {
    TempDir dir;
    const auto file = dir.path() / "take.wav";
    const auto lock = lock_path_for(file);
    {
        // A load given up keeps its lock until it ends; the file is loaded
        // again meanwhile, and the late end must not take the new lock away.
        auto first = acquire_file_lock(file);
        auto second = acquire_file_lock(file);
        ASSERT_TRUE(std::holds_alternative<FileLock>(first));
        ASSERT_TRUE(std::holds_alternative<FileLock>(second));
        std::get<FileLock>(first).release();
        EXPECT_TRUE(fs::exists(lock));
        std::get<FileLock>(second).release();
        EXPECT_FALSE(fs::exists(lock));
    }
    {
        // The other order: a second lock taken while the file is open (a
        // reload that was cancelled) ends first and leaves the first one's.
        auto open_doc = acquire_file_lock(file);
        auto reload = acquire_file_lock(file);
        ASSERT_TRUE(std::holds_alternative<FileLock>(open_doc));
        ASSERT_TRUE(std::holds_alternative<FileLock>(reload));
        std::get<FileLock>(reload).release();
        EXPECT_TRUE(fs::exists(lock));
        std::get<FileLock>(open_doc).release();
        EXPECT_FALSE(fs::exists(lock));
    }
    {
        // A lock file that another process took over stays.
        auto mine = acquire_file_lock(file);
        ASSERT_TRUE(std::holds_alternative<FileLock>(mine));
        write_file(lock, "999999999");
    }
    EXPECT_EQ(read_file(lock), "999999999");
    {
        // Moving a lock moves the ownership; destruction releases.
        auto taken = acquire_file_lock(file);
        FileLock moved = std::move(std::get<FileLock>(taken));
        EXPECT_TRUE(fs::exists(lock));
    }
    EXPECT_FALSE(fs::exists(lock));
}

}  // namespace
}  // namespace tovu
