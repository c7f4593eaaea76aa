// Which input device the capture program records from: the choice at start,
// the watcher that waits for a missing saved device, the Switch-Thread and
// the device listing off the UI thread. The devices are ALSA PCMs of the
// test's own configuration (paced pipes, and cards that do not exist).
#include "device/device_choice.hpp"
#include "device/device_threads.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "qt_test_support/ui_test.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "testing/capture_test_support.hpp"
#include "tovu/audio/channel_selection.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/settings/verazed.hpp"

#include <QApplication>
#include "app/window_views.hpp"
#include "common/view_model.hpp"
#include "common/workers.hpp"
#include "settings/settings_store.hpp"
#include "window/window_fill.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovu::verazed {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::AlsaTestConfig;
using test::PacedFifo;
using test::ui::process_until;

// Rewrites an ALSA configuration file so that the next ALSA call of this
// process reads it again (ALSA looks at the file's modification time).
void replace_alsa_file(const fs::path& file, const std::string& text) {
    // The new time is derived from the old one, not from the clock. Two writes within one step of
    // a coarse timestamp would otherwise look like the same file, and ALSA would keep the
    // configuration it has already read.
    const auto old_time = fs::last_write_time(file);
    test::write_file(file, text);
    fs::last_write_time(file, old_time + 10s);
}

// Gives each test its own device state, capture state and window. TearDown runs after the locals
// of the test body are gone, so a test that must close the stream while its pipe still exists
// calls close_stream() itself.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto win = VerazedWindow::create();
        ASSERT_TRUE(win) << win.error().message();
        window = std::move(*win);
    }
    void TearDown() override { close_stream(); }

    // Takes audio_lock itself, so call it without holding the lock. It is also called when nothing
    // is open, as after the test mode and the failed switch.
    void close_stream() {
        std::lock_guard lock(device->audio_lock);
        audio::close_stream(device->state);
    }
    bool streaming() {
        std::lock_guard lock(device->audio_lock);
        return device->state.stream.has_value();
    }

    // Declared first and therefore destroyed last: the window and the shared states go before the
    // home directory does.
    test::TempHome home;
    std::shared_ptr<audio::LockedDeviceState> device = std::make_shared<audio::LockedDeviceState>();
    std::shared_ptr<CaptureShared> shared = std::make_shared<CaptureShared>();
    std::unique_ptr<VerazedWindow> window;
};

// Each row builds an ALSA configuration of its own, runs the start-up choice against it and
// compares the returned choice, the stream state and the order of the lines on standard error. The
// rows cover the saved device found, the saved device missing, the search through the list, and
// two ways of ending with nothing.
TEST_F(DeviceTest, StartupChoiceTriesSavedThenDefaultThenEveryListedDevice) {
    struct Case {
        const char* what;
        std::string saved;
        std::function<void(AlsaTestConfig&, const fs::path& fifo)> devices;
        std::string name;
        std::optional<std::string> missing;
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
             // This device works and is the default, so a fallback would succeed and show up as an
             // open stream with 4 channels. The expected result is the missing name, 2 channels
             // and no stream.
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
             // Both broken entries are listed with 0 channels and fail when opened, so the search
             // has to go on after an error to reach 'C'. The expected FEHLER lines stop after the
             // colon because the error text that follows is not part of the check.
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
        {"only ALSA's null device, which records silence: nothing is open",
         "",
         [](AlsaTestConfig& a, const fs::path&) {
             // The null device is counted in the listing, hence "1 Eingabegeräte gefunden", and
             // yet the choice must end as if there were no device. Opening it would look like
             // success while recording nothing but silence.
             a.add_pcm("null", "type null", "Discard all samples (playback) or generate zero samples (capture)");
         },
         "",
         std::nullopt,
         2,
         {"1 Eingabegeräte gefunden", "Kein Gerät aus der Liste konnte geöffnet werden",
          "KRITISCH: Kein einziges Eingabegerät gefunden!"},
         false},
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
        // Made for each row, also for those that ignore the path, so that the row's function can
        // simply point a device at it. Rows that declare 2 channels use only the path and their
        // own channel count.
        PacedFifo fifo(alsa.dir() / "in.fifo", 4, test::ramp_sample);
        c.devices(alsa, fifo.path());
        alsa.apply();
        settings::VerazedConfig cfg = settings::default_verazed_config();
        cfg.source_device_id = c.saved;

        testing::internal::CaptureStderr();
        // The last argument is the test mode, off here. With it on, nothing is opened or printed,
        // as TestModeOpensNothingAndPrintsNothing checks.
        const DeviceChoice choice = open_startup_device(*device, cfg, false);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(choice.name, c.name);
        EXPECT_EQ(choice.missing_device, c.missing);
        EXPECT_EQ(choice.channels, c.channels);
        EXPECT_EQ(streaming(), c.streaming);
        // The search for a line starts where the previous one was found, which enforces the order.
        // A line that is not found leaves the position alone, so one missing line gives one
        // failure and the lines after it are still checked.
        std::size_t at = 0;
        for (const std::string& line : c.trace) {
            const auto found = err.find("[tovu_verazed] " + line, at);
            EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << err;
            if (found != std::string::npos) at = found;
        }
        // Closes the stream while this row's configuration and pipe still exist; they are
        // destroyed at the end of the iteration. The next row then starts with nothing open, which
        // its streaming() check relies on.
        close_stream();
    }
}

