// SIGTERM and SIGINT sent to the real program: it ends through its event
// loop and its normal shutdown, with the title list and the window state
// saved and its stand-by ring removed.
#include "app/tests/app_fixture.hpp"

#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace tovu::rec::app::test {
namespace {

class SignalTest : public AppFixture {};

std::string text_of(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every log of the program under the temporary home (the log starts in the
// recordings folder and moves into the session's folder).
std::vector<fs::path> program_logs(const fs::path& home) {
    std::vector<fs::path> logs;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() == "tovu_rec_main.log") logs.push_back(it->path());
    return logs;
}

std::string all_logs(const fs::path& home) {
    std::string text;
    for (const auto& p : program_logs(home)) text += "--- " + p.string() + "\n" + text_of(p);
    return text;
}

// How a started program came up: with its window open and every awaited line
// in its logs, or ended before (its exit status, or minus its signal). One
// that did neither within a minute is ended.
struct Coming {
    bool up = false;
    std::optional<int> ended_early;
};

Coming await_window(pid_t pid, const fs::path& home, const std::vector<std::string>& lines) {
    Coming c;
    c.up = tovu::test::poll_until(
        [&] {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                c.ended_early = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
                return true;
            }
            const std::string logs = all_logs(home);
            if (logs.find("Main-Fenster wird geöffnet") == std::string::npos) return false;
            return std::ranges::all_of(lines, [&](const std::string& l) { return logs.find(l) != std::string::npos; });
        },
        60s, 20ms);
    if (c.ended_early) c.up = false;
    if (!c.up && !c.ended_early) tovu::test::end_process(pid);
    return c;
}

TEST_F(SignalTest, TermAndIntEndTheProgramThroughItsNormalShutdown) {
    tovu::test::EnvOverride platform("QT_QPA_PLATFORM", "offscreen");
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        settings::MainConfig cfg = settings::load_main_config().value();
        cfg.window_state.reset();
        ASSERT_TRUE(settings::save_main_config(cfg));
        auto spawned = spawn_program(TOVU_REC_MAIN_PROGRAM, {});
        ASSERT_TRUE(spawned);
        const pid_t pid = *spawned;
        // Up once its window opens; a program that ended before is reported
        // at once with what it logged.
        const Coming c = await_window(pid, home.path(), {});
        ASSERT_FALSE(c.ended_early) << "ended before its window opened, status " << *c.ended_early << "\n"
                                    << all_logs(home.path());
        ASSERT_TRUE(c.up) << "no window within a minute\n" << all_logs(home.path());
        const fs::path dir = settings::load_session_config().value().base_dir;

        ASSERT_EQ(::kill(pid, sig), 0);
        EXPECT_EQ(wait_for_exit(pid), std::optional<int>(0)) << "not ended through its shutdown";
        EXPECT_TRUE(fs::exists(dir / "tracklist.json"));
        EXPECT_TRUE(settings::load_main_config()->window_state.has_value());
        EXPECT_NE(all_logs(home.path()).find("tovu_rec_main beendet"), std::string::npos) << all_logs(home.path());
        EXPECT_FALSE(audio::open_shm(shm_name.name()));
        // The next run starts from nothing saved.
        fs::remove(dir / "tracklist.json");
        for (const auto& p : program_logs(home.path())) fs::remove(p);
    }
}

// A signal while the first-start wizard is open closes it: nothing of it is
// saved, the start-up goes on and the program ends through its shutdown.
TEST_F(SignalTest, ASignalDuringTheFirstStartWizardEndsTheProgram) {
    tovu::test::EnvOverride platform("QT_QPA_PLATFORM", "offscreen");
    settings::MainConfig cfg = settings::load_main_config().value();
    cfg.setup_done = false;
    ASSERT_TRUE(settings::save_main_config(cfg));
    auto spawned = spawn_program(TOVU_REC_MAIN_PROGRAM, {});
    ASSERT_TRUE(spawned);
    const pid_t pid = *spawned;
    const bool up = tovu::test::poll_until(
        [&] { return all_logs(home.path()).find("Assistent-Fenster wird geöffnet") != std::string::npos; }, 60s, 20ms);
    if (!up) tovu::test::end_process(pid);
    ASSERT_TRUE(up) << all_logs(home.path());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(wait_for_exit(pid), std::optional<int>(0)) << all_logs(home.path());
    const std::string logs = all_logs(home.path());
    EXPECT_NE(logs.find("Setup-Assistent wurde abgebrochen"), std::string::npos) << logs;
    EXPECT_NE(logs.find("tovu_rec_main beendet"), std::string::npos) << logs;
    EXPECT_FALSE(settings::load_main_config()->setup_done);
}

