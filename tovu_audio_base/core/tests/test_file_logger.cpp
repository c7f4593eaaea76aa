/*
 * Tests the log file from the formatting of one line up to switching folders under load. Tests
 * that open or install a logger do so inside in_child, which forks, runs the body and turns gtest
 * failures into the exit status the parent checks. The bodies write records, read the files back
 * with lines_of and strip the changing time stamp with without_time before comparing. Temporary
 * folders are made in the parent before the fork and outlive the child.
 */
#include "tovu/core/file_logger.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "test_support/test_env.hpp"

namespace fs = std::filesystem;

namespace tovu {
namespace {

using namespace std::chrono;
using test::read_file;
using test::TempDir;

// The logger and its file registry are installed once per process, so every
// test that touches them runs in a forked child; the child's gtest failures
// are printed there and turn into its exit status.
void in_child(const std::function<void()>& body) {
    // Output still buffered at the fork would exist in both processes and be printed twice.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A failed ASSERT in the body returns from the body only, so control still comes back here
        // and the failure reaches the exit status.
        body();
        // _exit does not flush stdio buffers, so the child's failure messages would be lost
        // without this. _exit also keeps the child from running the parent's exit handlers and
        // destructors.
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

std::vector<std::string> lines_of(const fs::path& p) {
    std::vector<std::string> out;
    std::istringstream in(read_file(p));
    // getline drops the line end and also yields a last line that has none, so a record cut off at
    // the end of the file still shows up.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The line without its time stamp, after checking the stamp's form.
std::string without_time(const std::string& line) {
    static const std::regex stamp(R"(^\[\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z\] )");
    EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    // The stamp takes 23 characters: 20 for the time as in "2024-02-29T12:00:00Z", two brackets
    // and a space. A shorter line comes back whole, since substr would throw on a start beyond its
    // end.
    return line.size() > 23 ? line.substr(23) : line;
}

TEST(LogLine, FormatsUtcTimeProgramLevelTargetAndMessage) {
    struct Case {
        std::int64_t secs;
        log::Level level;
        const char* expected;
    };
    // The times sit on calendar edges: the last second of 1999, a leap day, and the first of March
    // 2100, which would come out as 29 February if 2100 were taken for a leap year. A time before
    // the epoch, here -5, is shown as the epoch itself.
    const Case cases[] = {
        {946684799, log::Level::Info, "[1999-12-31T23:59:59Z] [tovu_rec_main] [INFO] a::b - Text äöü\n"},
        {1709208000, log::Level::Warn, "[2024-02-29T12:00:00Z] [tovu_rec_main] [WARN] a::b - Text äöü\n"},
        {4107542400, log::Level::Error, "[2100-03-01T00:00:00Z] [tovu_rec_main] [ERROR] a::b - Text äöü\n"},
        {-5, log::Level::Debug, "[1970-01-01T00:00:00Z] [tovu_rec_main] [DEBUG] a::b - Text äöü\n"},
        {1, log::Level::Trace, "[1970-01-01T00:00:01Z] [tovu_rec_main] [TRACE] a::b - Text äöü\n"},
    };
    for (const auto& c : cases) {
        system_clock::time_point t{seconds(c.secs)};
        EXPECT_EQ(format_log_line(t, "tovu_rec_main", c.level, "a::b", "Text äöü"), c.expected);
    }
    // Sub-second parts are cut, not rounded.
    EXPECT_EQ(format_log_time(system_clock::time_point{milliseconds(946684799999)}), "1999-12-31T23:59:59Z");
}

TEST(FileLogger, AppendsWhatPassesTheFilter) {
    TempDir dir;
    const fs::path folder = dir.path() / "a" / "b";
    in_child([&] {
        // The old line must still come first afterwards, which shows that opening appends and does
        // not truncate.
        test::write_file(folder / "tovu_test.log", "alte Zeile\n");
        auto logger = open_log_file("tovu_test", folder);
        ASSERT_TRUE(logger.has_value()) << logger.error().debug_string();
        EXPECT_EQ(logger->max_level(), log::Level::Info);
        logger->log(log::Level::Debug, "x", "debug");
        logger->log(log::Level::Trace, "x", "trace");
        logger->log(log::Level::Info, "x", "info");
        // Targets under qt.dbus need at least Warn, so this record is dropped although Info passes
        // for other targets such as "x".
        logger->log(log::Level::Info, "qt.dbus.integration", "bus info");
        logger->log(log::Level::Warn, "qt.dbus.integration", "bus warn");
        logger->log(log::Level::Error, "qt.dbus", "bus error");
        logger->log(log::Level::Warn, "x", "warn");
        auto lines = lines_of(folder / "tovu_test.log");
        // One old line and four of the seven records: debug, trace and the bus info are filtered
        // out.
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], "alte Zeile");
        EXPECT_EQ(without_time(lines[1]), "[tovu_test] [INFO] x - info");
        EXPECT_EQ(without_time(lines[2]), "[tovu_test] [WARN] qt.dbus.integration - bus warn");
        EXPECT_EQ(without_time(lines[3]), "[tovu_test] [ERROR] qt.dbus - bus error");
        EXPECT_EQ(without_time(lines[4]), "[tovu_test] [WARN] x - warn");
    });
}

TEST(FileLogger, OpenFailsWithIoWhenTheFolderCannotBeMade) {
    TempDir dir;
    test::write_file(dir.path() / "file", "x");
    in_child([&] {
        // The parent of "logs" is a regular file here, so creating the folder has to fail.
        auto logger = open_log_file("tovu_test", dir.path() / "file" / "logs");
        ASSERT_FALSE(logger.has_value());
        EXPECT_EQ(logger.error().kind(), BaseError::Kind::Io);
        // A failed open registers nothing: a later switch is a no-op.
        EXPECT_TRUE(move_log_to_session_dir(dir.path() / "s").has_value());
        EXPECT_FALSE(fs::exists(dir.path() / "s"));
    });
}

TEST(FileLogger, InstalledLoggerFollowsTheSessionFolder) {
    TempDir dir;
    const fs::path start = dir.path() / "start", session = dir.path() / "session", back = dir.path() / "back";
    in_child([&] {
        // Before any logger exists the switch does nothing and succeeds.
        ASSERT_TRUE(move_log_to_session_dir(session).has_value());
        EXPECT_FALSE(fs::exists(session));

        ASSERT_TRUE(init_logger("tovu_test", start).has_value());
        EXPECT_FALSE(log::enabled(log::Level::Debug, "t"));
        EXPECT_TRUE(log::enabled(log::Level::Info, "t"));
        EXPECT_FALSE(log::enabled(log::Level::Info, "qt.dbus.connection"));
        EXPECT_TRUE(log::enabled(log::Level::Warn, "qt.dbus.connection"));

        // A second init is refused with a Config error and leaves the first logger in place: the
        // records below still carry the name tovu_test.
        auto again = init_logger("tovu_other", dir.path() / "other");
        ASSERT_FALSE(again.has_value());
        EXPECT_EQ(again.error().kind(), BaseError::Kind::Config);
        EXPECT_TRUE(again.error().message().starts_with("Logger konnte nicht gesetzt werden: "))
            << again.error().message();

        log::info("t", "eins {}", 1);
        log::debug("t", "nie");
        ASSERT_TRUE(move_log_to_session_dir(session).has_value());
        log::warn("t", "zwei");
        // A folder that cannot be made leaves logging where it was.
        test::write_file(dir.path() / "blocker", "x");
        // The folder cannot be made below a regular file. "drei", logged after this failure, must
        // therefore land in the session folder beside "zwei".
        auto failed = move_log_to_session_dir(dir.path() / "blocker" / "sub");
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error().kind(), BaseError::Kind::Io);
        log::error("t", "drei");
        ASSERT_TRUE(move_log_to_session_dir(back).has_value());
        log::info("t", "vier");

        auto text = [](const fs::path& p) {
            std::vector<std::string> out;
            for (const auto& l : lines_of(p)) out.push_back(without_time(l));
            return out;
        };
        // Each file holds just the records logged while its folder was current; a switch neither
        // copies nor moves earlier lines.
        EXPECT_EQ(text(start / "tovu_test.log"), std::vector<std::string>{"[tovu_test] [INFO] t - eins 1"});
        EXPECT_EQ(text(session / "tovu_test.log"),
                  (std::vector<std::string>{"[tovu_test] [WARN] t - zwei", "[tovu_test] [ERROR] t - drei"}));
        EXPECT_EQ(text(back / "tovu_test.log"), std::vector<std::string>{"[tovu_test] [INFO] t - vier"});
    });
}

// The toolkit's messages reach the log file through the facade, so its
// message-bus warnings pass and its message-bus chatter below warn does not.
TEST(FileLogger, ToolkitMessagesTakeTheFiltersOfEveryRecord) {
    TempDir dir;
    in_child([&] {
        ASSERT_TRUE(init_logger("tovu_test", dir.path()).has_value());
        using L = ToolkitMessageLevel;
        log_toolkit_message(L::Info, "qt.dbus.integration", "bus info");
        log_toolkit_message(L::Warning, "qt.dbus.integration", "bus warn");
        log_toolkit_message(L::Debug, "qt.qpa.xcb", "debug");
        // The target "default" is logged as "qt", and so is the empty target of the next message.
        // Critical becomes ERROR.
        log_toolkit_message(L::Warning, "default", "plain warning");
        log_toolkit_message(L::Critical, "", "critical");
        log_toolkit_message(L::Info, "qt.qml", "info");
        std::vector<std::string> lines;
        for (const auto& l : lines_of(dir.path() / "tovu_test.log")) lines.push_back(without_time(l));
        // Four of six messages remain: the bus info fails the qt.dbus filter and the debug message
        // is below Info.
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "[tovu_test] [WARN] qt.dbus.integration - bus warn",
                             "[tovu_test] [WARN] qt - plain warning",
                             "[tovu_test] [ERROR] qt - critical",
                             "[tovu_test] [INFO] qt.qml - info",
                         }));
    });
}

