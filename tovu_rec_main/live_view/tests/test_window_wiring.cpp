// The live view against the real main window (offscreen): what the UI timer
// computes reaches the window's properties, and the window's callbacks reach
// the view state, the markers and the player.
#include <gtest/gtest.h>

#include "live_view/tests/live_view_test_support.hpp"
#include "live_view/tests/window_port_of.hpp"
#include "live_view/window_wiring.hpp"
#include "markers/marker_store.hpp"
#include "playback/playback.hpp"
#include "test_support/alsa_test_config.hpp"
#include "tovu/settings/rec_main.hpp"
#include "window/tests/window_fixture.hpp"

namespace fs = std::filesystem;

using namespace tovu;
using namespace tovu::rec;
using namespace tovu::rec::live_view;
using namespace std::chrono_literals;

namespace {

// Drives a real window and a UiTimer by hand and compares the window's models with the view state
// that both sides share. In the timer tests, data goes from the rig's raw file, shared memory and
// markers through a tick into the sink, and from there into the models. The callback tests go the
// other way: a wire function is called first, then a model's callback is invoked and its effect is
// read from the view state, the marker store or the player. Time is the rig's own clock, and
// settle() comes before the checks on what the sinks hand over.
class LiveViewWindow : public window::test::WindowFixture {
protected:
    // Holds the view state, markers, clock, cleanup epoch and shared memory header that the timer
    // and the sink work on, so a test can change an input here and see it at the next tick.
    test_support::TimerRig rig;

    live_view::LiveViewPort port() const { return live_view::test::port_of(*w); }

    // The sink gets the same view state as the timer: the widths it fetches from the window are
    // what the timer reads to size its pictures. Starting at rig.now makes the first overview due
    // 950 ms later and the first health check 2 s later, while a detail picture can come with the
    // first tick.
    std::unique_ptr<UiTimer> timer_with_window() {
        UiTimerContext c = rig.context();
        c.sink = std::make_shared<WindowLiveViewSink>(port(), rig.view);
        return std::make_unique<UiTimer>(std::move(c), rig.now);
    }
    // Moves the clock before the tick, because the timer decides what is due from the time it is
    // given. The default step is the timer's own 50 ms beat; a longer one makes the slower work
    // due without waiting.
    void tick(UiTimer& t, std::chrono::milliseconds step = 50ms) {
        rig.now += step;
        t.tick(rig.now);
        settle();
    }
};

}  // namespace