// A broken settings file found at the start is set aside; the warning
// reaches the program's log file, not only the console.
TEST_F(SignalTest, ASettingsWarningReachesTheLogAndTermEndsTheProgram) {
    tovu::test::EnvOverride platform("QT_QPA_PLATFORM", "offscreen");
    tovu::test::write_file(home.work_dir() / "main_config.json", "{ kaputt");
    auto spawned = spawn_program(TOVU_REC_MAIN_PROGRAM, {});
    ASSERT_TRUE(spawned);
    const pid_t pid = *spawned;
    const bool up = tovu::test::poll_until(
        [&] { return all_logs(home.path()).find("Main-Fenster wird geöffnet") != std::string::npos; }, 60s, 20ms);
    if (!up) tovu::test::end_process(pid);
    ASSERT_TRUE(up) << all_logs(home.path());
    // SIGTERM ends the program through its normal exit.
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    std::optional<int> status;
    tovu::test::poll_until(
        [&] {
            int raw = 0;
            if (::waitpid(pid, &raw, WNOHANG) != pid) return false;
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
            return true;
        },
        30s, 20ms);
    if (!status) tovu::test::end_process(pid, 100ms);
    EXPECT_EQ(status, std::optional<int>(0)) << all_logs(home.path());
    EXPECT_NE(all_logs(home.path()).find("main_config.json defekt"), std::string::npos) << all_logs(home.path());
}

// The recordings folder takes no files: the program still opens its window,
// names the folder and the cause there, and ends normally.
TEST_F(SignalTest, AReadOnlyRecordingsFolderIsNamedInTheWindow) {
    tovu::test::EnvOverride platform("QT_QPA_PLATFORM", "offscreen");
    const fs::path recordings = home.path() / "Aufnahmen";
    fs::create_directories(recordings);
    tovu::test::ImmutableFolder read_only(recordings);
    if (!read_only.ok()) GTEST_SKIP() << "this file system cannot make a folder immutable";
    auto spawned = spawn_program(TOVU_REC_MAIN_PROGRAM, {});
    ASSERT_TRUE(spawned);
    const pid_t pid = *spawned;
    const std::string named = "[health] Der Aufnahmeordner " + recordings.string() + " nimmt keine Dateien an";
    const Coming c = await_window(pid, home.path(), {named});
    ASSERT_FALSE(c.ended_early) << "ended without a window, status " << *c.ended_early << "\n" << all_logs(home.path());
    ASSERT_TRUE(c.up) << all_logs(home.path());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(wait_for_exit(pid), std::optional<int>(0)) << all_logs(home.path());
}

// A second user starts the program while the first user's capture runs: the
// first user's memory (readable by its owner only) is named as another
// user's, the program opens its window on a ring of its own and ends
// normally; the other user's memory stays as it was.
TEST_F(SignalTest, AnotherUsersCaptureMemoryIsNamedAndTheProgramGoesOn) {
    if (::geteuid() != 0) GTEST_SKIP() << "starting the program as a second user needs root";
    constexpr uid_t kFirstUser = 65534;
    constexpr uid_t kSecondUser = 65533;
    {
        auto made = audio::recreate_audio_shm(audio::kAudioShmHeaderSize + 65536, shm_name.name());
        ASSERT_TRUE(made);
        ASSERT_EQ(::fchown(made->descriptor(), kFirstUser, kFirstUser), 0);
    }
    // The home, its settings and its folders belong to the second user.
    ASSERT_EQ(::chown(home.path().c_str(), kSecondUser, kSecondUser), 0);
    for (const auto& e : fs::recursive_directory_iterator(home.path()))
        ASSERT_EQ(::lchown(e.path().c_str(), kSecondUser, kSecondUser), 0) << e.path();
    // The build folder may lie where only its owner can go (a clone in
    // /root): the second user starts a copy from a folder everyone can reach.
    tovu::test::TempDir reachable;
    fs::permissions(reachable.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    const fs::path program = reachable.path() / fs::path(TOVU_REC_MAIN_PROGRAM).filename();
    ASSERT_TRUE(fs::copy_file(TOVU_REC_MAIN_PROGRAM, program));
    tovu::test::EnvOverride platform("QT_QPA_PLATFORM", "offscreen");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kSecondUser) != 0 || ::setuid(kSecondUser) != 0) ::_exit(126);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const Coming c = await_window(pid, home.path(), {"gehört einem anderen Benutzer"});
    ASSERT_FALSE(c.ended_early) << "ended without a window, status " << *c.ended_early << "\n" << all_logs(home.path());
    ASSERT_TRUE(c.up) << all_logs(home.path());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(wait_for_exit(pid), std::optional<int>(0)) << all_logs(home.path());
    struct stat st {};
    ASSERT_EQ(::stat(("/dev/shm/" + shm_name.name()).c_str(), &st), 0) << "the other user's memory was removed";
    EXPECT_EQ(st.st_uid, kFirstUser);
}

// A dictionary that cannot be loaded (its in-memory file refused by a
// file-size limit) turns spell checking off; the program runs on and ends
// normally.
TEST_F(SignalTest, ASpellDictionaryThatCannotBeLoadedNeverEndsTheProgram) {
    tovu::test::EnvOverride platform("QT_QPA_PLATFORM", "offscreen");
    auto spawned = spawn_program("sh", {"-c", "trap '' XFSZ; ulimit -f 512 && exec \"$0\"", TOVU_REC_MAIN_PROGRAM});
    ASSERT_TRUE(spawned);
    const pid_t pid = *spawned;
    const Coming c = await_window(pid, home.path(), {"Rechtschreibprüfung aus"});
    ASSERT_FALSE(c.ended_early) << "ended with status " << *c.ended_early << "\n" << all_logs(home.path());
    ASSERT_TRUE(c.up) << all_logs(home.path());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(wait_for_exit(pid), std::optional<int>(0)) << all_logs(home.path());
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
