// Capture control and capture monitor against a stand-in capture program
// started as a real process (tests/fake_capture.cpp), with a memory name and
// a home folder of the test's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <mutex>

#include "capture/capture_control.hpp"
#include "capture/capture_monitor.hpp"
#include "capture/placeholder_ring.hpp"
#include "capture/process.hpp"
#include "capture/tests/shm_fixture.hpp"
#include "run_state/shared_state.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/shm_test_support.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/process.hpp"

#include <sstream>

namespace tovu::rec::capture {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tovu::test::poll_until;

class CaptureControlTest : public ::testing::Test {
protected:
    CaptureControlTest() {
        auto ring = create_private_ring(48000, 2);
        state->audio_shm.replace(*ring);
        reader.start(*ring);
        CaptureControl::Context c = base_context();
        c.files = RecordingFiles{session / "session.raw", session / "marker", session / "peaks" / "session"};
        c.add_stop_marker = [this](std::uint64_t pos) {
            std::lock_guard lock(mutex);
            stop_markers.push_back(pos);
        };
        c.total_frames = [this] { return frames.load(); };
        c.clear_markers = [this] { markers_cleared = true; };
        c.recording_deleted = [this] { deleted_shown = true; };
        c.capture_ended = [this] { session_ended.push_back(true); };
        c.capture_continues = [this] { session_ended.push_back(false); };
        c.wait_interval = 50ms;
        c.wait_attempts = 60;
        c.replace_wait = 1500ms;
        c.stop_wait = 500ms;
        control.emplace(std::move(c));
        CaptureMonitor::Context m{state, link, name, {}, 100ms, 20};
        monitor.emplace(std::move(m), reader);
    }
    ~CaptureControlTest() override {
        control.reset();
        reader.stop();
        for (pid_t pid : started_pids()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::shm_unlink(name.c_str());
    }

    // The control's context with the fake capture program and the report
    // collected by the test.
    CaptureControl::Context base_context() {
        CaptureControl::Context c;
        c.state = state;
        c.link = link;
        c.shm_name = name;
        c.program = TOVU_FAKE_CAPTURE;
        c.report = [this](StatusReport r) {
            std::lock_guard lock(mutex);
            reports.push_back(std::move(r));
        };
        return c;
    }

    // A new control on the base context that looks for the capture's memory
    // every 20 ms, `wait_attempts` times (for the faulty fake captures).
    void restart_with_short_waits(int wait_attempts,
                                  std::chrono::milliseconds replace_wait = CaptureControl::Context{}.replace_wait) {
        control.reset();
        CaptureControl::Context c = base_context();
        c.wait_interval = 20ms;
        c.wait_attempts = wait_attempts;
        c.replace_wait = replace_wait;
        control.emplace(std::move(c));
    }

    std::vector<pid_t> started_pids() const {
        std::vector<pid_t> out;
        std::istringstream in(tovu::test::read_file(home.path() / "fake_capture_starts"));
        for (pid_t p; in >> p;) out.push_back(p);
        return out;
    }
    StatusReport last_report() {
        std::lock_guard lock(mutex);
        return reports.empty() ? StatusReport{} : reports.back();
    }
    void run(void (CaptureControl::*request)()) {
        (control.value().*request)();
        control->wait_idle();
    }
    // Runs monitor cycles (with a reopen check) until the reader follows the
    // capture's memory and has samples.
    bool reader_follows_capture() {
        return poll_until(
            [&] {
                monitor->cycle(true);
                return reader.mapping() && reader.mapping()->length() > 4224 &&
                       state->chunk_buffer.written_bytes.load() > 0;
            },
            10s, 20ms);
    }

    tovu::test::TempHome home;
    tovu::test::ScopedShmName scoped_name;
    std::string name = scoped_name.name();
    tovu::test::EnvOverride mode_env{"TOVU_FAKE_MODE", std::nullopt};
    fs::path session = home.path() / "Aufnahmen" / "s1";
    std::shared_ptr<run_state::SharedState> state = std::make_shared<run_state::SharedState>();
    std::shared_ptr<CaptureLink> link = std::make_shared<CaptureLink>();
    ShmReader reader{run_state::member(state, &run_state::SharedState::chunk_buffer),
                     run_state::member(state, &run_state::SharedState::reader_overruns)};
    std::optional<CaptureControl> control;
    std::optional<CaptureMonitor> monitor;
    std::atomic<std::uint64_t> frames{0};
    std::mutex mutex;
    std::vector<StatusReport> reports;
    // What capture_continues (false) and capture_ended (true) said, in order (the control's worker).
    std::vector<bool> session_ended;
    std::vector<std::uint64_t> stop_markers;
    std::atomic<bool> markers_cleared{false}, deleted_shown{false};
};

TEST_F(CaptureControlTest, RecordStartsOneCaptureTheMonitorFollowsAndStopLeavesAMarker) {
    EXPECT_EQ(tovu::audio::audio_shm_name(), name);
    // Clicks while the start is pending start nothing more.
    control->request_start();
    control->request_start();
    control->request_arm();
    control->wait_idle();
    ASSERT_EQ(started_pids().size(), 1u);
    const std::int32_t pid = state->verazed_pid.load();
    EXPECT_EQ(pid, started_pids()[0]);
    EXPECT_EQ(state->cleanup_epoch.load(), 1u);
    StatusReport r = last_report();
    EXPECT_EQ(r.connected, true);
    EXPECT_EQ(r.recording, true);
    EXPECT_EQ(r.status_text, status::kRecording);
    EXPECT_TRUE(link->reopen_requested.load());

    ASSERT_TRUE(reader_follows_capture());
    MonitorUpdate u = monitor->cycle(false);
    EXPECT_TRUE(u.connected);
    EXPECT_TRUE(u.stereo);
    EXPECT_GT(u.left_peak, 0.0f);

    // A second record while it runs: a Start command, no new process, same epoch.
    const std::uint32_t seq = audio::shm_load(state->audio_shm.current()->header().command_seq);
    run(&CaptureControl::request_start);
    EXPECT_EQ(started_pids().size(), 1u);
    EXPECT_EQ(state->cleanup_epoch.load(), 1u);
    EXPECT_EQ(audio::shm_load(state->audio_shm.current()->header().command_seq), seq + 1);

    frames = 123456;
    run(&CaptureControl::request_stop);
    ASSERT_EQ(stop_markers, std::vector<std::uint64_t>{123456});
    EXPECT_EQ(last_report().status_text, status::kStopped);
    EXPECT_TRUE(poll_until([&] { return audio::shm_load(state->audio_shm.current()->header().recording) == 0; }));
    u = monitor->cycle(false);
    EXPECT_FALSE(u.recording);
    EXPECT_TRUE(u.connected) << "the stopped capture still runs";
}

// A full disk: the capture's ring moves on, but its count of failed writes
// rises. The recording stands while it rises, and runs again once the count
// stands; the failed writes are no news of the input device.
TEST_F(CaptureControlTest, ARecordingWhoseWritesFailStands) {
    run(&CaptureControl::request_start);
    ASSERT_TRUE(reader_follows_capture());
    audio::AudioShmHeader& h = state->audio_shm.current()->header();
    MonitorUpdate u = monitor->cycle(false);
    ASSERT_TRUE(u.recording);
    EXPECT_FALSE(u.stalled);

    audio::shm_bump_counter(h.write_error_count);
    u = monitor->cycle(false);
    EXPECT_TRUE(u.stalled);
    EXPECT_TRUE(u.writes_failing);
    EXPECT_FALSE(state->capture_seen.stalled.load()) << "the input device delivers";
    EXPECT_TRUE(poll_until([&] { return !monitor->cycle(false).stalled; }, 5s, 50ms)) << "the writes succeed again";
    EXPECT_FALSE(monitor->cycle(false).writes_failing);

    // Stopped, a count that rises is of no recording.
    run(&CaptureControl::request_stop);
    ASSERT_TRUE(poll_until([&] { return !monitor->cycle(false).recording; }));
    audio::shm_bump_counter(h.write_error_count);
    u = monitor->cycle(false);
    EXPECT_FALSE(u.stalled);
    EXPECT_FALSE(u.writes_failing);
}

TEST_F(CaptureControlTest, AKilledCaptureIsNoticedAndTheNextRecordStartsANewOne) {
    run(&CaptureControl::request_start);
    ASSERT_TRUE(reader_follows_capture());
    const std::int32_t first = state->verazed_pid.load();
    const auto first_mapping = reader.mapping();

    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(poll_until([&] { return !monitor->cycle(false).connected; }, 5s, 20ms));
    EXPECT_EQ(state->verazed_pid.load(), -1);
    EXPECT_FALSE(audio::open_shm(name).has_value()) << "the dead capture's name stays";

    run(&CaptureControl::request_start);
    const std::int32_t second = state->verazed_pid.load();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(started_pids().size(), 2u);
    // The reader moves to the new capture's memory (a new object of the same size).
    ASSERT_TRUE(poll_until(
        [&] {
            monitor->cycle(true);
            return reader.mapping() != first_mapping;
        },
        5s, 20ms));
    EXPECT_TRUE(monitor->cycle(false).connected);
}

TEST_F(CaptureControlTest, AMemoryLeftRecordingByADeadCaptureIsNotConnected) {
    // No capture known to this program; the memory still says "recording".
    test::OwnShm left(65536);
    state->audio_shm.replace(left.mapping);
    EXPECT_FALSE(monitor->cycle(false).connected);
    // A capture that holds the work folder's instance lock is alive.
    tovu::test::EnvOverride mode("TOVU_FAKE_MODE", "noshm");
    auto holder = spawn_program(TOVU_FAKE_CAPTURE, {});
    ASSERT_TRUE(holder);
    ASSERT_TRUE(poll_until([&] { return running_capture_pid() == *holder; }));
    EXPECT_TRUE(monitor->cycle(false).connected);
    // Killed with -9: not connected any more.
    ASSERT_EQ(::kill(*holder, SIGKILL), 0);
    (void)wait_for_exit(*holder);
    EXPECT_FALSE(monitor->cycle(false).connected);
}

TEST_F(CaptureControlTest, TheMetersMeasureOnlyTheCurrentRecording) {
    // A recording capture (one that holds the work folder's lock) on a
    // memory of its own.
    test::OwnShm own(65536);
    state->audio_shm.replace(own.mapping);
    tovu::test::EnvOverride mode("TOVU_FAKE_MODE", "noshm");
    auto holder = spawn_program(TOVU_FAKE_CAPTURE, {});
    ASSERT_TRUE(holder);
    ASSERT_TRUE(poll_until([&] { return running_capture_pid() == *holder; }));
    // A loud deleted recording's samples, then one second of the next, quiet one.
    dsp::ChunkBuffer& buf = state->chunk_buffer;
    dsp::chunk_buffer_push(buf, std::vector<float>(2 * 48000, 0.9f));
    buf.origin_bytes.store(buf.written_bytes.load());
    dsp::chunk_buffer_push(buf, std::vector<float>(2 * 48000, 0.01f));
    const MonitorUpdate u = monitor->cycle(false);
    ASSERT_TRUE(u.recording);
    EXPECT_NEAR(u.left_peak, 1.0f, 0.01f);
    EXPECT_NEAR(u.right_peak, 1.0f, 0.01f);
    ASSERT_EQ(::kill(*holder, SIGKILL), 0);
    (void)wait_for_exit(*holder);
}

TEST_F(CaptureControlTest, ACaptureWithoutMemoryKeepsItsPidAndIsEndedBeforeTheNextStart) {
    tovu::test::EnvOverride mode("TOVU_FAKE_MODE", "noshm");
    restart_with_short_waits(10);
    run(&CaptureControl::request_start);
    const std::int32_t first = state->verazed_pid.load();
    EXPECT_EQ(last_report().status_text, status::kShmMissing);
    EXPECT_GT(first, 0) << "a capture that may be recording is not forgotten";
    EXPECT_TRUE(verazed_is_alive(first));

    // The next record ends it first (it answers SIGTERM), then starts one.
    run(&CaptureControl::request_start);
    EXPECT_FALSE(verazed_is_alive(first));
    EXPECT_EQ(started_pids().size(), 2u);
}

TEST_F(CaptureControlTest, ACaptureThatWillNotEndIsNeverJoinedByASecondOne) {
    tovu::test::EnvOverride mode("TOVU_FAKE_MODE", "deaf");
    restart_with_short_waits(5, 300ms);
    run(&CaptureControl::request_start);
    const std::int32_t first = state->verazed_pid.load();
    ASSERT_GT(first, 0);
    run(&CaptureControl::request_start);
    EXPECT_TRUE(verazed_is_alive(first));
    EXPECT_EQ(started_pids().size(), 1u);
    EXPECT_EQ(state->verazed_pid.load(), first);
    EXPECT_NE(last_report().status_text.find("kein zweiter Start"), std::string::npos);
}

TEST_F(CaptureControlTest, AStaleMemoryUnderTheNameIsNotTakenForTheNewCapture) {
    // A capture memory left behind (its program gone without removing it),
    // and a started capture that never makes its own.
    auto stale = audio::recreate_audio_shm(audio::kAudioShmHeaderSize + 65536, name);
    ASSERT_TRUE(stale);
    audio::write_audio_shm_header(*stale, {.sample_rate = 48000, .channels = 2, .channel_mask = 3, .recording = 1});
    tovu::test::EnvOverride mode("TOVU_FAKE_MODE", "noshm");
    restart_with_short_waits(10);
    run(&CaptureControl::request_start);
    EXPECT_EQ(last_report().status_text, status::kShmMissing);
    EXPECT_FALSE(link->reopen_requested.load());
}

TEST_F(CaptureControlTest, StopWithoutACaptureSetsNoMarker) {
    run(&CaptureControl::request_stop);
    EXPECT_TRUE(stop_markers.empty());
    EXPECT_EQ(last_report().status_text, status::kNoRecording);
    EXPECT_EQ(last_report().recording, false);
}

// A capture started on its own (its desktop entry, a command line), not by
// this control: "Aufnahme stoppen" finds it by the work folder's lock, joins
// it and stops it; one that goes on recording after the command is said.
TEST_F(CaptureControlTest, StopReachesACaptureStartedOnItsOwnAndSaysWhenItIsNotObeyed) {
    for (const char* mode : {"", "stubborn"}) {
        SCOPED_TRACE(std::string("mode ") + mode);
        const tovu::test::EnvOverride fake_mode{"TOVU_FAKE_MODE", std::string(mode)};
        auto spawned = spawn_program(TOVU_FAKE_CAPTURE, {});
        ASSERT_TRUE(spawned);
        ASSERT_TRUE(poll_until(
            [&] {
                auto shm = audio::open_shm(name);
                return running_capture_pid() == *spawned && shm && audio::shm_load(shm->header().recording) == 1;
            },
            10s, 10ms));
        ASSERT_EQ(state->verazed_pid.load(), -1);
        frames = 4800;
        run(&CaptureControl::request_stop);
        EXPECT_EQ(state->verazed_pid.load(), *spawned) << "the capture was not joined";
        auto shm = audio::open_shm(name);
        ASSERT_TRUE(shm);
        if (std::string(mode).empty()) {
            EXPECT_EQ(stop_markers, std::vector<std::uint64_t>{4800});
            EXPECT_EQ(last_report().status_text, status::kStopped);
            EXPECT_EQ(audio::shm_load(shm->header().recording), 0);
        } else {
            EXPECT_TRUE(stop_markers.empty());
            EXPECT_EQ(last_report().status_text, status::kStopRefused);
            EXPECT_EQ(audio::shm_load(shm->header().recording), 1);
        }
        ::kill(*spawned, SIGKILL);
        ::waitpid(*spawned, nullptr, 0);
        state->verazed_pid.store(-1);
        stop_markers.clear();
    }
}

TEST_F(CaptureControlTest, AStartErrorIsShownAndChangesNothingElse) {
    control.reset();
    CaptureControl::Context c;
    c.state = state;
    c.link = link;
    c.shm_name = name;
    c.program = home.path() / "tovu_verazed";  // not there
    c.report = [this](StatusReport r) {
        std::lock_guard lock(mutex);
        reports.push_back(std::move(r));
    };
    control.emplace(std::move(c));
    run(&CaptureControl::request_start);
    EXPECT_EQ(state->verazed_pid.load(), -1);
    EXPECT_TRUE(last_report().status_text.starts_with("Fehler: ")) << last_report().status_text;
    EXPECT_EQ(state->cleanup_epoch.load(), 1u);
}

TEST_F(CaptureControlTest, DeletingRemovesOnlyThisSessionsFilesAndEndsTheCapture) {
    run(&CaptureControl::request_start);
    const std::int32_t pid = state->verazed_pid.load();
    ASSERT_GT(pid, 0);
    // This session's files, and another session recorded in session.json.
    tovu::test::write_file(session / "session.raw", "xxxx");
    tovu::test::write_file(session / "marker" / "00000000000000000001.json", "{}");
    tovu::test::write_file(session / "peaks" / "session" / "p", "x");
    tovu::test::write_file(session / "tracklist.json", "{}");
    const fs::path other = home.path() / "Aufnahmen" / "andere";
    tovu::test::write_file(other / "session.raw", "yyyy");
    tovu::test::write_file(other / "marker" / "00000000000000000002.json", "{}");
    tovu::test::write_file(home.work_dir() / "session.json", "{\"base_dir\": \"" + other.string() + "\"}");

    control->request_delete(pid, verazed_is_alive(pid));
    control->wait_idle();
    EXPECT_FALSE(verazed_is_alive(pid));
    EXPECT_EQ(state->verazed_pid.load(), -1);
    EXPECT_FALSE(audio::open_shm(name).has_value());
    EXPECT_FALSE(fs::exists(session / "session.raw"));
    EXPECT_FALSE(fs::exists(session / "marker"));
    EXPECT_FALSE(fs::exists(session / "peaks" / "session"));
    EXPECT_TRUE(fs::exists(session / "tracklist.json"));
    EXPECT_TRUE(fs::exists(other / "session.raw"));
    EXPECT_TRUE(fs::exists(other / "marker" / "00000000000000000002.json"));
    EXPECT_EQ(state->cleanup_epoch.load(), 2u);
    EXPECT_TRUE(markers_cleared);
    EXPECT_TRUE(deleted_shown);
}

// The recording stays; the session's record says that its capture was
// ended (a capture that starts on its own begins a new session), until this
// window starts the capture for its session again.
TEST_F(CaptureControlTest, EndingTheBackgroundProgramKeepsTheRecording) {
    run(&CaptureControl::request_start);
    EXPECT_EQ(session_ended, std::vector<bool>{false});
    const std::int32_t pid = state->verazed_pid.load();
    tovu::test::write_file(session / "session.raw", "xxxx");
    control->request_end_background(pid);
    control->wait_idle();
    EXPECT_FALSE(verazed_is_alive(pid));
    EXPECT_EQ(state->verazed_pid.load(), -1);
    EXPECT_TRUE(fs::exists(session / "session.raw"));
    const StatusReport r = last_report();
    EXPECT_EQ(r.connected, false);
    EXPECT_EQ(r.recording, false);
    EXPECT_EQ(r.status_text, status::kEnded);
    EXPECT_EQ(session_ended, (std::vector<bool>{false, true}));
}

TEST(ProcessSignals, OnlyProcessesOfTheSuiteAreSignalled) {
    // A live process of another program: not a capture, never signalled.
    const pid_t other = ::fork();
    if (other == 0) {
        ::execlp("sleep", "sleep", "30", nullptr);
        std::_Exit(127);
    }
    ASSERT_TRUE(poll_until([&] { return read_process_name(other) == std::optional<std::string>("sleep"); }));
    EXPECT_FALSE(verazed_is_alive(other));
    EXPECT_FALSE(may_signal(other));
    EXPECT_FALSE(terminate_process(other));
    EXPECT_TRUE(process_exists(other));
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    EXPECT_FALSE(terminate_process(0));
    EXPECT_FALSE(terminate_process(-5));
    // An ended child of ours is reaped, not taken for alive as a zombie.
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(0);
    ASSERT_TRUE(poll_until([&] { return !verazed_is_alive(child); }));
}

}  // namespace
}  // namespace tovu::rec::capture