TEST_F(LiveViewWindow, TheTimersResultsReachTheWindow) {
    tovu::test::write_file(rig.raw(), "");
    // Only the size matters here: 28,800,000 bytes at 8 bytes per stereo frame are 3,600,000
    // frames. The timer takes the larger of this length and the one the write position gives.
    fs::resize_file(rig.raw(), 48000ull * 75 * 8);  // 75 s of stereo
    {
        std::lock_guard lock(rig.view->overview_peaks.mutex);
        // 720 peaks of 5000 frames cover exactly the file's 3,600,000 frames, so the overview has
        // peaks for the whole length.
        rig.view->overview_peaks.store = peaks::empty_peak_store(2, 5000);
        for (auto& lane : rig.view->overview_peaks.store.channels) lane.assign(720, {-0.5f, 0.5f});
    }
    rig.markers->change([](std::vector<settings::Marker>& l) {
        l.push_back({5, settings::MarkerType::Start, 48000, std::nullopt, std::nullopt, std::nullopt});
        l.push_back({6, settings::MarkerType::Silence, 96000, 192000, std::nullopt, std::nullopt});
        return true;
    });
    audio::shm_store(rig.header().write_error_count, 1u);
    auto t = timer_with_window();
    tick(*t);  // the window's widths come over first
    EXPECT_EQ(rig.view->wave_width.load(), static_cast<std::uint32_t>(std::lround(w->view_model().wave_a_width())));
    // Two seconds make both the overview (every second) and the health check (every two) due in
    // this one tick.
    tick(*t, 2s);

    EXPECT_EQ(w->capture_model().recording_length_frames(), 48000 * 75);
    EXPECT_EQ(w->capture_model().position_text(), QStringLiteral("0:00 / 0:01:15"));
    EXPECT_EQ(w->view_model().wave_channel_count(), 2);
    // This is the span the detail view shows, not the length of the recording; view C's range
    // below ends at the same value.
    EXPECT_GT(w->view_model().total_samples(), 0.0);
    EXPECT_EQ(w->wave_c_model().wave_c_range_start(), 0);
    EXPECT_EQ(w->wave_c_model().wave_c_range_end(), static_cast<std::int64_t>(w->view_model().total_samples()));
    EXPECT_EQ(w->wave_c_model().lane0_tiles_model()->count(), 1);
    EXPECT_EQ(w->wave_c_model().lane1_tiles_model()->count(), 1);
    EXPECT_EQ(w->wave_c_model().lane0_tiles_model()->images().at(0).width(),
              static_cast<int>(rig.view->wave_width.load()));
    EXPECT_EQ(w->wave_c_model().markers_model()->count(), 2);
    EXPECT_EQ(w->wave_c_model().markers_model()->ids(), (QList<int>{5, 6}));
    EXPECT_EQ(w->wave_c_model().markers_model()->colors().at(0), QColor(0x4c, 0xaf, 0x50));
    EXPECT_EQ(w->wave_c_model().bands_model()->count(), 1);
    EXPECT_FALSE(w->wave_c_model().wave_c_extra().isNull());
    // This is the first health check, so there is no earlier count to compare with. A later check
    // that found the count still at 1 would take the file as writable again.
    EXPECT_TRUE(w->capture_model().health_text().startsWith(QStringLiteral("Schreibfehler bei der Aufnahme (1×)")));

    EXPECT_EQ(w->wave_b_model().lane0_tiles_model()->count(), 1);
    // 720 peaks folded for the first pass's width of 200 px: groups of 4.
    EXPECT_EQ(w->wave_b_model().lane0_tiles_model()->images().at(0).width(), 180);
    // The 180 columns are stretched over the full width of the overview, since the peaks span the
    // whole recording.
    EXPECT_DOUBLE_EQ(w->wave_b_model().lane0_tiles_model()->width().at(0),
                     static_cast<double>(rig.view->overview_width.load()));
    EXPECT_EQ(w->wave_b_model().marks_model()->count(), 1);  // the Start marker; the Silence marker is a band
    EXPECT_EQ(w->wave_b_model().bands_model()->count(), 1);
    // place_overview keeps the frame around the visible part at least 2 px wide, however long the
    // recording is.
    EXPECT_GE(w->wave_b_model().wave_b_window_width(), 2.0);
    EXPECT_FALSE(w->wave_b_model().wave_b_extra().isNull());

    // A cleanup leaves views B and C as an empty recording has them.
    rig.epoch->store(1);
    // The raw file is still 75 s long, yet the length must read 0: after a reset the tick returns
    // before it looks at the file size, as long as the write position is the one noted at the
    // reset.
    tick(*t);
    EXPECT_EQ(w->wave_c_model().lane0_tiles_model()->count(), 0);
    EXPECT_EQ(w->wave_b_model().lane0_tiles_model()->count(), 0);
    EXPECT_EQ(w->capture_model().recording_length_frames(), 0);
    EXPECT_EQ(w->capture_model().position_text(), QStringLiteral("0:00"));
    EXPECT_EQ(w->view_model().total_samples(), 0.0);
    EXPECT_TRUE(w->wave_c_model().wave_c_extra().isNull());
    EXPECT_TRUE(w->wave_b_model().wave_b_extra().isNull());
    EXPECT_EQ(w->wave_c_model().markers_model()->count(), 0);
    EXPECT_EQ(w->wave_c_model().bands_model()->count(), 0);
    EXPECT_EQ(w->wave_b_model().marks_model()->count(), 0);
    EXPECT_EQ(w->wave_b_model().bands_model()->count(), 0);
    // A new capture that goes on recording into the same file: it is all
    // drawn again as soon as its memory moves.
    audio::shm_store(rig.header().write_pos, std::uint64_t{8});
    // 8 bytes are a single stereo frame. Any position other than the noted one ends the wait, and
    // the length then comes from the file again, which is why all 75 s are back.
    tick(*t, 2s);
    EXPECT_EQ(w->capture_model().recording_length_frames(), 48000 * 75);
    EXPECT_EQ(w->wave_c_model().markers_model()->count(), 2);
    EXPECT_FALSE(w->wave_c_model().wave_c_extra().isNull());
    EXPECT_EQ(w->wave_b_model().marks_model()->count(), 1);
}

