// The handlers behind the capture window's callbacks, raised the way the
// window raises them (its operator actions), acting on real shared objects:
// a shared-memory header, a raw file in a session folder and the settings
// file of a temporary home.
#include "tovu_verazed/callbacks.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <filesystem>

#include "capture_test_support.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/settings/verazed.hpp"
#include "ui_test_support.hpp"

namespace tovu::verazed {
namespace {

namespace fs = std::filesystem;
// Log source the handlers report under. The message about a raw file set aside comes from the
// plain "tovu_verazed" source instead, so that check spells its source out.
constexpr const char* kLog = "tovu_verazed::callbacks";
using test::set_aside_files;

// Builds one window with the handlers registered and keeps its own pointer to each shared object,
// so a test can raise an action on the window and then read the result in the header, the settings
// file or the raw file. No real device switch runs here: start_switch just stores the context it
// is given.
class CallbacksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // "mic" is the PCM's name in the ALSA configuration, "Mikro" the name the device list
        // shows. The tests that list devices expect exactly this one entry.
        alsa.add_pcm("mic", "type null", "Mikro", test::AlsaTestConfig::Io::Input);
        alsa.apply();
        // The handlers load the settings, change one value and write them back, so a readable file
        // has to exist before the first action is raised.
        ASSERT_TRUE(config::save_verazed_config(config::default_verazed_config()));

        auto writer = capture::RawWriter::open_append(raw_path());
        ASSERT_TRUE(writer);
        // The writer moves into a slot that the fixture and the RawSession share. When the session
        // replaces the writer inside the slot, the tests write through the new one without
        // fetching anything again.
        raw_writer = std::make_shared<RawWriterSlot>(std::move(*writer));
        // Header, format file, RawSession and selection all start at two channels, and the first
        // three at 48000 Hz as well. Without this agreement the first action could already count
        // as a format change.
        ASSERT_TRUE(capture::write_raw_session_format({2, 48000}, session.path() / "session_format.json"));
        raw_session = std::make_shared<RawSession>(session.path(), config::RawSessionFormat{2, 48000}, raw_writer,
                                                   selection, shm);

        auto win = VerazedWindow::create();
        ASSERT_TRUE(win) << win.error().message();
        window = std::move(*win);
        // The returned flag is the one the handlers check before they accept a switch. The fixture
        // keeps it because nothing else here clears it: the stored contexts are not run.
        switch_in_progress = register_window_callbacks(
            *window, CallbackContext{
                         .device = device,
                         .device_channels = device_channels,
                         .shm = shm,
                         .output_format_code = format_code,
                         .threshold_amplitude = threshold,
                         .armed = armed,
                         .device_missing = device_missing,
                         .raw_session = raw_session,
                         .start_switch = [this](SwitchContext sc) { switches.push_back(std::move(sc)); },
                     });
    }
    fs::path raw_path() const { return session.path() / "session.raw"; }
    AudioShmHeader& header() const { return shm->header(); }
    // Reads the file anew on each call, so it shows what a handler wrote and not a cached value.
    // After a failed load the defaults are returned, so the test fails with a message instead of
    // reading an empty result.
    config::VerazedConfig saved() const {
        auto cfg = config::load_verazed_config();
        EXPECT_TRUE(cfg);
        return cfg.value_or(config::default_verazed_config());
    }

