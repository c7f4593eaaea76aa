// Which input device the capture program records from: the choice at start,
// the watcher that waits for a missing saved device, the Switch-Thread, and
// the raw file that follows a change of the recorded format. The devices are
// ALSA PCMs of the test's own configuration (paced pipes, and cards that do
// not exist).
#include "tovu_verazed/device.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "capture_test_support.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/settings/verazed.hpp"
#include "ui_test_support.hpp"

namespace tovu::verazed {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::AlsaTestConfig;
using test::PacedFifo;
using test::process_until;

// Rewrites an ALSA configuration file so that the next ALSA call of this
// process reads it again (ALSA looks at the file's modification time).
void replace_alsa_file(const fs::path& file, const std::string& text) {
    // Read before the write, because writing sets a new modification time.
    const auto old_time = fs::last_write_time(file);
    test::write_file(file, text);
    // Two writes close together can end up with the same file time, and ALSA would then keep its
    // old configuration. Ten seconds past the old time is different in any case.
    fs::last_write_time(file, old_time + 10s);
}

// Holds the shared objects that the start choice, the watcher and the switch thread work on. It
// defines no devices: a test that needs some builds its own ALSA configuration, since which
// devices exist is the very thing that varies.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto win = VerazedWindow::create();
        ASSERT_TRUE(win) << win.error().message();
        window = std::move(*win);
    }
    // Runs after a failed ASSERT as well, so no stream is left open when the shared state is
    // destroyed.
    void TearDown() override { close_stream(); }

    // Takes audio_lock itself, as does streaming() below, because the watcher works on the same
    // state from its own thread.
    void close_stream() {
        std::lock_guard lock(device->audio_lock);
        audio::close_stream(device->state);
    }
    bool streaming() {
        std::lock_guard lock(device->audio_lock);
        return device->state.stream.has_value();
    }

    test::TempHome home;
    test::TempDir session;
    // The header's 44100 Hz differs from the 48000 Hz of the device on purpose: the watcher test
    // can then show that opening a device leaves the header's rate alone.
    test::TestShm test_shm{AudioShmHeaderValues{44100, 2, 3, 1, 0}};
    std::shared_ptr<ShmMapping> shm = test_shm.mapping;
    std::shared_ptr<audio::LockedDeviceState> device = std::make_shared<audio::LockedDeviceState>();
    std::shared_ptr<DeviceChannels> device_channels = std::make_shared<DeviceChannels>(std::uint16_t{2});
    std::shared_ptr<ChannelSelection> selection = std::make_shared<ChannelSelection>(std::vector<std::uint16_t>{0, 1});
    // Starts without a writer. The raw session test puts one with a real file in its place.
    std::shared_ptr<RawWriterSlot> raw_writer = std::make_shared<RawWriterSlot>();
    std::unique_ptr<VerazedWindow> window;
};