// A machine whose only input is ALSA's null device: the window says that no
// input device is open, in red, whatever the recording mode, until a device
// is chosen.
TEST_F(DeviceTest, WithoutARealInputTheWindowSaysSoInEveryMode) {
    AlsaTestConfig alsa;
    alsa.add_pcm("null", "type null", "Discard all samples (playback) or generate zero samples (capture)");
    alsa.apply();
    testing::internal::CaptureStderr();
    const DeviceChoice choice = open_startup_device(*device, settings::default_verazed_config(), false);
    (void)testing::internal::GetCapturedStderr();
    fill_window(*window,
                WindowFill{.device_channels = choice.channels, .device_name = choice.name, .channels = {0, 1}});
    const std::string none = "Kein Eingabegerät geöffnet – es wird nichts aufgenommen";
    EXPECT_FALSE(window->recording().device_open());
    EXPECT_EQ(window->recording().status_line().toStdString(), none);
    // Recording and armed would each normally put their own text on the status line. With
    // device_open false both must leave the warning standing, otherwise the operator would read
    // that a recording runs while there is no input.
    show_recording_state(*window, true);
    EXPECT_EQ(window->recording().status_line().toStdString(), none);
    show_armed_state(*window);
    EXPECT_EQ(window->recording().status_line().toStdString(), none);
    // A successful switch is what sets device_open again. The same call as before,
    // show_recording_state with true, now gives "Aufnahme läuft", so the warning was tied to the
    // missing device and not to the mode.
    show_switch_success(*window, "Mikro", 2, CaptureMode::Recording);
    EXPECT_TRUE(window->recording().device_open());
    show_recording_state(*window, true);
    EXPECT_EQ(window->recording().status_line().toStdString(), "Aufnahme läuft");
}

TEST_F(DeviceTest, StartupChoiceTakesAWorkingDefaultDevice) {
    test::DefaultFifoInput input("mic", "Mikro", 4);
    testing::internal::CaptureStderr();
    const DeviceChoice choice = open_startup_device(*device, settings::default_verazed_config(), false);
    const std::string err = testing::internal::GetCapturedStderr();
    std::string running_name;
    {
        std::lock_guard lock(device->audio_lock);
        // The expected name is read from the device state instead of being written out, so the
        // test holds whichever name the default device is opened under. If no name was stored, "?"
        // makes the comparison fail instead of reading an empty optional.
        running_name = device->state.device_name.value_or("?");
    }
    EXPECT_EQ(choice.name, running_name);
    EXPECT_FALSE(choice.missing_device);
    EXPECT_EQ(choice.channels, 4u);
    EXPECT_NE(err.find(fmt::format("[tovu_verazed] OK: Default-Gerät '{}' geöffnet (4 Kanäle)", running_name)),
              std::string::npos)
        << err;
}

