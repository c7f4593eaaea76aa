// The handlers the features install behind the window's callbacks: they send the main program's
// commands, hand changes to the audio thread and the settings store, and
// return at once, also while the audio thread hangs in a write.
#include "app/window_views.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "audio/audio_thread.hpp"
#include "common/workers.hpp"
#include "device/device_choice.hpp"
#include "device/device_feature.hpp"
#include "qt_test_support/ui_test.hpp"
#include "recording/recording_feature.hpp"
#include "settings/settings_feature.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/shm_test_support.hpp"
#include "test_support/test_env.hpp"
#include "testing/capture_test_support.hpp"

#include <QApplication>

namespace tovu::verazed {
namespace {

using namespace std::chrono_literals;

class WiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        alsa.apply();  // no devices but the test's own (none)
        auto created = VerazedWindow::create();
        ASSERT_TRUE(created) << created.error().message();
        window = std::move(*created);
        store = std::make_shared<SettingsStore>(settings::default_verazed_config(), true);
        views = make_window_views(*window);
        // The features' handlers as the program installs them; their timers
        // and threads are not wanted here.
        const StartThread no_thread = [](std::function<void(std::stop_token)>) {};
        (void)install(window->recording(),
                      RecordingFeatureContext{.view = views.recording, .shared = shared, .shm = shm.mapping});
        install(window->settings(),
                SettingsFeatureContext{.view = views.settings, .shared = shared, .settings = store});
        devices = install(window->devices(), DeviceFeatureContext{
                                                 .view = views.devices,
                                                 .shared = shared,
                                                 .device = device,
                                                 .settings = store,
                                                 .device_missing = std::make_shared<std::atomic<bool>>(false),
                                                 .start_listing =
                                                     [this](std::function<void(std::stop_token)> b) {
                                                         workers.spawn("tovu-devlist", std::move(b));
                                                     },
                                                 .start_switch = no_thread,
                                                 .start_watcher = no_thread,
                                             });
    }
    audio::AudioShmHeader& header() { return shm.mapping->header(); }
    // The audio thread recording its test tone (no device) into `recorder`.
    AudioThread start_test_recording(std::shared_ptr<RawRecorder> recorder) {
        return start_audio_thread(AudioThreadContext{
            .shared = shared,
            .shm = shm.mapping,
            .device = nullptr,
            .raw = std::move(recorder),
            .selection = {0, 1},
            .clock = steady_clock(),
            .recording = true,
            .test_mode = true,
            .test_secs = 600,
        });
    }

    test::TempHome home;
    test::AlsaTestConfig alsa;
    test::TestShm shm{audio::AudioShmHeaderValues{48000, 2, 3, 1, 0}};
    std::shared_ptr<CaptureShared> shared = std::make_shared<CaptureShared>();
    std::shared_ptr<audio::LockedDeviceState> device = std::make_shared<audio::LockedDeviceState>();
    std::shared_ptr<SettingsStore> store;
    Workers workers;
    std::unique_ptr<VerazedWindow> window;
    WindowViews views;
    DeviceFeature devices;
};

// The window's "Auf Signal warten" and its recording switch send what the
// main program sends; the header's recording byte is the audio thread's
// (the window wrote it itself before, racing the thread's trigger).
TEST_F(WiringTest, RecordingCommandsGoThroughTheSharedMemoryLikeTheMainPrograms) {
    audio::ShmCommandReceiver receiver(*shm.mapping);
    window->recording().armForSignal();
    EXPECT_EQ(receiver.poll(*shm.mapping), audio::ShmCommand::ArmThreshold);
    EXPECT_EQ(audio::shm_load(header().recording), 1u) << "only the audio thread changes the recording state";
    test::ui::drain_events();
    EXPECT_EQ(window->recording().status_line().toStdString(), "Wartet auf Signal …");

    shared->mode.store(CaptureMode::Armed);
    window->recording().toggleRecording();
    EXPECT_EQ(receiver.poll(*shm.mapping), audio::ShmCommand::Start);
    shared->mode.store(CaptureMode::Recording);
    window->recording().toggleRecording();
    EXPECT_EQ(receiver.poll(*shm.mapping), audio::ShmCommand::Stop);
    EXPECT_EQ(audio::shm_load(header().recording), 1u);
}

