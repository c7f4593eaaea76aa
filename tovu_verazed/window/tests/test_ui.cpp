// What the capture program writes into its window: the first filling, the
// device list's indices, the posted updates and the clock texts.
#include "window/window_fill.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "app/window_views.hpp"
#include "common/view_model.hpp"
#include "qt_test_support/ui_test.hpp"
#include "recording/recording_feature.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "testing/capture_test_support.hpp"
#include "tovu/settings/verazed.hpp"

#include <QApplication>

namespace tovu::verazed {
namespace {

using test::AlsaTestConfig;
using test::ui::process_until;

// Gives each test a window of its own, created but not shown. Members are destroyed in reverse
// order, so the window goes first, while the temporary home and the ALSA configuration are still
// in place.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        alsa.apply();  // only the test's own devices
        auto created = VerazedWindow::create();
        ASSERT_TRUE(created) << created.error().message();
        window = std::move(*created);
    }

    test::TempHome home;
    AlsaTestConfig alsa;
    std::unique_ptr<VerazedWindow> window;
};

// Fills a fresh window per case and reads back what it shows. An empty device name stands for a
// start without an input device.
TEST_F(UiTest, FillWindowShowsDeviceStatusChannelsAndFormat) {
    struct Case {
        std::string device;
        bool idle;
        std::uint8_t format;
        std::string status;
        int channel_count;
        int index;
        std::string format_text;
    };
    // Without a device the status is the same whether idle or not, the channel count is 0 although
    // the fill says 4, and no list entry is selected. "Mikro B" is the second entry, hence index
    // 1.
    const Case cases[] = {
        {"Mikro B", false, 0, "Aufnahme läuft", 4, 1, "RAW"},
        {"Mikro B", true, 1, "Bereit (keine Aufnahme)", 4, 1, "Wav64"},
        {"", true, 0, "Kein Eingabegerät geöffnet – es wird nichts aufgenommen", 0, -1, "RAW"},
        {"", false, 0, "Kein Eingabegerät geöffnet – es wird nichts aufgenommen", 0, -1, "RAW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Called by hand to replace the window, so no value from the case before can satisfy an
        // expectation.
        SetUp();
        // Created inside the loop, so a warning logged in an earlier case does not count for this
        // one.
        test::LogCapture logs;
        // The list must be there before the fill, which looks up the device's index in it.
        window->devices().set_device_names({"Mikro A", "Mikro B"});
        fill_window(*window, WindowFill{.device_channels = 4,
                                        .device_name = c.device,
                                        .channels = {0, 2},
                                        .output_format_code = c.format,
                                        .idle = c.idle});
        EXPECT_EQ(window->recording().status_line().toStdString(), c.status);
        EXPECT_EQ(window->recording().device_open(), !c.device.empty());
        EXPECT_EQ(window->devices().device_channel_count(), c.channel_count);
        EXPECT_EQ(window->devices().device_index(), c.index);
        // No driver names were set, so there is nothing to select.
        EXPECT_EQ(window->devices().asio_driver_index(), -1);
        EXPECT_EQ(window->settings().active_channels_text().toStdString(), "0,2");
        // The layout text is built from the fill's four channels and stays the same without a
        // device, unlike the channel count above.
        EXPECT_EQ(window->settings().channel_layout_text().toStdString(), "Stereo (Gerät: 4 Kanäle, aktiv: 0, 2)");
        EXPECT_EQ(window->settings().output_format_text().toStdString(), c.format_text);
        EXPECT_EQ(utf8_list(window->devices().backend_names()), std::vector<std::string>{"Default"});
        EXPECT_EQ(window->devices().backend_index(), 0);
        EXPECT_EQ(window->devices().backend_description().toStdString(), "ALSA (Linux-Standard)");
        // Compares two truth values: the warning must appear when the device name is empty and
        // must be absent otherwise.
        EXPECT_EQ(logs.contains(log::Level::Warn, "tovu_verazed::ui", "Kein Audio-Eingabegerät beim Start verfügbar"),
                  c.device.empty());
    }
}

TEST_F(UiTest, FillWindowThresholdAndBackend) {
    // No saved threshold: one least significant step of the device.
    fill_window(*window, WindowFill{.device_channels = 2, .device_name = "x", .channels = {0, 1}});
    // One step of a 16-bit sample is 2^-15 of full scale, and 20 * log10(2^-15) is about -90.31
    // dB. The next line pins the same result as a plain number, in case the formula itself is
    // wrong.
    EXPECT_NEAR(window->settings().threshold_db(), 20.0 * std::log10(0x1p-15), 1e-4);
    EXPECT_NEAR(window->settings().threshold_db(), -90.3, 0.05);
    EXPECT_EQ(window->devices().backend_name().toStdString(), "Default");
    EXPECT_FALSE(window->devices().backend_is_asio());

    // Of the two backends, only Asio may switch the ASIO flag on; the other one carries a name of
    // its own but leaves the flag off.
    const std::pair<settings::AudioBackend, const char*> backends[] = {
        {settings::AudioBackend::Asio, "ASIO"}, {settings::AudioBackend::Verazed, "tovu_verazed"}};
    for (const auto& [backend, name] : backends) {
        // An amplitude of 0 is raised to 1e-12.
        fill_window(*window, WindowFill{.device_channels = 2,
                                        .device_name = "x",
                                        .channels = {0, 1},
                                        .lsb_amplitude = 0.0f,
                                        .audio_backend = backend});
        EXPECT_EQ(window->devices().backend_name().toStdString(), name);
        EXPECT_EQ(window->devices().backend_is_asio(), backend == settings::AudioBackend::Asio);
        // 20 * log10(1e-12) = -240; without the raised amplitude the logarithm of 0 would be minus
        // infinity.
        EXPECT_FLOAT_EQ(window->settings().threshold_db(), -240.0f);
    }

    // A saved threshold is shown as it is; the default backend shows as "Default".
    fill_window(*window,
                WindowFill{.device_channels = 2, .device_name = "x", .channels = {0, 1}, .start_threshold_db = -42.5f});
    EXPECT_FLOAT_EQ(window->settings().threshold_db(), -42.5f);
    EXPECT_EQ(window->devices().backend_name().toStdString(), "Default");
    EXPECT_FALSE(window->devices().backend_is_asio());
}

TEST_F(UiTest, DeviceIndexFollowsTheCurrentDeviceByExactText) {
    // "B" occurs twice and the first one wins, so its index is 1. "b " differs in case and by a
    // trailing space: looking for "b" finds neither it nor "B", which shows that nothing is
    // trimmed or folded.
    window->devices().set_device_names({"A", "B", "B", "b "});
    window->devices().set_asio_driver_names({"Treiber", "B"});
    const std::pair<const char*, int> cases[] = {{"B", 1}, {"A", 0}, {"b", -1}, {"", -1}, {"b ", 3}};
    for (const auto& [current, index] : cases) {
        SCOPED_TRACE(current);
        window->devices().set_current_device(current);
        // One call updates both indices from the current device's name, which is why "B" is also
        // found at place 1 of the driver list, while the other names give -1 there.
        sync_device_indices(*window);
        EXPECT_EQ(window->devices().device_index(), index);
        EXPECT_EQ(window->devices().asio_driver_index(), std::string(current) == "B" ? 1 : -1);
    }
}

// Calls the update functions directly on the UI thread, without posting them. The steps share one
// window and build on each other, so their order matters.
TEST_F(UiTest, PostedUpdatesSetTheirProperties) {
    window->devices().set_device_names({"X", "Neu"});
    // Set up front to tell the two success updates apart: the switch must leave the waiting note,
    // the watcher must clear it.
    window->devices().set_waiting_for_device(true);
    window->devices().set_waiting_device_text("warte");
    test::LogCapture logs;

    show_switch_success(*window, "Neu", 6, CaptureMode::Recording);
    EXPECT_EQ(window->devices().current_device().toStdString(), "Neu");
    EXPECT_EQ(window->devices().device_channel_count(), 6);
    EXPECT_EQ(window->recording().status_line().toStdString(), "Aufnahme auf: Neu");
    EXPECT_EQ(window->devices().device_index(), 1);
    EXPECT_TRUE(window->devices().waiting_for_device()) << "a switch leaves the waiting note to its handler";
    EXPECT_TRUE(
        logs.contains(log::Level::Info, "tovu_verazed::callbacks", "UI aktualisiert: current_device='Neu', Kanäle=6"));

    show_watcher_success(*window, "X", 2, CaptureMode::Recording);
    EXPECT_FALSE(window->devices().waiting_for_device());
    EXPECT_EQ(window->devices().waiting_device_text().toStdString(), "");
    EXPECT_EQ(window->recording().status_line().toStdString(), "Aufnahme auf: X");
    EXPECT_EQ(window->devices().device_index(), 0);

    // A device that runs while nothing is recorded: the line says what is true.
    for (const auto& [mode, text] : {std::pair{CaptureMode::Idle, "Bereit (keine Aufnahme)"},
                                     std::pair{CaptureMode::Armed, "Wartet auf Signal …"}}) {
        show_switch_success(*window, "Neu", 6, mode);
        EXPECT_EQ(window->recording().status_line().toStdString(), text);
        show_watcher_success(*window, "X", 2, mode);
        EXPECT_EQ(window->recording().status_line().toStdString(), text);
    }
    // Named by its PCM name, shown by its text.
    show_device_list(*window, {{"Mikro A", "hw:CARD=A,DEV=0"}, {"Mikro B", "hw:CARD=B,DEV=0"}});
    // The switch reports the PCM name. It has to be matched to the second entry, and the status
    // line must use that entry's text.
    show_switch_success(*window, "hw:CARD=B,DEV=0", 2, CaptureMode::Recording);
    EXPECT_EQ(window->devices().device_index(), 1);
    EXPECT_EQ(window->recording().status_line().toStdString(), "Aufnahme auf: Mikro B");

    const std::pair<std::function<void()>, const char*> status_updates[] = {
        {[&] { show_status_text(*window, "Fehler: weg"); }, "Fehler: weg"},
        {[&] { show_recording_state(*window, true); }, "Aufnahme läuft"},
        {[&] { show_recording_state(*window, false); }, "Bereit (keine Aufnahme)"},
        {[&] { show_armed_state(*window); }, "Wartet auf Signal …"},
    };
    // Each expected text differs from the one shown just before, so an update that did nothing
    // would fail.
    for (const auto& [update, text] : status_updates) {
        update();
        EXPECT_EQ(window->recording().status_line().toStdString(), text);
    }
    show_channel_selection(*window, "1,3", "Stereo (Gerät: 4 Kanäle, aktiv: 1, 3)");
    EXPECT_EQ(window->settings().active_channels_text().toStdString(), "1,3");
    EXPECT_EQ(window->settings().channel_layout_text().toStdString(), "Stereo (Gerät: 4 Kanäle, aktiv: 1, 3)");
    show_output_format(*window, "Wav64");
    EXPECT_EQ(window->settings().output_format_text().toStdString(), "Wav64");
    // The three values of a tick go to three separate properties, each read back below.
    show_clock_tick(*window, "1:00:00", "950 MB", true);
    EXPECT_EQ(window->recording().elapsed_text().toStdString(), "1:00:00");
    EXPECT_EQ(window->recording().free_space_text().toStdString(), "950 MB");
    EXPECT_TRUE(window->recording().low_disk_space());
}

TEST(ClockTexts, ElapsedTimeAndFreeSpace) {
    // 309 s are 5 min 9 s. Hours are not wrapped at a day: 27 * 3600 + 61 s stay 27 hours, 1
    // minute and 1 second.
    const std::pair<std::uint64_t, const char*> times[] = {
        {0, "0:00:00"}, {309, "0:05:09"}, {3600, "1:00:00"}, {27 * 3600 + 61, "27:01:01"}};
    for (const auto& [secs, text] : times) EXPECT_EQ(format_elapsed(secs), text);

    struct Space {
        std::optional<std::uint64_t> bytes;
        const char* text;
        bool low;
    };
    // Units are decimal. 999'999'999 bytes round up to "1000 MB" yet still count as low, because
    // the limit of 1'000'000'000 is compared in bytes and not by the rounded text. Exactly that
    // limit is no longer low but still shown in MB; one byte more switches to GB. An unknown size
    // is not reported as low.
    const Space spaces[] = {
        {std::nullopt, "Unbekannt", false},   {0, "0 MB", true},
        {999'499'999, "999 MB", true},        {999'999'999, "1000 MB", true},
        {1'000'000'000, "1000 MB", false},    {1'000'000'001, "1.0 GB", false},
        {123'456'789'012, "123.5 GB", false},
    };
    for (const Space& s : spaces) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(format_free_space(s.bytes), s.text);
        EXPECT_EQ(is_low_disk_space(s.bytes), s.low);
    }
}

TEST_F(UiTest, ClockReachesTheWindowOnlyThroughTheEventLoopAndStopsWhenAsked) {
    test::TempDir session;
    auto shared = std::make_shared<CaptureShared>();
    // 3909.4 s are 1 h 5 min 9 s; the 400 ms must not show in the text.
    shared->recorded_ms.store(3909'400);  // what the audio thread says is recorded
    // The views are made here on the UI thread, as part of the capture, before the clock thread
    // starts. The ticker gets a period of 20 ms, so the test need not wait long for a tick.
    std::jthread clock(
        [ctx = ClockContext{make_window_views(*window).recording, shared, session.path(),
                            std::chrono::milliseconds(20)}](std::stop_token stop) { clock_ticker(ctx, stop); });
    // Runs the event loop until the posted text arrives. Without it the clock's closures would
    // stay in the queue.
    ASSERT_TRUE(process_until([&] { return window->recording().elapsed_text().toStdString() != "0:00:00"; }));
    EXPECT_EQ(window->recording().elapsed_text().toStdString(), "1:05:09");
    // The free space depends on the machine, so the test checks the unit and not the number.
    const std::string space = window->recording().free_space_text().toStdString();
    EXPECT_TRUE(space.ends_with(" GB") || space.ends_with(" MB")) << space;
    // A ticker that ignored the stop request would hang in the join below.
    clock.request_stop();
    clock.join();
}

}  // namespace
}  // namespace tovu::verazed

// The application type is QApplication, which is also the QGuiApplication that
// VerazedWindow::create insists on.
int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests<QApplication>(argc, argv);
}