// In test mode the choice is filled in without touching the device state: a generator name, 2
// channels, nothing missing and no stream. The empty standard error shows that the opening trace
// is skipped as well.
TEST_F(DeviceTest, TestModeOpensNothingAndPrintsNothing) {
    testing::internal::CaptureStderr();
    const DeviceChoice choice = open_startup_device(*device, settings::default_verazed_config(), true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(choice.name, "Test Sine Generator");
    EXPECT_FALSE(choice.missing_device);
    EXPECT_EQ(choice.channels, 2u);
    EXPECT_FALSE(streaming());
}

TEST_F(DeviceTest, WatcherOpensTheSavedDeviceWhenItAppears) {
    shared->mode.store(CaptureMode::Recording);  // the line names the device while it records
    // One round without and one with a configured threshold. Without one, the watcher sets the
    // threshold from the sample format of the opened device; with one, it must leave the running
    // value alone.
    for (std::optional<float> configured : {std::optional<float>{}, std::optional<float>{-30.0f}}) {
        SCOPED_TRACE(configured ? "threshold configured" : "no threshold configured");
        close_stream();
        AlsaTestConfig absent;
        absent.add_broken("mic", "Testeingang", AlsaTestConfig::Io::Input);
        absent.apply();
        // Only the text of this configuration is used, written later over the file that ALSA
        // already reads, so apply() is not called on it. The object must still outlive the watcher
        // because its directory holds the pipe the device reads from.
        AlsaTestConfig present;
        PacedFifo fifo(present.dir() / "in.fifo", 4, test::ramp_sample);
        test::add_fifo_input(present, "mic", "Testeingang", fifo.path(), 4);

        auto missing = std::make_shared<std::atomic<bool>>(true);
        // A marker that neither path would produce: -30 dB is an amplitude of about 0.032 and the
        // value for an F32 device is 1e-6. Finding 0.25 afterwards therefore means that the
        // watcher did not write the threshold at all.
        shared->threshold_amplitude.store(0.25f);
        window->devices().set_waiting_for_device(true);
        window->recording().set_status_line("Warte auf Gerät: Testeingang");
        test::LogCapture logs;
        // A 50 ms interval leaves room for several failed tries within the 300 ms sleep below. The
        // context is captured by value, and the jthread is declared after the objects it uses, so
        // leaving the test early stops and joins it before they are destroyed.
        std::jthread watcher([ctx = DeviceWatcherContext{make_window_views(*window).devices, shared, missing, device,
                                                         "Testeingang", configured, std::chrono::milliseconds(50)}](
                                 std::stop_token stop) { device_watcher(ctx, stop); });
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(missing->load());
        EXPECT_FALSE(streaming());

        replace_alsa_file(absent.path(), present.text());
        // The wait processes UI events too, because the watcher reports through closures posted to
        // this thread. Its join follows before the results are read, so nothing the thread does
        // after clearing the flag is missed.
        EXPECT_TRUE(process_until([&] { return !missing->load(); }));
        watcher.join();

        EXPECT_TRUE(streaming());
        EXPECT_EQ(shared->device_channels.load(), 4u);
        EXPECT_FLOAT_EQ(shared->threshold_amplitude.load(), configured ? 0.25f : 1e-6f)
            << "F32 device: one step is 1e-6";
        EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_verazed",
                                  "Gerät 'Testeingang' verfügbar geworden: 4 Kanäle, 48000 Hz"));
        // The device's ring carries its format; the raw file and the
        // header's rate follow it when the audio thread reads it.
        std::shared_ptr<audio::CaptureRing> ring;
        {
            std::lock_guard lock(device->audio_lock);
            // Copies the shared pointer under the lock, so the ring stays alive for the checks
            // below without audio_lock being held.
            ring = device->state.ring;
        }
        ASSERT_TRUE(ring);
        EXPECT_EQ(ring->channels(), 4u);
        EXPECT_EQ(ring->sample_rate(), 48000u);
        // Recording: the line names the device.
        ASSERT_TRUE(process_until(
            [&] { return window->recording().status_line().toStdString() == "Aufnahme auf: Testeingang"; }));
        EXPECT_FALSE(window->devices().waiting_for_device());
        EXPECT_EQ(window->devices().current_device().toStdString(), "Testeingang");
        EXPECT_EQ(window->devices().device_channel_count(), 4);
        close_stream();
    }
}

