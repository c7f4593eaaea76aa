// write_file_atomic: the target is replaced in one step, and a failure at any
// step leaves the old target and no temporary file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "test_support/test_env.hpp"
#include "tovu/core/files.hpp"

namespace fs = std::filesystem;

using namespace tovu;
using tovu::test::ImmutableFolder;
using tovu::test::read_file;
using tovu::test::TempDir;
using tovu::test::write_file;

namespace {

std::vector<std::string> names_in(const fs::path& dir) {
    return test::entry_names(dir);
}

}  // namespace

TEST(WriteFileAtomic, ReplacesTheTargetThroughATemporaryFileOfItsOwn) {
    TempDir dir;
    const fs::path target = dir.path() / "main_config.json";
    ASSERT_TRUE(write_file_atomic(target, std::string_view("alt")));
    EXPECT_EQ(read_file(target), "alt");
    // A file (or a link) under the old fixed temporary name is left alone.
    write_file(dir.path() / "main_config.json.tmp", std::string(10000, 'x'));
    fs::create_symlink(dir.path() / "fehlt" / "x", dir.path() / "b.json.tmp");
    ASSERT_TRUE(write_file_atomic(target, std::string_view("neu – Größe")));
    EXPECT_EQ(read_file(target), "neu – Größe");
    EXPECT_EQ(read_file(dir.path() / "main_config.json.tmp"), std::string(10000, 'x'));
    ASSERT_TRUE(write_file_atomic(dir.path() / "b.json", std::string_view("y")));
    EXPECT_EQ(read_file(dir.path() / "b.json"), "y");
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"b.json", "b.json.tmp", "main_config.json", "main_config.json.tmp"}));
    // Empty content is a valid file.
    ASSERT_TRUE(write_file_atomic(target, std::string_view()));
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST(WriteFileAtomic, TargetWithoutFileNameIsRejectedBeforeWriting) {
    TempDir dir;
    fs::create_directories(dir.path() / "sub");
    for (const fs::path& target : {fs::path("/"), dir.path() / "sub" / "..", dir.path() / "sub" / ".", fs::path()}) {
        auto r = write_file_atomic(target, std::string_view("x"));
        ASSERT_FALSE(r) << target;
        EXPECT_EQ(r.error().message(), "Pfad ohne Dateinamen: " + target.string());
        EXPECT_EQ(r.error().code(), std::errc::invalid_argument);
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"sub"});
    EXPECT_TRUE(fs::is_empty(dir.path() / "sub"));
}

TEST(WriteFileAtomic, FolderWhereNothingCanBeCreated) {
    // The tests run as root, which ignores permission bits. An immutable
    // folder refuses new names even to root, and the file already in it keeps
    // its content.
    TempDir dir;
    const fs::path folder = dir.path() / "fest";
    const fs::path target = folder / "verazed_config.json";
    write_file(target, "alter Inhalt");
    VoidResult r;
    {
        const ImmutableFolder frozen(folder);
        if (!frozen.ok()) GTEST_SKIP() << "file system does not support the immutable flag here";
        r = write_file_atomic(target, std::string_view("neuer Inhalt"));
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), std::errc::operation_not_permitted);
    EXPECT_EQ(read_file(target), "alter Inhalt");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"verazed_config.json"});
}

TEST(WriteFileAtomic, FailuresOfOpenAndRenameLeaveNoTemporaryFile) {
    TempDir dir;
    // The folder part is a plain file: opening the temporary file fails.
    write_file(dir.path() / "datei", "x");
    auto r = write_file_atomic(dir.path() / "datei" / "a.json", std::string_view("y"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code(), std::errc::not_a_directory);
    EXPECT_EQ(read_file(dir.path() / "datei"), "x");

    // The target is a non-empty folder: the rename fails after the data was
    // written, and the temporary file is removed again.
    write_file(dir.path() / "ordner.json" / "inhalt", "z");
    r = write_file_atomic(dir.path() / "ordner.json", std::string_view("y"));
    ASSERT_FALSE(r);
    EXPECT_EQ(read_file(dir.path() / "ordner.json" / "inhalt"), "z");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"datei", "ordner.json"}));
}

