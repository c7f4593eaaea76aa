// The end of a run: discarding an empty session folder through the guard,
// and the test mode's scroll simulation that ends the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <thread>

#include "close/discard.hpp"
#include "close/install.hpp"
#include "run_state/session_claim.hpp"
#include "startup/startup.hpp"
#include "startup/viewport_test.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"

namespace tovu::rec::close {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Discard, DeletesTheSessionFolderOnlyThroughTheGuard) {
    tovu::test::TempHome home;
    tovu::test::LogCapture logs;
    const fs::path rec = home.path() / "Aufnahmen";
    const fs::path dir = rec / "2024-01-01_120000";
    tovu::test::write_file(dir / "tracklist.json", "{}");
    tovu::test::write_file(dir / "marker" / "x.json", "{}");
    const DiscardTimings quick{10ms, 10ms};
    discard_empty_session(run_state::make_session_paths(rec, home.path() / "Export", dir, "session"), -1, "unused",
                          quick);
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(fs::exists(rec));

    // A session folder that leads to the home folder (through ".." or a link) is refused.
    fs::create_directories(rec / "a" / "b");
    fs::create_directory_symlink(home.path(), rec / "link");
    for (const fs::path& evil : {rec / "a" / "b" / ".." / ".." / "..", rec / "link"}) {
        discard_empty_session(run_state::make_session_paths(rec, {}, evil, "session"), -1, "unused", quick);
        EXPECT_TRUE(fs::exists(home.path())) << evil;
        EXPECT_TRUE(fs::exists(rec / "a" / "b")) << evil;
    }
    EXPECT_TRUE(logs.contains(log::Level::Error, "tovu_rec_main", "nicht zur Löschung freigegeben"));
}

// After a clean-up the recording file is empty or gone, but the folder may
// still hold a recording the capture kept aside or titles exported earlier:
// neither the question nor the deletion may take them.
TEST(Discard, AFolderThatStillHoldsAudioIsNeitherOfferedNorDeleted) {
    struct Case {
        const char* file;
        std::size_t bytes;
        bool kept;
    };
    const Case cases[] = {
        {"session.alt-1766217600.raw", 4096, true},
        {"01 Psalm 23 - Der gute Hirte.WAV", 44, true},
        {"export/02 Römer 8,28.mp3", 10, true},
        {"session.alt-1766217600.raw", 0, false},
        {"notes.txt", 100, false},
    };
    for (const Case& c : cases) {
        tovu::test::TempHome home;
        const fs::path rec = home.path() / "Aufnahmen";
        const fs::path dir = rec / "2026-12-20_074000";
        tovu::test::write_file(dir / "session.raw", "");
        tovu::test::write_file(dir / c.file, std::string(c.bytes, '\x01'));
        run_state::SessionInfo info;
        info.paths = run_state::make_session_paths(rec, home.path() / "Export", dir, "session");
        EXPECT_EQ(session_may_be_deleted(info, nullptr, nullptr), !c.kept) << c.file << " " << c.bytes;
        discard_empty_session(info.paths, -1, "unused", {10ms, 10ms});
        EXPECT_EQ(fs::exists(dir / c.file), c.kept) << c.file << " " << c.bytes;
    }
}

TEST(Discard, AProcessThatIsNoCaptureIsNotSignalled) {
    tovu::test::TempHome home;
    const pid_t other = ::fork();
    if (other == 0) {
        ::execlp("sleep", "sleep", "30", nullptr);
        std::_Exit(127);
    }
    ASSERT_TRUE(tovu::test::poll_until(
        [&] { return fs::read_symlink("/proc/" + std::to_string(other) + "/exe").filename() == "sleep"; }));
    const fs::path dir = home.path() / "Aufnahmen" / "s";
    fs::create_directories(dir);
    discard_empty_session(run_state::make_session_paths(home.path() / "Aufnahmen", {}, dir, "session"), other, "unused",
                          {10ms, 10ms});
    int status = 0;
    EXPECT_EQ(::waitpid(other, &status, WNOHANG), 0) << "the other program was signalled";
    ::kill(other, SIGKILL);
    ::waitpid(other, &status, 0);
    EXPECT_FALSE(fs::exists(dir));
}

// Another instance works in the session folder (a second start into the
// same session): the folder is kept while its claim holds, and goes once
// it is given up. A start that waits while the folder is deleted finds it
// gone and does not claim it.
TEST(Discard, AFolderAnotherInstanceWorksInIsKept) {
    tovu::test::TempHome home;
    tovu::test::LogCapture logs;
    const fs::path rec = home.path() / "Aufnahmen";
    const fs::path dir = rec / "2026-12-30 f Nacht (2)";
    tovu::test::write_file(dir / "tracklist.json", "{}");
    const auto paths = run_state::make_session_paths(rec, {}, dir, "session");
    run_state::SessionClaim mine, other;
    ASSERT_EQ(run_state::SessionClaim::share(dir, 1s, mine), run_state::SessionClaim::Outcome::held);
    EXPECT_FALSE(mine.shared_with_others());
    ASSERT_EQ(run_state::SessionClaim::share(dir, 1s, other), run_state::SessionClaim::Outcome::held);
    EXPECT_TRUE(mine.shared_with_others());
    EXPECT_TRUE(mine.held());

    mine.release();
    discard_empty_session(paths, -1, "unused", {10ms, 10ms});
    EXPECT_TRUE(fs::exists(dir / "tracklist.json"));
    EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_rec_main", "von einer anderen Instanz benutzt"));

    other.release();
    run_state::SessionClaim deleting;
    ASSERT_EQ(run_state::SessionClaim::alone(dir, deleting), run_state::SessionClaim::Outcome::held);
    std::thread remover([&] {
        std::this_thread::sleep_for(200ms);
        fs::remove_all(dir);
        deleting.release();
    });
    run_state::SessionClaim late;
    EXPECT_EQ(run_state::SessionClaim::share(dir, 5s, late), run_state::SessionClaim::Outcome::gone);
    remover.join();
    EXPECT_FALSE(late.held());
}

TEST(ViewportTestRun, StepsOneSecondStopsTenSecondsBeforeTheEndAndEnds) {
    auto running = std::make_shared<std::atomic<bool>>(true);
    auto limit = std::make_shared<std::atomic<std::uint64_t>>(48000 * 13);
    auto start = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::atomic<int> quits{0};
    startup::ViewportTest t{running, limit, start, 1, 48000, [&] { ++quits; }, 100ms};
    startup::run_viewport_test(t);
    EXPECT_EQ(start->load(), 48000u * 3);  // target 3 s, reached after three steps
    EXPECT_FALSE(running->load());
    EXPECT_EQ(quits.load(), 1);

    // Nothing recorded: the view stays at 0; a test time of 0 ends at once.
    running->store(true);
    limit->store(0);
    start->store(12345);
    t.test_secs = 0;
    startup::run_viewport_test(t);
    EXPECT_EQ(start->load(), 12345u);
    EXPECT_EQ(quits.load(), 2);
    running->store(true);
    t.test_secs = 1;
    startup::run_viewport_test(t);
    EXPECT_EQ(start->load(), 0u);
}

}  // namespace
}  // namespace tovu::rec::close