// The device is present and would open in each of the three cases. A stream at the end would
// therefore mean that the watcher tried the device without first checking whether its wait was
// over.
TEST_F(DeviceTest, WatcherEndsWithoutOpeningWhenTheWaitIsOver) {
    AlsaTestConfig alsa;
    PacedFifo fifo(alsa.dir() / "in.fifo", 2, test::ramp_sample);
    test::add_fifo_input(alsa, "mic", "Testeingang", fifo.path(), 2);
    alsa.apply();
    // The wait is given up, the program ends, or the watcher is asked to
    // stop (at shutdown) while it sleeps a long interval.
    const std::tuple<bool, bool, bool> cases[] = {{true, false, false}, {false, true, false}, {true, true, true}};
    for (const auto& [running_value, missing_value, stop_it] : cases) {
        shared->running.store(running_value);
        auto missing = std::make_shared<std::atomic<bool>>(missing_value);
        // In the third case neither flag ends the wait, only the stop request does. If that did
        // not interrupt the sleep, the join below would take a full minute; the other two cases
        // poll every 20 ms to notice their flag.
        const auto interval = stop_it ? std::chrono::milliseconds(60000) : std::chrono::milliseconds(20);
        std::jthread watcher(
            [ctx = DeviceWatcherContext{make_window_views(*window).devices, shared, missing, device, "Testeingang",
                                        std::nullopt, interval}](std::stop_token stop) { device_watcher(ctx, stop); });
        if (stop_it) watcher.request_stop();
        watcher.join();
        EXPECT_FALSE(streaming());
        EXPECT_EQ(shared->device_channels.load(), 2u);
    }
}

TEST_F(DeviceTest, SwitchThreadSwitchesStoresAndReports) {
    AlsaTestConfig alsa;
    PacedFifo fifo(alsa.dir() / "in.fifo", 4, test::ramp_sample);
    test::add_fifo_input(alsa, "mic", "Mikro B", fifo.path(), 4);
    alsa.apply();
    settings::VerazedConfig cfg = settings::default_verazed_config();
    // A channel choice set on purpose, so that the comparison of the whole configuration further
    // down notices if storing the device name also resets or rewrites other settings.
    cfg.active_channels = {1, 3};
    auto store = std::make_shared<SettingsStore>(cfg, true);
    auto in_progress = std::make_shared<std::atomic<bool>>(true);

    shared->mode.store(CaptureMode::Recording);  // the line names the device while it records
    testing::internal::CaptureStderr();
    // Runs the thread body directly on the test's thread, which is also the UI thread. The closure
    // it posts can therefore not run before process_until below, while the device, the flag and
    // the settings can be checked at once.
    run_switch_thread(SwitchContext{"Mikro B", in_progress, device, shared, store, make_window_views(*window).devices});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(in_progress->load());
    EXPECT_TRUE(streaming());
    EXPECT_EQ(shared->device_channels.load(), 4u);
    EXPECT_NE(err.find("[tovu_verazed] OK: Gerät 'Mikro B' aktiv (4 Kanäle)\n"), std::string::npos) << err;
    // The store is flushed before the comparison because load_verazed_config reads the saved
    // settings, not the store's copy in memory.
    ASSERT_TRUE(store->flush());
    cfg.source_device_id = "Mikro B";
    EXPECT_EQ(settings::load_verazed_config(), cfg) << "only the device changes";
    ASSERT_TRUE(
        process_until([&] { return window->recording().status_line().toStdString() == "Aufnahme auf: Mikro B"; }));
    EXPECT_EQ(window->devices().current_device().toStdString(), "Mikro B");
    EXPECT_EQ(window->devices().device_channel_count(), 4);
}