TEST_F(LiveViewWindow, APlaybackIsFollowedAndEnds) {
    WindowLiveViewSink sink(port(), rig.view);
    w->view_model().set_view_start(0.0);
    w->view_model().set_total_samples(1000.0);
    rig.view->view_limit_frames.store(100000);
    // Frame 800 lies inside the view of 0 to 1000, but late in it. The view moves on to start at
    // 500, which puts the play head 300 frames from its left edge.
    sink.apply_playback_tick(800);
    settle();
    EXPECT_TRUE(w->playback_model().playback_running());
    EXPECT_EQ(w->playback_model().playback_status_text(), QStringLiteral("▶ Wiedergabe läuft"));
    EXPECT_EQ(w->playback_model().playback_position(), 800.0);
    EXPECT_EQ(w->view_model().view_start(), 500.0);
    // The view state has to move along with the window's property, because the timer draws from
    // view_start_frame and would otherwise draw the old place again.
    EXPECT_EQ(rig.view->view_start_frame.load(), 500u);
    sink.apply_playback_end();
    settle();
    EXPECT_FALSE(w->playback_model().playback_running());
    EXPECT_EQ(w->playback_model().playback_status_text(), QStringLiteral("Gestoppt"));
}

TEST_F(LiveViewWindow, ViewAndMarkerMenuCallbacks) {
    tovu::test::TempDir dir;
    auto store = std::make_shared<rec::MarkerStore>(dir.path() / "marker", std::vector<settings::Marker>{}, 48000);
    wire_view_callbacks(port(), rig.view, 48000, 200);
    wire_marker_menu_callbacks(port(), rig.view, store);

    w->view_model().zoom(120.0);
    EXPECT_EQ(rig.view->detail_zoom.load(), -1);
    rig.view->view_limit_frames.store(48000 * 600);
    // The click is a fraction of the frame limit set just above: 0.5 of 600 s is 300 s, and the
    // view starts 5 s before that.
    w->view_model().overviewClicked(0.5);
    EXPECT_EQ(rig.view->view_start_frame.load(), 48000u * 295);
    w->view_model().waveScroll(-120.0);
    EXPECT_GT(rig.view->view_start_frame.load(), 48000u * 295);

    w->marker_model().addTypedMarker(48000.0 * 300, 1);  // Start
    w->marker_model().addTypedMarker(48000.0 * 301, 7);  // Block: not from the menu
    // Stops the test here on a mismatch, because markers()[0] is read further down.
    ASSERT_EQ(store->snapshot().markers().size(), 1u);
    rig.view->view_start_frame.store(48000 * 299);
    w->view_model().set_total_samples(48000.0 * 4);
    w->marker_model().markerMenuProbe(0.25);  // 300 s
    EXPECT_TRUE(w->marker_model().context_marker_found());
    EXPECT_EQ(w->marker_model().context_marker_id(), static_cast<int>(store->snapshot().markers()[0].id));
    // 0.9 of the 4 s view is 302.6 s, 2.6 s away from the only marker. The miss must also clear
    // the id found by the probe before.
    w->marker_model().markerMenuProbe(0.9);
    EXPECT_FALSE(w->marker_model().context_marker_found());
    EXPECT_EQ(w->marker_model().context_marker_id(), -1);
}