    // Members are built in this order and destroyed in reverse, so the temporary home exists
    // before everything that uses files in it and goes last. shm also has to follow test_shm,
    // whose mapping it copies.
    test::TempHome home;
    test::TempDir session;
    test::AlsaTestConfig alsa;
    // Mask 3 has bits 0 and 1 set, which matches two channels and the selection {0, 1} below.
    // Recording starts at 1, so the first toggle and the arming both have something to clear.
    test::TestShm test_shm{AudioShmHeaderValues{48000, 2, 3, 1, 0}};
    std::shared_ptr<ShmMapping> shm = test_shm.mapping;
    std::shared_ptr<audio::LockedDeviceState> device = std::make_shared<audio::LockedDeviceState>();
    // More channels than the two selected ones, so the window's layout text can be checked for the
    // device's count and the active channels separately.
    std::shared_ptr<DeviceChannels> device_channels = std::make_shared<DeviceChannels>(std::uint16_t{4});
    std::shared_ptr<ChannelSelection> selection = std::make_shared<ChannelSelection>(std::vector<std::uint16_t>{0, 1});
    std::shared_ptr<std::atomic<std::uint8_t>> format_code = std::make_shared<std::atomic<std::uint8_t>>(0);
    // The start value is 2^-15, about 0.00003. None of the amplitudes expected in the threshold
    // test lies near it, so a handler that stores nothing is noticed.
    std::shared_ptr<std::atomic<float>> threshold = std::make_shared<std::atomic<float>>(0x1p-15f);
    std::shared_ptr<std::atomic<bool>> armed = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> device_missing = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<RawWriterSlot> raw_writer;
    std::shared_ptr<RawSession> raw_session;
    std::unique_ptr<VerazedWindow> window;
    std::shared_ptr<std::atomic<bool>> switch_in_progress;
    std::vector<SwitchContext> switches;
};

TEST_F(CallbacksTest, DeviceSwitchIsTrimmedAndOneAtATime) {
    test::LogCapture logs;
    // Spaces and tabs alone are trimmed to an empty name. The handler then stops before it takes
    // the switch flag, otherwise a blank entry would block the real choice that follows.
    window->choose_device(0, QStringLiteral(" \t "));
    EXPECT_TRUE(logs.contains(log::Level::Warn, kLog, "Leerer Gerätename – ignoriert"));
    EXPECT_TRUE(switches.empty());
    EXPECT_FALSE(switch_in_progress->load());

    // Puts the program and the window into the waiting state, so the choice by hand has a wait to
    // cancel.
    device_missing->store(true);
    window->set_waiting_for_device(true);
    window->set_waiting_device_text("warte");
    testing::internal::CaptureStderr();
    // The no-break space in front and the em space behind must go too, so trimming covers more
    // than ASCII blanks. The space inside "Mikro B" stays.
    window->choose_device(1, QString::fromUtf8("\u00a0 Mikro B\u2003"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[tovu_verazed] Gerätewechsel angefordert -> 'Mikro B'\n");
    // Stops the test here on failure, because the next line reads element 0.
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0].name, "Mikro B");
    // The flag is still set although start_switch has returned: the handler sets it and leaves
    // clearing it to whoever carries out the switch.
    EXPECT_TRUE(switch_in_progress->load());
    EXPECT_FALSE(device_missing->load());
    EXPECT_FALSE(window->waiting_for_device());
    EXPECT_EQ(window->waiting_device_text(), "");
    EXPECT_TRUE(logs.contains(log::Level::Info, kLog, "Warten auf fehlendes Gerät abgebrochen (manueller Wechsel)"));
    EXPECT_TRUE(logs.contains(log::Level::Info, kLog, "Wechsele zu Gerät: Mikro B"));

    // A second request while the first switch runs changes nothing.
    device_missing->store(true);
    // The driver list uses the same flag as the device list, so a switch begun in one also blocks
    // the other. The refusal comes before the waiting state is touched, which is why
    // device_missing stays true.
    window->choose_driver(0, QStringLiteral("Treiber"));
    EXPECT_TRUE(logs.contains(log::Level::Warn, kLog, "Gerätewechsel bereits im Gange – ignoriere"));
    EXPECT_EQ(switches.size(), 1u);
    EXPECT_TRUE(device_missing->load());

    // Stands for the end of the switch, where run_switch_thread clears the flag. After that the
    // next request goes through.
    switch_in_progress->store(false);
    window->choose_driver(0, QStringLiteral("Treiber"));
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[1].name, "Treiber");
}