TEST_F(DeviceTest, FailedSwitchLeavesSettingsAndChannelsAndShowsTheError) {
    AlsaTestConfig alsa;
    alsa.apply();
    auto store = std::make_shared<SettingsStore>(settings::default_verazed_config(), true);
    // A value that differs from the initial 2, so a failed switch that reset or overwrote the
    // channel count would be noticed.
    shared->device_channels.store(6);
    auto in_progress = std::make_shared<std::atomic<bool>>(true);
    test::LogCapture logs;
    testing::internal::CaptureStderr();
    run_switch_thread(SwitchContext{"Nope", in_progress, device, shared, store, make_window_views(*window).devices});
    // Compared as a whole, so any additional line on standard error fails too. This text names the
    // device asked for, whereas the log entry and the status line below carry only the reason.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[tovu_verazed] FEHLER: Gerätewechsel 'Nope' gescheitert: Kein Audio-Eingabegerät gefunden\n");
    EXPECT_FALSE(in_progress->load());
    EXPECT_EQ(shared->device_channels.load(), 6u);
    EXPECT_EQ(store->get(), settings::default_verazed_config());
    EXPECT_TRUE(logs.contains(log::Level::Error, "tovu_verazed::callbacks",
                              "Gerätewechsel fehlgeschlagen: Kein Audio-Eingabegerät gefunden"));
    ASSERT_TRUE(process_until(
        [&] { return window->recording().status_line().toStdString() == "Fehler: Kein Audio-Eingabegerät gefunden"; }));
}

// The device in use is being opened again and its opening does not return
// (its input is a pipe without a writer) while the operator chooses another
// device: the switch does not wait for it without end; it gives up within a
// few seconds and says why, and the device list shows the device in use
// again, not the one picked.
TEST_F(DeviceTest, ASwitchDoesNotWaitForAnOpeningThatDoesNotReturn) {
    AlsaTestConfig alsa;
    const fs::path hanging_fifo = alsa.dir() / "haengt.fifo";
    test::add_hanging_input(alsa, "haengt", "Hängt", hanging_fifo);
    PacedFifo fifo(alsa.dir() / "in.fifo", 2, test::ramp_sample);
    test::add_fifo_input(alsa, "mic", "Mikro B", fifo.path(), 2);
    alsa.apply();
    auto store = std::make_shared<SettingsStore>(settings::default_verazed_config(), true);
    auto in_progress = std::make_shared<std::atomic<bool>>(true);

    // Index 0 is the device in use and index 1 the one picked. chooseDevice moves the selection to
    // 1 before any switch has happened, which is the state a refused switch has to undo.
    show_device_list(*window, {{"Hängt", "haengt"}, {"Mikro B", "mic"}});
    window->devices().set_current_device("haengt");
    sync_device_indices(*window);
    window->devices().chooseDevice(1, QStringLiteral("Mikro B"));
    ASSERT_EQ(window->devices().device_index(), 1);

    std::atomic<bool> opening{false};
    // Holds audio_lock for as long as the opening hangs, which is exactly what the switch runs
    // into. The flag is set only once the lock is held, so the switch cannot get there first.
    std::thread reopen([&] {
        std::lock_guard lock(device->audio_lock);
        opening = true;
        (void)audio::open_device(device->state, "Hängt");
    });
    while (!opening) std::this_thread::sleep_for(1ms);
    // The flag is set just before open_device is called; the pause gives that call time to reach
    // the pipe and block there.
    std::this_thread::sleep_for(200ms);
    const auto asked = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    // Runs on a thread of its own so that the waiting can be measured from here. The loop below
    // gives up after 8 s, so a switch that never returns shows as a failed expectation, not as an
    // endless loop.
    std::thread switcher([&] {
        run_switch_thread(
            SwitchContext{"Mikro B", in_progress, device, shared, store, make_window_views(*window).devices});
    });
    while (in_progress->load() && std::chrono::steady_clock::now() - asked < 8s) std::this_thread::sleep_for(10ms);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_FALSE(in_progress->load()) << "the switch still waits for the opening";
    // The switch may wait kSwitchLockWait, 2 s, for the lock; the rest of the 4 s is margin for a
    // slow machine.
    EXPECT_LT(waited, 4.0);
    // Events are processed while the opening still hangs, so the message can only come from the
    // switch that gave up. The result is kept and judged later, once both threads have ended and
    // standard error is no longer captured.
    const bool shown =
        process_until([&] { return window->recording().status_line().contains(QStringLiteral("antwortet nicht")); });

    // The pipe gets a writer: the opening returns, and a switch now works.
    const int writer = ::open(hanging_fifo.c_str(), O_WRONLY | O_CLOEXEC);
    // Opening a pipe for writing waits for a reader in turn. The hanging opening is that reader,
    // so the two release each other.
    ASSERT_GE(writer, 0);
    // This join also means that audio_lock is free again, which the second switch below needs.
    reopen.join();
    switcher.join();
    ::close(writer);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(shown) << window->recording().status_line().toStdString();
    EXPECT_EQ(window->devices().device_index(), 0) << "the list names the device picked, not the one in use";
    EXPECT_EQ(store->get().source_device_id, "") << "a switch that did not happen is not saved";
    // The first switch cleared the flag at its end, so it is set again, as it was for the first
    // run.
    in_progress->store(true);
    run_switch_thread(SwitchContext{"Mikro B", in_progress, device, shared, store, make_window_views(*window).devices});
    EXPECT_TRUE(streaming());
    EXPECT_EQ(store->get().source_device_id, "Mikro B");
}