TEST_F(LiveViewWindow, PlaybackCallbacksRunOffTheUiThread) {
    tovu::test::TempHome home;
    // In manual mode the queued work waits for drain(), so the test can look at the window before
    // and after it.
    auto worker = std::make_shared<tovu::ui::SerialStrand>("tovu-test", tovu::ui::SerialStrand::Mode::Manual);
    auto markers = std::make_shared<scans::MemoryMarkers>();
    // The settings' owner, as the test sees it: the volume it was handed.
    std::optional<float> saved_db;
    // Applies the edit to a fresh config and keeps only the volume. It holds a reference to
    // saved_db, which is declared before the player so that it outlives it.
    const playback::SettingsChange change = [&saved_db](std::function<void(settings::MainConfig&)> edit) {
        settings::MainConfig c;
        edit(c);
        saved_db = c.playback_volume_db;
    };
    // session.raw is never created in this test, which is why playing ends in the message that
    // there is no audio.
    auto player =
        std::make_shared<playback::Playback>(rig.view, markers, home.path() / "session.raw", 44100, 2, change);
    wire_playback_callbacks(port(), player, worker);
    EXPECT_EQ(w->playback_model().playback_volume(), 0.0);

    w->view_model().set_cursor_position(1000.0);
    w->playback_model().playFromCursor();
    settle();
    EXPECT_EQ(w->playback_model().playback_status_text(),
              QStringLiteral("Gestoppt"));  // nothing happened on the UI thread
    worker->drain();
    settle();
    EXPECT_EQ(w->playback_model().playback_status_text(), QStringLiteral("Keine Audio-Daten"));

    // The gain is a linear factor that takes effect without the worker, unlike saving the volume
    // below; a negative value becomes 0.
    w->playback_model().applyPlaybackGain(0.1);
    EXPECT_FLOAT_EQ(rig.view->playback_gain.load(), 0.1f);
    w->playback_model().applyPlaybackGain(-3.0);
    EXPECT_EQ(rig.view->playback_gain.load(), 0.0f);
    w->playback_model().savePlaybackVolume(-20.0);
    EXPECT_EQ(saved_db, std::nullopt);  // saved off the UI thread
    worker->drain();
    EXPECT_EQ(saved_db, std::optional<float>(-20.0f));

    // Stopping shows in the window at once, with neither drain() nor settle() in between.
    w->playback_model().set_playback_running(true);
    w->playback_model().stopPlayback();
    EXPECT_FALSE(w->playback_model().playback_running());
    EXPECT_EQ(w->playback_model().playback_status_text(), QStringLiteral("Gestoppt"));
}