TEST(FileLogger, DefaultFolderIsLogsInTheWorkFolder) {
    test::TempHome home;
    in_child([&] {
        ASSERT_TRUE(init_logger("tovu_test").has_value());
        log::info("t", "hallo");
        auto lines = lines_of(home.work_dir() / "logs" / "tovu_test.log");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(without_time(lines[0]), "[tovu_test] [INFO] t - hallo");
    });
}

TEST(FileLogger, LinesOfManyThreadsStayWholeAcrossSwitches) {
    TempDir dir;
    in_child([&] {
        ASSERT_TRUE(init_logger("tovu_test", dir.path() / "d0").has_value());
        constexpr int threads = 4, per_thread = 2000;
        const std::string padding(300, 'x');  // long lines make torn writes likelier
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                for (int i = 0; i < per_thread; ++i) log::info("t", "{} {} {}", t, i, padding);
            });
        // s % 3 visits d1, d2, d0 and so on, ending in d2 at s = 20. Folders come up again and
        // again, so a switch that truncated an existing file would lose lines.
        for (int s = 1; s <= 20; ++s) {
            ASSERT_TRUE(move_log_to_session_dir(dir.path() / fmt::format("d{}", s % 3)).has_value());
            // The pause gives the workers time to write between two switches.
            std::this_thread::sleep_for(microseconds(200));
        }
        // Reading starts after the join, when no record can still be under way.
        for (auto& w : workers) w.join();

        std::set<std::pair<int, int>> seen;
        // The files are read together because the folder a given record lands in depends on
        // timing; neither that nor the order of lines is checked.
        for (int d = 0; d < 3; ++d) {
            for (const auto& line : lines_of(dir.path() / fmt::format("d{}", d) / "tovu_test.log")) {
                int t = -1, i = -1;
                std::string rest = without_time(line);
                ASSERT_EQ(std::sscanf(rest.c_str(), "[tovu_test] [INFO] t - %d %d", &t, &i), 2) << rest;
                // The numbers just read rebuild the whole expected line, so a torn or mixed line
                // fails even if its beginning parses.
                ASSERT_EQ(rest, fmt::format("[tovu_test] [INFO] t - {} {} {}", t, i, padding));
                // emplace reports false for a pair already present, which catches a record written
                // twice, also across two folders.
                EXPECT_TRUE(seen.emplace(t, i).second) << rest;
            }
        }
        // With duplicates ruled out above, 4 * 2000 = 8000 distinct pairs mean that no record was
        // lost during the switches.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads * per_thread));
    });
}

}  // namespace
}  // namespace tovu