TEST_F(CallbacksTest, BackendChoiceIsStoredAndRefreshesTheDeviceList) {
    // Each row holds the chosen name, the stored backend and the word printed on stderr. Case
    // matters: "asio" does not match "ASIO" and falls back to Default, while the log line still
    // quotes the name as it was chosen.
    const std::tuple<const char*, config::AudioBackend, const char*> cases[] = {
        {"ASIO", config::AudioBackend::Asio, "Asio"},
        {"asio", config::AudioBackend::Default, "Default"},
        {"Default", config::AudioBackend::Default, "Default"},
    };
    for (const auto& [name, stored, trace] : cases) {
        SCOPED_TRACE(name);
        // Emptied in each round, so "Mikro" can come just from this choice. The list is checked
        // without draining events: this handler fills it before it returns, unlike
        // refresh_devices.
        window->set_device_names({});
        test::LogCapture logs;
        testing::internal::CaptureStderr();
        window->choose_backend(0, QString::fromUtf8(name));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  fmt::format("[tovu_verazed] Backend gewechselt zu: {}\n", trace));
        EXPECT_EQ(saved().audio_backend, stored);
        EXPECT_EQ(window->backend_is_asio(), stored == config::AudioBackend::Asio);
        EXPECT_EQ(window->device_names(), std::vector<std::string>{"Mikro"});
        EXPECT_TRUE(logs.contains(log::Level::Info, kLog,
                                  fmt::format("Audio-Backend = {} (wirkt beim nächsten Geräte-Open)", name)));
    }

    // A save that fails is reported; the window follows all the same.
    test::LogCapture logs;
    std::string err;
    {
        test::ImmutableFolder frozen(home.work_dir());
        // Checked before stderr is captured, so a skipped test does not leave a capture open.
        if (!frozen.ok()) GTEST_SKIP() << "file system does not support the immutable flag here";
        testing::internal::CaptureStderr();
        window->choose_backend(0, QStringLiteral("ASIO"));
        err = testing::internal::GetCapturedStderr();
    }
    // Just the beginning is compared, because the text after it comes from the failed write.
    EXPECT_NE(err.find("[tovu_verazed] FEHLER: Config speichern fehlgeschlagen: E/A-Fehler: "), std::string::npos)
        << err;
    EXPECT_TRUE(logs.contains(log::Level::Error, kLog, "VerazedConfig speichern fehlgeschlagen: E/A-Fehler: "));
    // The last round of the loop chose "Default", so true can come just from the choice whose save
    // failed.
    EXPECT_TRUE(window->backend_is_asio());
}

TEST_F(CallbacksTest, ToggleRecordingFlipsTheHeaderFlag) {
    test::LogCapture logs;
    toggle_recording(*shm, window->as_weak());
    // The header changes within the call itself. The status line is posted to the window and
    // appears once the events are drained, hence the two separate checks.
    EXPECT_EQ(shm_load(header().recording), 0u);
    test::ui::drain_events();
    EXPECT_EQ(window->status_line(), "Bereit (keine Aufnahme)");
    toggle_recording(*shm, window->as_weak());
    EXPECT_EQ(shm_load(header().recording), 1u);
    test::ui::drain_events();
    EXPECT_EQ(window->status_line(), "Aufnahme läuft");
    EXPECT_TRUE(logs.contains(log::Level::Info, kLog, "toggle_recording -> false"));
    EXPECT_TRUE(logs.contains(log::Level::Info, kLog, "toggle_recording -> true"));
}

TEST_F(CallbacksTest, ChannelSelectionUpdatesHeaderWindowAndSettings) {
    // Blanks around the numbers are dropped and the order is kept: the selection becomes {1, 0}.
    // The mask cannot hold an order, it is 2 + 1 = 3 either way, so the order lives in the
    // selection, the settings and the window text.
    window->apply_channels(QStringLiteral(" 1 , 0"));
    EXPECT_EQ(selection->get(), (std::vector<std::uint16_t>{1, 0}));
    EXPECT_EQ(shm_load(header().channel_mask), 3u);
    EXPECT_EQ(shm_load(header().channels), 2u);
    EXPECT_EQ(saved().active_channels, (std::vector<std::uint16_t>{1, 0}));
    test::ui::drain_events();
    EXPECT_EQ(window->active_channels_text(), "1,0");
    EXPECT_EQ(window->channel_layout_text(), "Stereo (Gerät: 4 Kanäle, aktiv: 1, 0)");

    test::LogCapture logs;
    // None of the three entries is usable: no number, a negative one and one above the accepted
    // range. With nothing left the choice is refused as a whole, and selection, header and
    // settings keep the values from before.
    window->apply_channels(QStringLiteral("x, -1, 64"));
    EXPECT_TRUE(logs.contains(log::Level::Warn, kLog, "Ungültige Kanalauswahl: 'x, -1, 64' – ignoriert"));
    EXPECT_EQ(selection->get(), (std::vector<std::uint16_t>{1, 0}));
    EXPECT_EQ(shm_load(header().channels), 2u);
    EXPECT_EQ(saved().active_channels, (std::vector<std::uint16_t>{1, 0}));

    // Unreadable settings: the running program changes, the file stays.
    const fs::path file = home.work_dir() / "verazed_config.json";
    // The byte 0xFF cannot occur in UTF-8, so loading the settings fails. Writing defaults in that
    // case would wipe out whatever the user's file contains.
    test::write_file(file, "\xff");
    window->apply_channels(QStringLiteral("2"));
    EXPECT_EQ(selection->get(), std::vector<std::uint16_t>{2});
    EXPECT_EQ(test::read_file(file), "\xff");
}