// Listing the devices opens every one of them, which can take long or hang
// (here: a device whose input is a pipe nobody writes to, so opening it
// waits). The listing runs on a thread of its own, so the UI thread goes on;
// and it does not wait for the hanging device: the list shows every device
// at once, the hanging one among them (it is the one in use), and a refresh
// meanwhile lists again.
TEST_F(DeviceTest, DeviceListingNeverHoldsUpTheUiThreadNorWaitsForAHangingDevice) {
    AlsaTestConfig alsa;
    const fs::path fifo = alsa.dir() / "haengt.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // An ALSA file device over the null device that takes its samples from the pipe. Opening a
    // pipe for reading blocks until someone opens it for writing, and that is what makes this
    // device hang.
    const std::string hanging =
        "type file\n  slave.pcm { type null }\n  format \"raw\"\n  file \"/dev/null\"\n  infile " +
        AlsaTestConfig::quote(fifo.string());
    alsa.add_pcm("mic_a", "type null", "Mikro A", AlsaTestConfig::Io::Input)
        .add_pcm("haengt", hanging, "Hängt", AlsaTestConfig::Io::Input);
    alsa.apply();
    Workers workers;
    DeviceLister lister(make_window_views(*window).devices, [&](std::function<void(std::stop_token)> body) {
        workers.spawn("tovu-devlist", std::move(body));
    });
    window->devices().set_current_device("Hängt");
    const auto names = [&] { return utf8_list(window->devices().device_names()); };

    const auto before = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    lister.refresh(true);
    // Comes while the first listing is still marked as busy.
    lister.refresh(true);  // one listing at a time: dropped
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << "the UI thread waited for the listing";
    // The result is posted to the UI thread, so the names change only while events are processed.
    // Two names arriving here, with no writer on the pipe yet, show that the list was not held
    // back by the hanging device.
    EXPECT_TRUE(process_until([&] { return names().size() == 2; })) << testing::PrintToString(names());
    EXPECT_EQ(names(), (std::vector<std::string>{"Mikro A", "Hängt"}));
    EXPECT_EQ(window->devices().device_index(), 1);

    // While the device still hangs, a refresh lists the configuration as it
    // is now.
    AlsaTestConfig more;
    more.add_pcm("mic_a", "type null", "Mikro A", AlsaTestConfig::Io::Input)
        .add_pcm("haengt", hanging, "Hängt", AlsaTestConfig::Io::Input)
        .add_pcm("mic_b", "type null", "Mikro B", AlsaTestConfig::Io::Input);
    more.apply();
    lister.refresh(true);
    EXPECT_TRUE(process_until([&] { return names().size() == 3; })) << testing::PrintToString(names());
    EXPECT_EQ(names(), (std::vector<std::string>{"Mikro A", "Hängt", "Mikro B"}));
    EXPECT_EQ(window->devices().device_index(), 1);
    // The pipe still has no writer, so the listing threads must be able to end while the opening
    // hangs. A listing that waited for the device would exceed the 5 s.
    EXPECT_TRUE(workers.stop_and_join(5s));
    const std::string err = testing::internal::GetCapturedStderr();
    // Checks the beginning of the output only, since the second listing writes its own lines after
    // the first.
    EXPECT_TRUE(err.starts_with("[tovu_verazed] Geräteliste aktualisiert: 2 Geräte\n")) << err;
    EXPECT_NE(err.find("[tovu_verazed]   'Hängt' (antwortet nicht beim Öffnen)\n"), std::string::npos) << err;

    // The device gets a writer: its opening ends, and the next listing
    // opens it again and reads its configuration.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // Listed repeatedly because the old opening may need a moment to end, and until then the
    // device can still count as not answering. The writer is closed only after this loop: each
    // listing opens the pipe again and would block without one.
    EXPECT_TRUE(process_until([] {
        auto listed = audio::list_input_device_names();
        return listed && std::ranges::any_of(*listed, [](const audio::InputDeviceInfo& d) {
                   return d.alsa_id == "haengt" && d.answered && d.can_capture;
               });
    }));
    ::close(writer);
}

