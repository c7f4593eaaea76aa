// The three ways the program starts, each beside a real capture program:
// fresh (nothing runs), recovery (a capture records while the main program
// was killed), review (a past session is shown while a capture records
// another one undisturbed).
#include "app/tests/app_fixture.hpp"
#include "tovu/settings/naming.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>

#include <fmt/format.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

extern char** environ;

namespace tovu::rec::app::test {
namespace {

constexpr const char* kFirstInstanceVariable = "TOVU_TEST_FIRST_INSTANCE";

// Starts a program with the process's environment; its PID.
pid_t spawn(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    std::vector<std::string> copy = words;
    for (auto& w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// Every sample of the raw file continues the paced input's ramp: nothing was
// lost or doubled while it was written.
void expect_continuous_ramp(const fs::path& raw) {
    const std::vector<float> v = tovu::test::raw_values<float>(tovu::test::read_file(raw));
    ASSERT_GT(v.size(), 48000u * 2);
    const std::uint64_t first = std::uint64_t(std::llround(double(v[0]) * 0x1p24));
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != tovu::test::ramp_sample(first + i)) {
            FAIL() << "the raw file breaks at sample " << i << " of " << v.size();
        }
    }
}

class ModesTest : public AppFixture {};

TEST_F(ModesTest, FreshStartPublishesAStandbyRingAndANewSession) {
    start();
    const run_state::SessionInfo& info = app->info();
    EXPECT_EQ(info.mode, run_state::StartMode::Fresh);
    EXPECT_TRUE(info.live);
    auto doc = settings::load_session_config();
    ASSERT_TRUE(doc);
    EXPECT_EQ(fs::path(doc->base_dir), info.paths.session_dir);
    EXPECT_TRUE(fs::exists(info.paths.raw));
    auto standby = audio::open_shm(shm_name.name());
    ASSERT_TRUE(standby);
    EXPECT_EQ(standby->length(), 1024u);
    EXPECT_EQ(app->state().verazed_pid.load(), -1);
    EXPECT_FALSE(w().capture_model().verazed_connected());
    EXPECT_TRUE(
        process_until([&] { return w().capture_model().verazed_status_text() == QStringLiteral("Nicht verbunden"); }));
}

TEST_F(ModesTest, AFreshRunRemovesItsStandbyRingAtExitAndLeavesACapturesMemory) {
    start();
    ASSERT_TRUE(audio::open_shm(shm_name.name()));
    app->shutdown();
    app.reset();
    EXPECT_FALSE(audio::open_shm(shm_name.name())) << "the stand-by ring stays behind";

    // A run that started a capture leaves the capture's memory alone.
    start();
    click("record_panel");
    ASSERT_TRUE(wait_recording());
    auto before = audio::open_shm(shm_name.name());
    ASSERT_TRUE(before);
    app->shutdown();
    app.reset();
    auto after = audio::open_shm(shm_name.name());
    ASSERT_TRUE(after);
    EXPECT_EQ(inode_of(*after), inode_of(*before));
}

TEST_F(ModesTest, RestartAfterTheMainProgramWasKilledRecoversWithoutLoss) {
    // The first instance: this test program once more, recording and setting markers.
    const fs::path ready = home.path() / "first_instance_ready";
    tovu::test::EnvOverride first(kFirstInstanceVariable, ready.string());
    pid_t child = spawn({fs::read_symlink("/proc/self/exe").string()});
    ASSERT_GT(child, 0);
    // A check that fails before the kill below ends the first instance too.
    struct EndChild {
        pid_t& pid;
        ~EndChild() {
            if (pid <= 0) return;
            tovu::test::end_process(pid);
            // and the capture it started, which goes on without it
            if (const auto running = capture::running_capture_pid()) tovu::test::end_process(*running);
        }
    } end_child{child};
    ASSERT_TRUE(process_until([&] { return fs::exists(ready); }, 60s));
    std::istringstream in(tovu::test::read_file(ready));
    std::int32_t capture = -1;
    std::size_t saved_markers = 0;
    in >> capture >> saved_markers;
    captures.insert(capture);
    ASSERT_GT(capture, 0);
    ASSERT_EQ(saved_markers, 3u);

    // Killed mid-recording; the capture goes on.
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    child = -1;
    ASSERT_TRUE(capture::verazed_is_alive(capture));
    const auto before_restart = raw_size_of_session();
    ASSERT_TRUE(process_until([&] { return raw_size_of_session() > before_restart; }));

    // The restart joins the running capture and keeps every marker.
    start();
    const run_state::SessionInfo& info = app->info();
    EXPECT_EQ(info.mode, run_state::StartMode::Recovery);
    EXPECT_TRUE(info.connected_at_start);
    EXPECT_EQ(app->state().verazed_pid.load(), capture);
    ASSERT_TRUE(wait_recording());
    const auto files = marker_files(info.paths.marker_dir);
    EXPECT_EQ(files.size(), saved_markers);
    const auto snap = app->markers().snapshot();
    ASSERT_EQ(snap.markers().size(), saved_markers);
    for (const settings::Marker& m : snap.markers()) EXPECT_EQ(files.at(m.id), m);
    EXPECT_EQ(w().marker_model().marker_count(), int(saved_markers));
    ASSERT_TRUE(process_until([&] { return app->state().chunk_buffer.written_bytes.load() > 48000 * 8; }));

    // Stopping the joined capture works, and the raw file lost nothing.
    click("stop_recording_button");
    ASSERT_TRUE(process_until([&] {
        return !w().capture_model().recording() && w().marker_model().marker_count() == int(saved_markers) + 1;
    }));
    ASSERT_TRUE(process_until([&] { return shm_recording_flag() == 0; }));
    process_for(300ms);
    expect_continuous_ramp(info.paths.raw);
}

TEST_F(ModesTest, ABrokenSessionRecordWhileACaptureRecordsKeepsTheSessionInTheCapturesFolder) {
    // A capture records, started from the desktop; then session.json breaks.
    auto spawned = spawn_program(capture::program_path_beside_self(capture::kVerazedProgram), {});
    ASSERT_TRUE(spawned);
    captures.insert(*spawned);
    ASSERT_TRUE(process_until([&] { return shm_recording_flag() == 1 && raw_size_of_session() > 0; }, 30s));
    const fs::path capture_dir = settings::load_session_config()->base_dir;
    tovu::test::write_file(home.work_dir() / "session.json", "{ \"base_dir\": \"/nirgends");

    start();
    const run_state::SessionInfo& info = app->info();
    EXPECT_EQ(info.mode, run_state::StartMode::Recovery);
    EXPECT_EQ(info.paths.session_dir, capture_dir) << "markers and titles would land beside another raw file";
    EXPECT_EQ(fs::path(settings::load_session_config()->base_dir), capture_dir);
    ASSERT_TRUE(wait_recording());
    // The audio the window shows is the capture's file.
    ASSERT_TRUE(process_until([&] { return raw_size() > 48000 * 8; }));
}

// A past session folder without its format file is reviewed with the
// format its title list gives; the current session's record stays as it is,
// also when a review cannot be opened at all.
TEST_F(ModesTest, AReviewWithoutTheFormatFileNeverTouchesTheCurrentSession) {
    start();
    const fs::path current = app->info().paths.session_dir;
    app->shutdown();
    app.reset();
    const std::string record = tovu::test::read_file(home.work_dir() / "session.json");

    const fs::path past = home.path() / "Aufnahmen" / "vorher";
    fs::create_directories(past / "marker");
    tovu::test::write_file(past / "session.raw", std::string(44100 * 8, '\0'));
    tovu::test::write_file(past / "tracklist.json", R"({"sample_rate": 44100, "tracks": []})");
    start({past.string()});
    EXPECT_EQ(app->info().mode, run_state::StartMode::Review);
    EXPECT_EQ(app->info().paths.session_dir, past);
    EXPECT_EQ(w().capture_model().sample_rate(), 44100);
    app->shutdown();
    app.reset();
    EXPECT_EQ(tovu::test::read_file(home.work_dir() / "session.json"), record);

    AppOptions o;
    o.args = {(home.path() / "gibt es nicht").string()};
    o.install_logger = false;
    o.verazed_program = verazed_program;
    auto unopened = App::start(std::move(o));
    ASSERT_TRUE(unopened);
    (*unopened)->shutdown();
    EXPECT_EQ(tovu::test::read_file(home.work_dir() / "session.json"), record);
    EXPECT_TRUE(fs::exists(current));
}

// A review has no input: its meters name the channels of the recording.
TEST_F(ModesTest, AReviewsMetersNameEveryChannelOfItsRecording) {
    for (const int channels : {2, 1}) {
        SCOPED_TRACE(channels);
        const fs::path past = home.path() / "Aufnahmen" / fmt::format("kanaele_{}", channels);
        fs::create_directories(past / "marker");
        tovu::test::write_file(past / "session.raw", std::string(48000 * 4 * channels, '\0'));
        tovu::test::write_file(past / "session_format.json",
                               fmt::format(R"({{"channels": {}, "sample_rate": 48000}})", channels));
        start({past.string()});
        ASSERT_EQ(app->info().mode, run_state::StartMode::Review);
        EXPECT_TRUE(process_until([&] { return w().meter_model().meter_stereo() == (channels == 2); }));
        QQuickItem* right = tovu::test::ui::find_item(w().window(), QStringLiteral("right_channel_meter"));
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(right->isVisible(), channels == 2);
        app->shutdown();
        app.reset();
    }
}

TEST_F(ModesTest, ReviewLeavesARecordingCaptureAlone) {
    // A capture records throughout, started from the desktop.
    const fs::path program = capture::program_path_beside_self(capture::kVerazedProgram);
    const pid_t capture = spawn({program.string()});
    ASSERT_GT(capture, 0);
    captures.insert(capture);
    ASSERT_TRUE(process_until([&] { return shm_recording_flag() == 1 && shm_write_pos() > 48000 * 8; }, 30s));
    auto before = audio::open_shm(shm_name.name());
    ASSERT_TRUE(before);
    const std::uint32_t seq = audio::shm_load(before->header().command_seq);

    // A past session to review.
    const fs::path past = home.path() / "Aufnahmen" / "vorher";
    fs::create_directories(past / "marker");
    tovu::test::write_file(past / "session.raw", std::string(44100 * 8, '\0'));
    tovu::test::write_file(past / "session_format.json", R"({"channels": 2, "sample_rate": 44100})");
    start({past.string()});
    const run_state::SessionInfo& info = app->info();
    ASSERT_EQ(info.mode, run_state::StartMode::Review);
    EXPECT_FALSE(info.live);
    EXPECT_EQ(info.paths.session_dir, past);
    EXPECT_EQ(w().capture_model().sample_rate(), 44100);
    // The review's ring is its own; the capture's memory is the same object, still recording.
    EXPECT_NE(app->state().audio_shm.current()->address(), nullptr);
    EXPECT_EQ(app->state().audio_shm.current()->length(), 1024u);
    const std::uint64_t w0 = shm_write_pos();
    process_for(1500ms);
    auto after = audio::open_shm(shm_name.name());
    ASSERT_TRUE(after);
    EXPECT_EQ(inode_of(*after), inode_of(*before));
    EXPECT_EQ(shm_recording_flag(), 1);
    EXPECT_GT(shm_write_pos(), w0);
    EXPECT_EQ(audio::shm_load(after->header().command_seq), seq);
    EXPECT_EQ(app->state().verazed_pid.load(), -1);
    app->shutdown();
    app.reset();
    // Still recording after the review ended.
    const std::uint64_t w1 = shm_write_pos();
    process_for(500ms);
    EXPECT_GT(shm_write_pos(), w1);
    EXPECT_TRUE(capture::verazed_is_alive(capture));
}

// In review mode "Hintergrundprogramm beenden" ends the capture that runs
// (no capture is joined in review) and the window shows the outcome.
TEST_F(ModesTest, EndingTheBackgroundProgramInReviewEndsTheRunningCapture) {
    const pid_t capture = spawn({capture::program_path_beside_self(capture::kVerazedProgram).string()});
    ASSERT_GT(capture, 0);
    captures.insert(capture);
    ASSERT_TRUE(process_until([&] { return shm_recording_flag() == 1; }, 30s));
    const fs::path past = home.path() / "Aufnahmen" / "vorher";
    fs::create_directories(past);
    tovu::test::write_file(past / "session.raw", std::string(48000 * 8, '\0'));
    tovu::test::write_file(past / "session_format.json", R"({"channels": 2, "sample_rate": 48000})");
    start({past.string()});
    ASSERT_EQ(app->info().mode, run_state::StartMode::Review);

    w().capture_model().stopBackgroundProgram();
    settle();
    ASSERT_TRUE(w().confirm_model().confirm_visible());
    click("confirm_accept_button");
    EXPECT_TRUE(process_until(
        [&] {
            return w().capture_model().verazed_status_text() == QStringLiteral("Hintergrundprogramm beendet") &&
                   !capture::verazed_is_alive(capture);
        },
        15s))
        << w().capture_model().verazed_status_text().toStdString();
}

// Beside an idle capture the program continues the capture's session (a new
// one would leave the capture writing into the old folder) and says which.
TEST_F(ModesTest, BesideAnIdleCaptureTheWindowSaysWhichSessionContinues) {
    auto spawned = spawn_program(capture::program_path_beside_self(capture::kVerazedProgram),
                                 {std::string(capture::kIdleArgument)});
    ASSERT_TRUE(spawned);
    captures.insert(*spawned);
    ASSERT_TRUE(process_until(
        [&] {
            return shm_recording_flag() == 0 && capture::running_capture_pid() &&
                   tovu::settings::load_session_base_dir();
        },
        30s));
    const fs::path capture_dir = *tovu::settings::load_session_base_dir();
    start();
    EXPECT_EQ(app->info().mode, run_state::StartMode::Recovery);
    EXPECT_EQ(app->info().paths.session_dir, capture_dir);
    process_for(500ms);
    EXPECT_TRUE(w().capture_model().verazed_connected());
    EXPECT_FALSE(w().capture_model().recording());
    EXPECT_EQ(
        w().capture_model().verazed_status_text().toStdString(),
        "Sitzung „" + capture_dir.filename().string() + "“ wird fortgesetzt – das Aufnahmeprogramm läuft bereits");
}

// The first instance of the recovery test (run as its own process).
int first_instance(const fs::path& ready) {
    // Ends with the test that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    AppOptions o;
    o.install_logger = false;
    auto started = App::start(std::move(o));
    if (!started) return 2;
    App& a = **started;
    a.window().show();
    a.window().capture_model().startRecording();
    if (!process_until([&] { return a.window().capture_model().recording() && a.state().verazed_pid.load() > 0; }, 30s))
        return 3;
    // Markers saved while recording, once the recording has written past them
    // (a marker beyond what the file holds is refused).
    if (!process_until([&] { return a.state().chunk_buffer.written_bytes.load() > 130000 * 8; }, 30s)) return 5;
    a.window().marker_model().addStartMarker(48000);
    a.window().marker_model().addPauseStartMarker(96000);
    a.window().marker_model().addCustomMarker(120000, QStringLiteral("Lesung"));
    // The markers reach the session's store on its own strand.
    if (!process_until([&] { return a.markers().snapshot().markers().size() >= 3; }, 20s)) return 4;
    a.markers().flush();
    {
        std::ofstream out(ready.string() + ".tmp");
        out << a.state().verazed_pid.load() << " " << a.markers().snapshot().markers().size() << "\n";
    }
    fs::rename(ready.string() + ".tmp", ready);
    // Recording on until killed.
    for (;;) process_for(1s);
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    if (const char* ready = std::getenv(tovu::rec::app::test::kFirstInstanceVariable)) {
        tovu::test::ui::prepare_ui();
        QGuiApplication app(argc, argv);
        return tovu::rec::app::test::first_instance(ready);
    }
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