TEST(WriteFileAtomic, WriteFailureKeepsTheOldTarget) {
    // The file size limit makes write() fail part way (EFBIG). It runs in a
    // child process so that neither the limit nor SIGXFSZ touches the test.
    TempDir dir;
    const fs::path target = dir.path() / "main_to_all.json";
    write_file(target, "alt");
    const std::string big(256 * 1024, 'n');

    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {
            4096, 4096
        };
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(10);
        auto r = write_file_atomic(target, big);
        if (r) ::_exit(11);
        if (r.error().code() != std::errc::file_too_large) ::_exit(12);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(target), "alt");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"main_to_all.json"});

    // Without the limit the same content goes through.
    ASSERT_TRUE(write_file_atomic(target, big));
    EXPECT_EQ(read_file(target), big);
}

TEST(WriteFileAtomic, TargetWithoutFolderPartIsWrittenInTheCurrentFolder) {
    TempDir dir;
    const fs::path old_cwd = fs::current_path();
    fs::current_path(dir.path());
    auto r = write_file_atomic("titel.json", std::string_view("[]"));
    fs::current_path(old_cwd);
    ASSERT_TRUE(r);
    EXPECT_EQ(read_file(dir.path() / "titel.json"), "[]");
}

// Two saves of one file at the same time (the window's thread and a device
// thread, or two programs): whichever rename comes last wins, whole. A
// reader never sees a mixture, and no temporary file stays behind.
TEST(WriteFileAtomic, OverlappingWritesOfOneFileNeverMix) {
    TempDir dir;
    const fs::path target = dir.path() / "verazed_config.json";
    constexpr int kWriters = 4;
    constexpr int kRounds = 150;
    std::vector<std::string> contents;
    for (int w = 0; w < kWriters; ++w) contents.push_back(std::string(96 * 1024 + w * 4099, char('a' + w)));
    ASSERT_TRUE(write_file_atomic(target, contents[0]));

    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::atomic<int> torn{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kRounds; ++i)
                if (!write_file_atomic(target, contents[std::size_t(w)])) ++failures;
        });
    }
    std::thread reader([&] {
        while (!done) {
            const std::string seen = read_file(target);
            if (std::find(contents.begin(), contents.end(), seen) == contents.end()) ++torn;
        }
    });
    for (auto& t : writers) t.join();
    done = true;
    reader.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(torn.load(), 0) << "a reader saw a mixed or partial file";
    EXPECT_NE(std::find(contents.begin(), contents.end(), read_file(target)), contents.end());
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"verazed_config.json"});
}