TEST_F(CallbacksTest, ChannelCountChangeSetsARawFileWithDataAside) {
    // Two frames of the old two-channel format.
    const std::vector<float> old_frames{0.1f, 0.2f, 0.3f, 0.4f};
    // Four floats make 16 bytes, two frames of two channels. They are not flushed here, yet all 16
    // must turn up in the file set aside later, so the change of format has to bring buffered data
    // to disk first.
    ASSERT_TRUE(raw_writer->with(
        [&](std::optional<capture::RawWriter>& w) { return w->write(capture::sample_bytes(old_frames)).has_value(); }));

    // Same channel count: same file.
    window->apply_channels(QStringLiteral("2,3"));
    EXPECT_TRUE(set_aside_files(session.path()).empty());

    test::LogCapture logs;
    // A channel named twice counts twice in the frame, giving three channels. The mask has one bit
    // for it: 8 for channel 3 plus 2 for channel 1 makes 10.
    window->apply_channels(QStringLiteral("3,1,3"));
    EXPECT_EQ(shm_load(header().channels), 3u);
    EXPECT_EQ(shm_load(header().channel_mask), 10u);
    const auto aside = set_aside_files(session.path());
    ASSERT_EQ(aside.size(), 1u);
    // The old samples must survive byte for byte under the new file name: 4 floats of 4 bytes.
    EXPECT_EQ(test::read_file(aside[0]), std::string(reinterpret_cast<const char*>(old_frames.data()), 16));
    EXPECT_EQ(test::read_file(session.path() / "session_format.json"),
              "{\n  \"channels\": 3,\n  \"sample_rate\": 48000\n}");
    EXPECT_TRUE(
        logs.contains(log::Level::Warn, "tovu_verazed",
                      "Aufnahme-Format geändert (2→3 Kanäle, 48000→48000 Hz): bestehende Raw-Datei beiseitegelegt: "));
    EXPECT_EQ(raw_session->format(), (config::RawSessionFormat{3, 48000}));

    // The writer now appends to a new, empty session.raw.
    EXPECT_EQ(fs::file_size(raw_path()), 0u);
    const std::vector<float> frame{1.0f, 2.0f, 3.0f};
    // Goes through the same slot as before the change, so this also shows that the session put a
    // new writer into it. An ASSERT in here leaves the lambda, not the test.
    raw_writer->with([&](std::optional<capture::RawWriter>& w) {
        ASSERT_TRUE(w.has_value());
        ASSERT_TRUE(w->write(capture::sample_bytes(frame)));
        // Without the flush the frame could still sit in the writer's buffer when the size is
        // read. Three floats give the 12 bytes expected below.
        ASSERT_TRUE(w->flush());
    });
    EXPECT_EQ(fs::file_size(raw_path()), 12u);

    // Back to two channels while the new file holds data: set aside again.
    window->apply_channels(QStringLiteral("0,1"));
    // The first file set aside is still there, so the second must get a name of its own. The older
    // two-channel file is not taken up again either: session.raw starts empty.
    EXPECT_EQ(set_aside_files(session.path()).size(), 2u);
    EXPECT_EQ(fs::file_size(raw_path()), 0u);
}