// The main program's commands reach the capture window's status line: it
// follows the audio thread's state, not only the window's own clicks.
TEST_F(WiringTest, TheStatusLineFollowsTheRecordingStateWhoeverSentTheCommand) {
    test::TempDir session;
    auto writer = audio::RawWriter::open_append(session.path() / "session.raw");
    ASSERT_TRUE(writer) << writer.error().message();
    auto recorder = std::make_shared<RawRecorder>(session.path(), settings::RawSessionFormat{2, 48000},
                                                  std::move(*writer), 0, header());
    shared->threshold_amplitude.store(2.0f);  // the tone never triggers an armed capture
    AudioThread audio = start_test_recording(recorder);
    ASSERT_TRUE(test::poll_until([&] { return shared->mode.load() == CaptureMode::Recording; }, 10s));
    window->recording().set_status_line("Aufnahme läuft");
    auto follower = follow_capture_mode(views.recording, shared, shm.mapping);

    const std::pair<audio::ShmCommand, const char*> steps[] = {
        {audio::ShmCommand::Stop, "Bereit (keine Aufnahme)"},
        {audio::ShmCommand::ArmThreshold, "Wartet auf Signal …"},
        {audio::ShmCommand::Start, "Aufnahme läuft"},
        {audio::ShmCommand::Stop, "Bereit (keine Aufnahme)"},
    };
    for (const auto& [command, text] : steps) {
        audio::send_shm_command(*shm.mapping, command);  // as the main program sends it
        EXPECT_TRUE(
            test::ui::process_until([&] { return window->recording().status_line().toStdString() == text; }, 5s))
            << text;
    }
    shared->running.store(false);
    EXPECT_TRUE(audio.join_for(10s));
}

// What the audio thread publishes of its input device reaches the window:
// a device that delivers nothing or ended turns the status line red with
// its cause (not green "Bereit"), and once it delivers again the status
// follows the mode and the time it left out stays said.
TEST_F(WiringTest, TheWindowSaysWhatTheInputDeviceDelivers) {
    shared->mode.store(CaptureMode::Recording);
    auto follower = follow_capture_mode(views.recording, shared, shm.mapping);
    struct Step {
        audio::InputFault fault;
        std::uint32_t gap_ms;
        const char* status;
        bool device_open;
        const char* loss;
    };
    const Step steps[] = {
        {audio::InputFault::Silent, 0, "Eingabegerät „Mikro“ liefert nichts – keine Aufnahme", false, ""},
        {audio::InputFault::Ended, 0, "Eingabegerät „Mikro“ liefert nichts mehr (beendet) – keine Aufnahme", false, ""},
        {audio::InputFault::None, 66400, "Aufnahme läuft", true,
         "Das Eingabegerät lieferte 66 Sekunden lang nichts – dort fehlt Audio!"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.status);
        audio::write_input_fault(header(), step.fault, "Mikro");
        shared->input_fault.store(step.fault);
        shared->gap_ms.store(step.gap_ms);
        EXPECT_TRUE(
            test::ui::process_until([&] { return window->recording().status_line().toStdString() == step.status; }, 5s))
            << window->recording().status_line().toStdString();
        EXPECT_EQ(window->recording().device_open(), step.device_open);
        EXPECT_EQ(window->recording().loss_text().toStdString(), step.loss);
    }
}