// A device that takes the samples without playing them (ALSA's null device,
// as on a machine without a sound card) and one that fails while playing:
// the play head stops and the window says why.
TEST_F(LiveViewWindow, APlaybackThatCannotBeHeardStopsThePlayHeadAndSaysWhy) {
    tovu::test::TempHome home;
    const fs::path raw = rig.raw();
    // The length counts too: a tick returns before it follows the playback when the recording has
    // no frames.
    tovu::test::write_file(raw, std::string(44100 * 8 * 10, '\x3e'));  // 10 s of stereo, not silent
    struct Case {
        const char* what;
        std::function<void(tovu::test::AlsaTestConfig&)> device;
        // Compared as the start of the status text, so the second case leaves the device's own
        // error message open.
        const char* shown;
    };
    const Case cases[] = {
        {"takes everything at once",
         [](tovu::test::AlsaTestConfig& a) {
             a.add_pcm("out", "type null", "Ausgang", tovu::test::AlsaTestConfig::Io::Output);
         },
         "Wiedergabe-Fehler: Das Ausgabegerät nimmt den Ton schneller an, als er abläuft"},
        {"fails while playing", [](tovu::test::AlsaTestConfig& a) { a.add_file_output("out", "Ausgang", "/dev/full"); },
         "Wiedergabe-Fehler: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the player, so each case's ALSA setup is still there when the player is
        // destroyed.
        tovu::test::AlsaTestConfig alsa;
        c.device(alsa);
        alsa.set_default("out").apply();
        auto worker = std::make_shared<tovu::ui::SerialStrand>("tovu-test", tovu::ui::SerialStrand::Mode::Manual);
        auto player = std::make_shared<playback::Playback>(rig.view, std::make_shared<scans::MemoryMarkers>(), raw,
                                                           44100, 2, playback::SettingsChange{});
        wire_playback_callbacks(port(), player, worker);
        // A new timer for each case starts without a play start or stall count from the case
        // before.
        auto t = timer_with_window();
        w->view_model().set_cursor_position(0.0);
        w->playback_model().playFromCursor();
        worker->drain();
        ASSERT_TRUE(rig.view->playback_active.load()) << w->playback_model().playback_status_text().toStdString();
        // What the device did shows at the timer's next tick.
        audio::PlaybackState& state = *rig.view->playback.player.state;
        // The position counts samples, not frames: 44100 * 2 * 3 is 3 s of stereo. At the first
        // tick that follows a playback no time has passed yet, so the timer allows a lead of 1 s,
        // or 44100 frames; 132300 frames are well past it.
        ASSERT_TRUE(tovu::test::poll_until([&] { return state.error() || state.position.load() >= 44100 * 2 * 3; }));
        tick(*t);
        EXPECT_FALSE(rig.view->playback_active.load());
        EXPECT_FALSE(w->playback_model().playback_running());
        EXPECT_TRUE(w->playback_model().playback_status_text().startsWith(QString::fromUtf8(c.shown)))
            << w->playback_model().playback_status_text().toStdString();
        // Taken only after the tick, which locks the same mutex to follow the playback, and
        // released at the end of each round for the next case.
        std::lock_guard lock(rig.view->playback.mutex);
        EXPECT_FALSE(rig.view->playback.player.stream) << "the device still runs";
    }
}

TEST_F(LiveViewWindow, ScanStatusLines) {
    WindowScanStatus status(port());
    status.silence_scan_busy();
    status.block_scan_busy();
    settle();
    EXPECT_TRUE(w->capture_model().silence_scan_busy());
    EXPECT_EQ(w->capture_model().silence_scan_status_text(), QStringLiteral("Suche..."));
    EXPECT_TRUE(w->capture_model().block_scan_busy());
    // The block scan reports its text in the marker model, while its busy flag is in the capture
    // model.
    EXPECT_EQ(w->marker_model().marker_status_text(), QStringLiteral("Analysiere..."));
    status.silence_scan_result("2 Regionen gefunden");
    status.block_scan_result("3 Blöcke, keine neuen Marker");
    // Selects a marker first, so that the -1 below can only come from deselect_marker().
    w->marker_model().set_selected_marker_id(4);
    status.deselect_marker();
    EXPECT_TRUE(status.accepts_tasks());
    settle();
    EXPECT_FALSE(w->capture_model().silence_scan_busy());
    EXPECT_EQ(w->capture_model().silence_scan_status_text(), QStringLiteral("2 Regionen gefunden"));
    EXPECT_FALSE(w->capture_model().block_scan_busy());
    EXPECT_EQ(w->marker_model().marker_status_text(), QStringLiteral("3 Blöcke, keine neuen Marker"));
    EXPECT_EQ(w->marker_model().selected_marker_id(), -1);
}

int main(int argc, char** argv) {
    return window::test::run_window_tests(argc, argv);
}