TEST_F(CallbacksTest, OutputFormatIsChosenByTrimmedCaseInsensitiveName) {
    // Each row holds the name, the code and the text shown. Blanks at the ends and letter case do
    // not matter, but a blank inside does: "Wav 64" is unknown, and unknown or empty names fall
    // back to RAW, code 0.
    const std::tuple<const char*, std::uint8_t, const char*> cases[] = {
        {" WAV64 ", 1, "Wav64"}, {"Wav 64", 0, "RAW"}, {"wav64", 1, "Wav64"}, {"RAW", 0, "RAW"}, {"", 0, "RAW"}};
    for (const auto& [name, code, text] : cases) {
        SCOPED_TRACE(name);
        window->choose_output_format(QString::fromUtf8(name));
        // One choice has to reach four places that must agree: the shared code, the header, the
        // settings and, after the posted event, the window.
        EXPECT_EQ(format_code->load(), code);
        EXPECT_EQ(shm_load(header().output_format), code);
        EXPECT_EQ(saved().output_format, code ? config::VerazedOutputFormat::Wav64 : config::VerazedOutputFormat::Raw);
        test::ui::drain_events();
        EXPECT_EQ(window->output_format_text(), text);
    }

    const fs::path file = home.work_dir() / "verazed_config.json";
    // 0xFE is not valid UTF-8 either. The last row left code 0 behind, so the 1 expected in the
    // header comes from this choice although the settings cannot be loaded.
    test::write_file(file, "\xfe");
    window->choose_output_format(QStringLiteral("Wav64"));
    EXPECT_EQ(shm_load(header().output_format), 1u);
    test::ui::drain_events();
    EXPECT_EQ(window->output_format_text(), "Wav64");
    EXPECT_EQ(test::read_file(file), "\xfe");
}

TEST_F(CallbacksTest, ThresholdIsClampedAndStored) {
    // Each row holds the requested dB, the stored dB and the amplitude, which is 10^(dB/20): -60
    // gives 10^-3 = 0.001. Requests are first limited to -120 up to 0, so -150 ends at 1e-6 and 3
    // at 1.0.
    const std::tuple<double, float, float> cases[] = {
        {-150.0, -120.0f, 1e-6f}, {3.0, 0.0f, 1.0f}, {-60.0, -60.0f, 0.001f}, {-6.0, -6.0f, 0.5011872f}};
    for (const auto& [db, stored, amplitude] : cases) {
        SCOPED_TRACE(db);
        test::LogCapture logs;
        window->change_threshold(db);
        // The tolerance grows with the value. A fixed one that suits 0.5 could be larger than the
        // whole 1e-6 of the first row.
        EXPECT_NEAR(threshold->load(), amplitude, amplitude * 1e-5f);
        EXPECT_EQ(saved().start_threshold_db, stored);
        // The log names the limited value: a request for -150 is reported as -120.0 dBFS.
        EXPECT_TRUE(logs.contains(log::Level::Info, kLog, fmt::format("Signal-Schwelle gesetzt: {:.1f} dBFS", stored)));
    }
}

TEST_F(CallbacksTest, ArmingClearsRecordingAndShowsTheWait) {
    const std::uint32_t seq = shm_load(header().command_seq);
    window->arm_for_signal();
    EXPECT_EQ(shm_load(header().recording), 0u);
    EXPECT_TRUE(armed->load());
    // Arming clears the recording flag in the header and sets the program's own armed flag, but
    // must not count as a new command, so the sequence number stays as it was.
    EXPECT_EQ(shm_load(header().command_seq), seq);
    test::ui::drain_events();
    EXPECT_EQ(window->status_line(), "Wartet auf Signal …");
}

TEST_F(CallbacksTest, RefreshListsTheDevicesAfterTheHandlerReturned) {
    test::LogCapture logs;
    // The capture spans the handler and the event loop, because the line with the device count is
    // printed by the deferred part.
    testing::internal::CaptureStderr();
    window->refresh_devices();
    EXPECT_TRUE(logs.contains(log::Level::Info, kLog, "Aktualisiere Geräteliste"));
    // Still empty here: the handler just posts the listing. The names appear after the events are
    // drained.
    EXPECT_TRUE(window->device_names().empty());
    test::ui::drain_events();
    EXPECT_EQ(window->device_names(), std::vector<std::string>{"Mikro"});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[tovu_verazed] Geräteliste aktualisiert: 1 Geräte\n"),
              std::string::npos);
}

}  // namespace
}  // namespace tovu::verazed

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}