// Positioned reads and writes go on after a short transfer. A proc file hands
// out at most about a page per read, which shows the short reads; a regular
// file shows the end-of-file and error rules.
TEST(PositionedIo, ShortReadsAreContinuedAndOnlyTheFileEndStopsEarly) {
    const int proc = ::open("/proc/self/smaps", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(proc, 0);
    std::vector<char> buf(64 * 1024);
    const ssize_t single = ::pread(proc, buf.data(), buf.size(), 0);
    ASSERT_GT(single, 0);
    ASSERT_LT(static_cast<std::size_t>(single), buf.size()) << "no short read to continue";
    EXPECT_GT(tovu::pread_full(proc, buf.data(), buf.size(), 0), single);
    ::close(proc);

    tovu::test::TempDir dir;
    const auto path = dir.path() / "data";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string text = "0123456789";
    ASSERT_TRUE(tovu::write_all_at_fd(fd, std::as_bytes(std::span(text)), 4));
    EXPECT_EQ(tovu::test::read_file(path), std::string(4, '\0') + text);
    char out[8] = {};
    EXPECT_EQ(tovu::pread_full(fd, out, sizeof out, 2), 8);
    EXPECT_EQ(std::string(out + 2, 6), "012345");
    EXPECT_EQ(tovu::pread_full(fd, out, sizeof out, 10), 4) << "fewer bytes only where the file ends";
    EXPECT_EQ(tovu::pread_full(fd, out, sizeof out, 100), 0);
    ::close(fd);
    errno = 0;
    EXPECT_EQ(tovu::pread_full(fd, out, sizeof out, 0), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(tovu::write_all_at_fd(fd, std::as_bytes(std::span(text)), 0));
}

TEST(WriteFilesAtomic, LandsEveryFileItCanAndReportsTheOthers) {
    TempDir dir;
    write_file(dir.path() / "a.json", "alt");
    fs::create_directories(dir.path() / "b");
    const std::vector<FileWrite> batch{
        {dir.path() / "a.json", "neu"},
        {dir.path() / "fehlt" / "c.json", "x"},  // folder missing
        {dir.path() / "b" / "d.json", "d"},
        {dir.path() / "b", "kein Ordner"},  // a folder stands there
    };
    const std::vector<VoidResult> results = write_files_atomic(batch);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0]);
    EXPECT_FALSE(results[1]);
    EXPECT_TRUE(results[2]);
    EXPECT_FALSE(results[3]);
    EXPECT_EQ(read_file(dir.path() / "a.json"), "neu");
    EXPECT_EQ(read_file(dir.path() / "b" / "d.json"), "d");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.json", "b"}));
    EXPECT_EQ(names_in(dir.path() / "b"), std::vector<std::string>{"d.json"});
}

TEST(WriteFilesAtomic, LeftoversOfInterruptedWritesAreRemovedAndNothingElse) {
    TempDir dir;
    const std::string leftover = "00000000000000000007.json.0123456789abcdef.tmp";
    write_file(dir.path() / leftover, "{");
    write_file(dir.path() / "tracklist.json.fedcba9876543210.tmp", "");
    // Not of an atomic write: kept.
    write_file(dir.path() / "main_config.json.tmp", "x");
    write_file(dir.path() / "notiz.0123456789ABCDEF.tmp", "x");
    write_file(dir.path() / ".0123456789abcdef.tmp", "x");
    fs::create_directories(dir.path() / "ordner.0123456789abcdef.tmp");
    auto removed = remove_interrupted_writes(dir.path());
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{leftover, "tracklist.json.fedcba9876543210.tmp"}));
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{".0123456789abcdef.tmp", "main_config.json.tmp", "notiz.0123456789ABCDEF.tmp",
                                        "ordner.0123456789abcdef.tmp"}));
    EXPECT_TRUE(remove_interrupted_writes(dir.path() / "fehlt").empty());
    // Only the leftovers of one file.
    write_file(dir.path() / "session.json.0123456789abcdef.tmp", "");
    write_file(dir.path() / "verazed_config.json.0123456789abcdef.tmp", "");
    EXPECT_EQ(remove_interrupted_writes(dir.path(), "session.json"),
              std::vector<std::string>{"session.json.0123456789abcdef.tmp"});
    EXPECT_TRUE(fs::exists(dir.path() / "verazed_config.json.0123456789abcdef.tmp"));
}

TEST(WriteFilesAtomic, SetAsideNeverOverwrites) {
    TempDir dir;
    const fs::path path = dir.path() / "tracklist.json";
    for (const char* text : {"eins", "zwei", "drei"}) {
        write_file(path, text);
        ASSERT_TRUE(set_aside_file(path));
    }
    EXPECT_EQ(read_file(dir.path() / "tracklist.json.broken"), "eins");
    EXPECT_EQ(read_file(dir.path() / "tracklist.json.broken.2"), "zwei");
    EXPECT_EQ(read_file(dir.path() / "tracklist.json.broken.3"), "drei");
    EXPECT_FALSE(set_aside_file(path));  // nothing there
}