TEST_F(DeviceTest, AFailedListingChangesNothing) {
    // Puts a known list and selection in place, so that an emptied list or a lost selection after
    // the failure would be visible.
    window->devices().set_device_names({"Alt"});
    window->devices().set_current_device("Alt");
    sync_device_indices(*window);
    AlsaTestConfig alsa;
    alsa.add_raw("pcm.kaputt { type");  // not a configuration ALSA can read
    alsa.apply();
    Workers workers;
    DeviceLister lister(make_window_views(*window).devices, [&](std::function<void(std::stop_token)> body) {
        workers.spawn("tovu-devlist", std::move(body));
    });

    test::LogCapture logs;
    testing::internal::CaptureStderr();
    lister.refresh(true);
    // There is no change to wait for here, so process_until would have no condition. Once the
    // worker has ended, whatever it posted is already queued, and draining the events runs it
    // before the window is checked.
    ASSERT_TRUE(workers.stop_and_join(10s));
    test::ui::drain_events();
    const std::string err = testing::internal::GetCapturedStderr();
    // Only the fixed beginning is compared; the rest of the line is the error's own text.
    EXPECT_TRUE(err.starts_with("[tovu_verazed] FEHLER: Geräteliste: Audio-Fehler: ")) << err;
    EXPECT_TRUE(logs.contains(log::Level::Error, "tovu_verazed::ui", "Geräteliste fehlgeschlagen: Audio-Fehler: "));
    EXPECT_EQ(utf8_list(window->devices().device_names()), std::vector<std::string>{"Alt"});
    EXPECT_EQ(window->devices().device_index(), 0);
}

}  // namespace
}  // namespace tovu::verazed

// The tests create windows and process posted closures, so they run under a QApplication instead
// of the plain GoogleTest main.
int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests<QApplication>(argc, argv);
}
