// The session's files when the program is killed (SIGKILL) shortly after a
// marker change: a title never names a marker whose file is missing, a
// change the model reported saved is on disk (how soon that is, is a
// benchmark figure: the suite runs beside other work), and the next start
// removes what interrupted writes left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "session_model/session_model.hpp"
#include "session_model/tests/session_files.hpp"
#include "test_support/test_env.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::test {
namespace {

// The probe process with its report descriptor as a stream.
struct Probe {
    pid_t pid = -1;
    FILE* out = nullptr;

    Probe(const fs::path& home, const fs::path& session, int changes, bool flush = false) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string count = std::to_string(changes);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 3);
            ::close(fds[0]);
            if (fds[1] != 3) ::close(fds[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::setenv("HOME", home.c_str(), 1);
            if (flush)
                ::execl(TOVU_SESSION_PROBE, TOVU_SESSION_PROBE, session.c_str(), count.c_str(), "flush", nullptr);
            else
                ::execl(TOVU_SESSION_PROBE, TOVU_SESSION_PROBE, session.c_str(), count.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        out = ::fdopen(fds[0], "r");
    }
    ~Probe() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out) ::fclose(out);
    }
    // The marker ids of the changes, as the probe reports them.
    std::vector<std::uint64_t> read_changes(int changes) {
        std::vector<std::uint64_t> ids;
        for (int i = 0; i < changes; ++i) {
            int n = 0;
            unsigned long long id = 0;
            if (std::fscanf(out, "%d %llu", &n, &id) != 2) break;
            ids.push_back(id);
        }
        return ids;
    }
    bool read_durable() {
        char word[16] = {};
        return std::fscanf(out, "%15s", word) == 1 && std::string(word) == "durable";
    }
    void kill_now() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

class SessionKill : public ::testing::TestWithParam<int> {};

TEST_P(SessionKill, TitlesNameOnlyMarkersOnDisk) {
    const int delay_ms = GetParam();
    constexpr int kRuns = 12;
    for (int run = 0; run < kRuns; ++run) {
        tovu::test::TempHome home;
        const fs::path session = home.path() / "Aufnahmen" / "s";
        fs::create_directories(session);
        const int changes = 1 + run % 6;  // ends on a Start or an End marker
        std::vector<std::uint64_t> ids;
        {
            Probe probe(home.path(), session, changes);
            ASSERT_GT(probe.pid, 0);
            ids = probe.read_changes(changes);
            ASSERT_EQ(ids.size(), std::size_t(changes));
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            probe.kill_now();
        }
        EXPECT_EQ(titles_naming_missing_markers(session), std::vector<std::uint64_t>{})
            << "run " << run << ", " << changes << " changes";
        // The next start removes what the killed writer left.
        auto reopened = SessionModel::open({session / "marker", session / "tracklist.json", SessionFormat{48000, 2}});
        EXPECT_EQ(temporary_files(session), std::vector<std::string>{}) << "run " << run;
        EXPECT_EQ(temporary_files(home.path() / ".tovuRecorder"), std::vector<std::string>{}) << "run " << run;
    }
}

// Killed once the model reports the changes saved: every marker and title is there.
TEST(SessionKillAfterSave, NothingSavedIsLost) {
    for (int changes = 1; changes <= 6; ++changes) {
        tovu::test::TempHome home;
        const fs::path session = home.path() / "Aufnahmen" / "s";
        fs::create_directories(session);
        std::vector<std::uint64_t> ids;
        {
            Probe probe(home.path(), session, changes, true);
            ASSERT_GT(probe.pid, 0);
            ids = probe.read_changes(changes);
            ASSERT_TRUE(probe.read_durable());
            probe.kill_now();
        }
        for (std::uint64_t id : ids) EXPECT_TRUE(fs::exists(session / "marker" / settings::marker_file_name(id))) << id;
        auto list = settings::load_track_list(session / "tracklist.json");
        ASSERT_TRUE(list) << changes;
        EXPECT_EQ(list->tracks.size(), std::size_t((changes + 1) / 2)) << changes;
    }
}

INSTANTIATE_TEST_SUITE_P(AfterTheChange, SessionKill, ::testing::Values(0, 10, 50, 200),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

}  // namespace
}  // namespace tovu::rec::test