TEST_F(WiringTest, SettingsGoToTheStoreAndChangesToTheAudioThread) {
    window->settings().changeThreshold(-150.0);
    EXPECT_FLOAT_EQ(shared->threshold_amplitude.load(), threshold_from_db(-120.0f));
    window->settings().applyChannels("3, 1");
    window->settings().chooseOutputFormat("Wav64");
    window->devices().chooseBackend(0, "ASIO");
    auto pending = shared->requests.take();
    ASSERT_TRUE(pending);
    ASSERT_TRUE(pending->selection);
    EXPECT_EQ(std::vector<std::uint16_t>(pending->selection->begin(), pending->selection->end()),
              (std::vector<std::uint16_t>{3, 1}));
    EXPECT_EQ(pending->output_format, 1);
    ASSERT_TRUE(store->flush());
    auto saved = settings::load_verazed_config();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->start_threshold_db, -120.0f);
    EXPECT_EQ(saved->active_channels, (std::vector<std::uint16_t>{3, 1}));
    EXPECT_EQ(saved->output_format, settings::VerazedOutputFormat::Wav64);
    EXPECT_EQ(saved->audio_backend, settings::AudioBackend::Asio);
    test::ui::drain_events();
    EXPECT_EQ(window->settings().active_channels_text().toStdString(), "3,1");
    EXPECT_TRUE(window->devices().backend_is_asio());
    ASSERT_TRUE(workers.stop_and_join(10s));
}

// The main program's settings form writes the file while the capture runs;
// a change in the capture's window after that is applied again to the file
// as the form left it, after the window's handler has returned. It still
// sets what the operator chose (before, it referred to the handler's own
// list, gone by then: the file got a garbage list or window state, and the
// next start set the whole file aside).
TEST_F(WiringTest, AChangeAfterAnotherProgramWroteTheFileSetsWhatWasChosen) {
    window->settings().changeThreshold(-40.0);
    ASSERT_TRUE(store->flush());
    ASSERT_TRUE(settings::update_verazed_config([](settings::VerazedConfig& c) { c.silence_threshold_db = -55.0f; }));
    for (const char* choice : {"3, 1", "0, 2, 5", "7"}) window->settings().applyChannels(choice);
    ASSERT_TRUE(store->flush());
    auto saved = settings::load_verazed_config();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->active_channels, (std::vector<std::uint16_t>{7}));
    EXPECT_EQ(saved->silence_threshold_db, -55.0f);
    EXPECT_EQ(saved->start_threshold_db, -40.0f);
    EXPECT_EQ(*saved, store->get());
    ASSERT_TRUE(workers.stop_and_join(10s));
}

// The disk stalls (here: session.raw is a pipe nobody reads, so the audio
// thread hangs in its write): a channel change on the UI thread returns at
// once; the audio thread applies it when it can write again.
TEST_F(WiringTest, AChannelChangeNeverWaitsForTheDisk) {
    test::TempDir session;
    const std::filesystem::path raw = session.path() / "session.raw";
    ASSERT_EQ(::mkfifo(raw.c_str(), 0600), 0);
    const int reader = ::open(raw.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    auto writer = audio::RawWriter::open_append(raw);
    ASSERT_TRUE(writer) << writer.error().message();
    auto recorder = std::make_shared<RawRecorder>(session.path(), settings::RawSessionFormat{2, 48000},
                                                  std::move(*writer), 0, header());
    AudioThread audio = start_test_recording(recorder);
    // The pipe (64 KiB) is full after a fraction of a second of tone.
    std::this_thread::sleep_for(500ms);
    const auto write_pos = audio::shm_load(header().write_pos);
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(audio::shm_load(header().write_pos), write_pos) << "the audio thread is not stuck in its write";

    const auto before = std::chrono::steady_clock::now();
    window->settings().applyChannels("0");
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms) << "the UI thread waited for the disk";
    EXPECT_EQ(audio::shm_load(header().channels), 2u);

    // The disk comes back: the audio thread takes the change.
    std::atomic<bool> drain{true};
    std::thread drainer([&] {
        char buf[65536];
        while (drain) {
            if (::read(reader, buf, sizeof buf) <= 0) std::this_thread::sleep_for(1ms);
        }
    });
    EXPECT_TRUE(test::poll_until([&] { return audio::shm_load(header().channels) == 1; }, 10s));
    shared->running.store(false);
    EXPECT_TRUE(audio.join_for(10s));
    drain = false;
    drainer.join();
    ::close(reader);
}

}  // namespace
}  // namespace tovu::verazed

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests<QApplication>(argc, argv);
}