TEST_F(DeviceTest, StartupChoiceTriesSavedThenDefaultThenEveryListedDevice) {
    struct Case {
        const char* what;
        std::string saved;
        // A function instead of a finished configuration, because each round creates its own
        // configuration and pipe and the case has to fill in that one.
        std::function<void(AlsaTestConfig&, const fs::path& fifo)> devices;
        std::string name;
        // Set when a saved device could not be opened; it names the device to wait for. With no
        // saved device it stays empty, even if nothing at all could be opened.
        std::optional<std::string> missing;
        // Where no device opens, the choice still reports two channels, so the callers have a
        // usable count.
        std::uint16_t channels;
        std::vector<std::string> trace;  // expected lines, in this order
        bool streaming;
    };
    const Case cases[] = {
        {"saved device present",
         "Mikro",
         [](AlsaTestConfig& a, const fs::path& f) { test::add_fifo_input(a, "mic", "Mikro", f, 4); },
         "Mikro",
         std::nullopt,
         4,
         {"── Geräte-Öffnung ──", "Backend: Default", "source_device_id: 'Mikro'", "asio_device: ''",
          "resolved device_id: 'Mikro'", "OK: Gerät 'Mikro' aus Config geöffnet"},
         true},
        {"saved device missing: no other device is tried",
         "Fehlt",
         [](AlsaTestConfig& a, const fs::path& f) {
             // A working device exists and is even made the default, yet the saved name must not
             // be replaced by it. The user would otherwise record from the wrong input without
             // noticing.
             test::add_fifo_input(a, "mic", "Mikro", f, 4);
             a.set_default("mic");
         },
         "Fehlt",
         "Fehlt",
         2,
         {"resolved device_id: 'Fehlt'",
          "'Fehlt' nicht verfügbar: Kein Audio-Eingabegerät gefunden – warte, bis es auftaucht"},
         false},
        {"third listed device opens",
         "",
         [](AlsaTestConfig& a, const fs::path& f) {
             // A and B are listed but cannot be opened and report 0 channels, so the search has to
             // go on after each failure until it reaches C. No default is set, so that step fails
             // first.
             a.add_broken("a", "A", AlsaTestConfig::Io::Input);
             a.add_broken("b", "B", AlsaTestConfig::Io::Input);
             test::add_fifo_input(a, "c", "C", f, 2);
         },
         "C",
         std::nullopt,
         2,
         {"Kein gespeichertes Gerät – suche beliebiges Eingabegerät...",
          "Default-Gerät nicht verfügbar: Kein Audio-Eingabegerät gefunden",
          "3 Eingabegeräte gefunden, probiere durch...", "  Versuche 'A' (0 Kanäle)...", "  FEHLER: 'A': ",
          "  Versuche 'B' (0 Kanäle)...", "  FEHLER: 'B': ", "  Versuche 'C' (2 Kanäle)...", "  OK: 'C' geöffnet"},
         true},
        {"no device at all",
         "",
         [](AlsaTestConfig&, const fs::path&) {},
         "",
         std::nullopt,
         2,
         {"Default-Gerät nicht verfügbar: Kein Audio-Eingabegerät gefunden", "0 Eingabegeräte gefunden",
          "Kein Gerät aus der Liste konnte geöffnet werden", "KRITISCH: Kein einziges Eingabegerät gefunden!"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AlsaTestConfig alsa;
        PacedFifo fifo(alsa.dir() / "in.fifo", 4, test::ramp_sample);
        c.devices(alsa, fifo.path());
        // Comes after the case has described its devices and before the first open, because this
        // puts the configuration into effect.
        alsa.apply();
        config::VerazedConfig cfg = config::default_verazed_config();
        cfg.source_device_id = c.saved;

        testing::internal::CaptureStderr();
        // The last argument is the test mode; with false the real devices are tried.
        const DeviceChoice choice = open_startup_device(*device, cfg, false);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(choice.name, c.name);
        EXPECT_EQ(choice.missing_device, c.missing);
        EXPECT_EQ(choice.channels, c.channels);
        EXPECT_EQ(streaming(), c.streaming);
        // Each search starts where the previous line was found, so the lines must come in the
        // listed order while other output may stand between them. A line that is missing leaves
        // the position unchanged, and the rest are still checked.
        std::size_t at = 0;
        for (const std::string& line : c.trace) {
            const auto found = err.find("[tovu_verazed] " + line, at);
            EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << err;
            if (found != std::string::npos) at = found;
        }
        // The pipe and the configuration end with this round, so the stream reading from them is
        // closed first. It also gives the next round a closed state to start from.
        close_stream();
    }
}

TEST_F(DeviceTest, StartupChoiceTakesAWorkingDefaultDevice) {
    test::DefaultFifoInput input("mic", "Mikro", 4);
    testing::internal::CaptureStderr();
    const DeviceChoice choice = open_startup_device(*device, config::default_verazed_config(), false);
    const std::string err = testing::internal::GetCapturedStderr();
    std::string running_name;
    {
        // The name is read under the lock, and the braces release it before the checks. The
        // expected name is taken from the running state, so the test does not depend on what the
        // default device is called. Without a name the "?" makes the comparison fail.
        std::lock_guard lock(device->audio_lock);
        running_name = device->state.device_name.value_or("?");
    }
    EXPECT_EQ(choice.name, running_name);
    EXPECT_FALSE(choice.missing_device);
    EXPECT_EQ(choice.channels, 4u);
    EXPECT_NE(err.find(fmt::format("[tovu_verazed] OK: Default-Gerät '{}' geöffnet (4 Kanäle)", running_name)),
              std::string::npos)
        << err;
}

TEST_F(DeviceTest, TestModeOpensNothingAndPrintsNothing) {
    testing::internal::CaptureStderr();
    // No ALSA configuration is set up here: test mode has to give its fixed name and two channels
    // without looking at a device.
    const DeviceChoice choice = open_startup_device(*device, config::default_verazed_config(), true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(choice.name, "Test Sine Generator");
    EXPECT_FALSE(choice.missing_device);
    EXPECT_EQ(choice.channels, 2u);
    EXPECT_FALSE(streaming());
}

TEST_F(DeviceTest, WatcherOpensTheSavedDeviceWhenItAppears) {
    // One round without a configured threshold and one with. It decides whether the watcher may
    // replace the running threshold by one that suits the device it opened.
    for (std::optional<float> configured : {std::optional<float>{}, std::optional<float>{-30.0f}}) {
        SCOPED_TRACE(configured ? "threshold configured" : "no threshold configured");
        close_stream();
        AlsaTestConfig absent;
        // The device is listed under the right name but cannot be opened, so the watcher has to go
        // on waiting instead of taking the name as proof.
        absent.add_broken("mic", "Testeingang", AlsaTestConfig::Io::Input);
        absent.apply();
        // This configuration is not applied. Just its text is used, to overwrite the file that is
        // already in effect.
        AlsaTestConfig present;
        PacedFifo fifo(present.dir() / "in.fifo", 4, test::ramp_sample);
        test::add_fifo_input(present, "mic", "Testeingang", fifo.path(), 4);

        // Both flags must be true for the watcher to keep waiting: the program runs and the device
        // is still missing.
        auto running = std::make_shared<std::atomic<bool>>(true);
        auto missing = std::make_shared<std::atomic<bool>>(true);
        auto threshold = std::make_shared<std::atomic<float>>(0.25f);
        window->set_waiting_for_device(true);
        window->set_status_line("Warte auf Gerät: Testeingang");
        test::LogCapture logs;
        // The context is copied into the lambda, so the thread has its own shared pointers and
        // does not refer to variables of this round.
        std::thread watcher([ctx = DeviceWatcherContext{window->as_weak(), running, missing, device, "Testeingang",
                                                        configured, device_channels, threshold,
                                                        std::chrono::milliseconds(50)}] { device_watcher(ctx); });
        // Long compared with the 50 ms given to the watcher, so several attempts can fail before
        // the device appears.
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(missing->load());
        EXPECT_FALSE(streaming());

        replace_alsa_file(absent.path(), present.text());
        // Window events are handled during the wait. This is an EXPECT on purpose: an ASSERT would
        // leave the test before join(), and destroying a thread that is still joinable ends the
        // whole process.
        EXPECT_TRUE(process_until([&] { return !missing->load(); }));
        watcher.join();

        EXPECT_TRUE(streaming());
        EXPECT_EQ(device_channels->get(), 4u);
        // With a configured value the running 0.25 stays as it is. It is not worked out again from
        // -30 dB, which would give about 0.032. Without one, the threshold becomes the smallest
        // step for the device's format.
        EXPECT_FLOAT_EQ(threshold->load(), configured ? 0.25f : 1e-6f) << "F32 device: one step is 1e-6";
        EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_verazed",
                                  "Gerät 'Testeingang' verfügbar geworden: 4 Kanäle, 48000 Hz"));
        // The device's blocks carry its format; the raw file and the
        // header's rate follow it when the audio thread writes them.
        ASSERT_TRUE(process_until([&] { return device->state.samples->queued_samples() > 0; }));
        // try_pop does not wait, which is why the queue is watched until it holds samples.
        const auto block = device->state.samples->try_pop();
        ASSERT_TRUE(block);
        EXPECT_EQ(block->channels, 4u);
        EXPECT_EQ(block->sample_rate, 48000u);
        EXPECT_EQ(shm_load(shm->header().sample_rate), 44100u);
        // The window is updated through posted events, so its status line is awaited. The checks
        // that follow rely on the other values having arrived with it.
        ASSERT_TRUE(process_until([&] { return window->status_line() == "Aufnahme auf: Testeingang"; }));
        EXPECT_FALSE(window->waiting_for_device());
        EXPECT_EQ(window->current_device(), "Testeingang");
        EXPECT_EQ(window->device_channel_count(), 4);
        // Closed before this round's pipe goes away, and so that the next round starts with no
        // stream.
        close_stream();
    }
}

TEST_F(DeviceTest, WatcherEndsWithoutOpeningWhenTheWaitIsOver) {
    AlsaTestConfig alsa;
    PacedFifo fifo(alsa.dir() / "in.fifo", 2, test::ramp_sample);
    test::add_fifo_input(alsa, "mic", "Testeingang", fifo.path(), 2);
    alsa.apply();
    // The first pair is a wait ended by a manual switch, the second a program that is shutting
    // down. The device can be opened the whole time, so a watcher that opens before it looks at
    // the flags would be caught.
    const std::pair<bool, bool> cases[] = {{true, false}, {false, true}};  // running, device_missing
    for (const auto& [running_value, missing_value] : cases) {
        auto running = std::make_shared<std::atomic<bool>>(running_value);
        auto missing = std::make_shared<std::atomic<bool>>(missing_value);
        auto threshold = std::make_shared<std::atomic<float>>(0.25f);
        std::thread watcher([ctx = DeviceWatcherContext{window->as_weak(), running, missing, device, "Testeingang",
                                                        std::nullopt, device_channels, threshold,
                                                        std::chrono::milliseconds(20)}] { device_watcher(ctx); });
        // No flag changes after the start, so the thread has to end by itself; otherwise this call
        // would hang.
        watcher.join();
        EXPECT_FALSE(streaming());
        EXPECT_EQ(device_channels->get(), 2u);
    }
}

TEST_F(DeviceTest, SwitchThreadSwitchesStoresAndReports) {
    AlsaTestConfig alsa;
    PacedFifo fifo(alsa.dir() / "in.fifo", 4, test::ramp_sample);
    test::add_fifo_input(alsa, "mic", "Mikro B", fifo.path(), 4);
    alsa.apply();
    config::VerazedConfig cfg = config::default_verazed_config();
    // Differs from the defaults, so the comparison after the switch would show if the thread wrote
    // fresh settings instead of changing the device in the loaded ones.
    cfg.active_channels = {1, 3};
    ASSERT_TRUE(config::save_verazed_config(cfg));
    // Set as the callback leaves it when it hands the context over. Clearing it is the thread
    // function's job.
    auto in_progress = std::make_shared<std::atomic<bool>>(true);

    testing::internal::CaptureStderr();
    // Called directly, so it has finished when the next line runs. Its window update is still
    // waiting as an event and is handled by process_until further down.
    run_switch_thread(SwitchContext{"Mikro B", in_progress, device, device_channels, window->as_weak()});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(in_progress->load());
    EXPECT_TRUE(streaming());
    EXPECT_EQ(device_channels->get(), 4u);
    EXPECT_NE(err.find("[tovu_verazed] OK: Gerät 'Mikro B' aktiv (4 Kanäle)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[tovu_verazed] Gerät 'Mikro B' in Config gespeichert\n"), std::string::npos) << err;
    cfg.source_device_id = "Mikro B";
    EXPECT_EQ(config::load_verazed_config(), cfg) << "only the device changes";
    ASSERT_TRUE(process_until([&] { return window->status_line() == "Aufnahme auf: Mikro B"; }));
    EXPECT_EQ(window->current_device(), "Mikro B");
    EXPECT_EQ(window->device_channel_count(), 4);

    // Unreadable settings: the switch stands, nothing is written.
    test::write_file(home.work_dir() / "verazed_config.json", "\xff");
    // Set again by hand for the second switch. The device is already open at this point, so this
    // also covers a switch to the device in use.
    in_progress->store(true);
    testing::internal::CaptureStderr();
    run_switch_thread(SwitchContext{"Mikro B", in_progress, device, device_channels, window->as_weak()});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[tovu_verazed] FEHLER: VerazedConfig nicht ladbar!\n"),
              std::string::npos);
    // The new device stays open although its name could not be stored, and the flag is cleared on
    // this path too.
    EXPECT_TRUE(streaming());
    EXPECT_FALSE(in_progress->load());
    EXPECT_EQ(test::read_file(home.work_dir() / "verazed_config.json"), "\xff");
}

TEST_F(DeviceTest, FailedSwitchLeavesSettingsAndChannelsAndShowsTheError) {
    AlsaTestConfig alsa;
    // An empty configuration, so opening "Nope" has to fail.
    alsa.apply();
    const std::string before = test::read_file(home.work_dir() / "verazed_config.json");
    // Neither the fixture's 2 nor a count some device here reports, so a failed switch that
    // touches the value would show.
    device_channels->set(6);
    auto in_progress = std::make_shared<std::atomic<bool>>(true);
    test::LogCapture logs;
    testing::internal::CaptureStderr();
    run_switch_thread(SwitchContext{"Nope", in_progress, device, device_channels, window->as_weak()});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[tovu_verazed] FEHLER: Gerätewechsel 'Nope' gescheitert: Kein Audio-Eingabegerät gefunden\n");
    // Just as important after a failure: if the flag stayed set, the callbacks would refuse each
    // later switch as already running.
    EXPECT_FALSE(in_progress->load());
    EXPECT_EQ(device_channels->get(), 6u);
    EXPECT_EQ(test::read_file(home.work_dir() / "verazed_config.json"), before);
    EXPECT_TRUE(logs.contains(log::Level::Error, "tovu_verazed::callbacks",
                              "Gerätewechsel fehlgeschlagen: Kein Audio-Eingabegerät gefunden"));
    // The user sees the same reason in the window that stderr and the log give.
    ASSERT_TRUE(process_until([&] { return window->status_line() == "Fehler: Kein Audio-Eingabegerät gefunden"; }));
}

TEST_F(DeviceTest, RawSessionRewritesOnlyTheFormatFileWhileTheRawFileIsEmpty) {
    auto writer = capture::RawWriter::open_append(session.path() / "session.raw");
    ASSERT_TRUE(writer);
    raw_writer = std::make_shared<RawWriterSlot>(std::move(*writer));
    // With a fixed rate the call for 44100 Hz changes nothing. Both sessions share slot, header
    // and folder, so the second one starts from an untouched state just because of that.
    RawSession fixed(session.path(), {2, 48000}, raw_writer, selection, shm, /*fixed_rate=*/true);
    fixed.set_sample_rate(44100);
    EXPECT_EQ(fixed.format(), (config::RawSessionFormat{2, 48000})) << "the test tone's rate is fixed";

    RawSession session_format(session.path(), {2, 48000}, raw_writer, selection, shm);
    // A rate of 0 is no usable rate and is ignored, so neither the format file nor the header can
    // receive it.
    session_format.set_sample_rate(0);
    EXPECT_EQ(session_format.format(), (config::RawSessionFormat{2, 48000}));
    // The raw file holds no samples, so nothing in it would be misread at the new rate. Header and
    // format file are rewritten and session.raw stays where it is.
    session_format.set_sample_rate(96000);
    EXPECT_EQ(session_format.format(), (config::RawSessionFormat{2, 96000}));
    EXPECT_EQ(shm_load(shm->header().sample_rate), 96000u);
    EXPECT_EQ(test::set_aside_files(session.path()).size(), 0u);
    EXPECT_EQ(test::read_file(session.path() / "session_format.json"),
              "{\n  \"channels\": 2,\n  \"sample_rate\": 96000\n}");
    EXPECT_TRUE(fs::exists(session.path() / "session.raw"));

    // Data still in the writer's buffer counts as data.
    raw_writer->with([](std::optional<capture::RawWriter>& w) {
        const std::vector<float> one{1.0f};
        // Four bytes without a flush. The file on disk may still look empty, so a check of its
        // size alone would mix these samples with the new format.
        ASSERT_TRUE(w->write(capture::sample_bytes(one)));
    });
    // From two channels to one, with data present: the file is set aside. Channel 0 alone gives a
    // count of 1 and mask 1.
    session_format.set_channels({0});
    EXPECT_EQ(test::set_aside_files(session.path()).size(), 1u);
    EXPECT_EQ(selection->get(), std::vector<std::uint16_t>{0});
    EXPECT_EQ(shm_load(shm->header().channels), 1u);
    EXPECT_EQ(shm_load(shm->header().channel_mask), 1u);
}

}  // namespace
}  // namespace tovu::verazed

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}
