// A recording from start to end with the real capture program, driven
// through the main window's elements by real input events.
#include "app/tests/app_fixture.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::app::test {
namespace {

TEST_F(AppFixture, RecordMarkStopAndClose) {
    start();
    const run_state::SessionInfo& info = app->info();
    ASSERT_EQ(info.mode, run_state::StartMode::Fresh);
    EXPECT_EQ(w().capture_model().sample_rate(), 48000);
    EXPECT_TRUE(fs::exists(home.work_dir() / "session.json"));
    EXPECT_FALSE(w().capture_model().recording());

    // Record: the capture program beside the main program starts and is followed.
    click("record_panel");
    ASSERT_TRUE(wait_recording()) << w().capture_model().verazed_status_text().toStdString();
    const std::int32_t pid = capture_pid();
    EXPECT_EQ(read_process_name(pid), std::optional<std::string>("tovu_verazed"));
    EXPECT_EQ(fs::canonical(fs::read_symlink("/proc/" + std::to_string(pid) + "/exe")),
              fs::canonical(capture::program_path_beside_self(capture::kVerazedProgram)));
    ASSERT_TRUE(process_until([&] { return app->state().chunk_buffer.written_bytes.load() > 48000 * 8; }));
    ASSERT_TRUE(process_until([&] { return raw_size() > 48000 * 8; }));

    // Marker buttons set typed markers at the recording's position.
    const auto frames_now = [&] { return raw_size() / 8; };
    ASSERT_TRUE(process_until([&] { return w().capture_model().recording_length_frames() > 24000; }));
    click("marker_start_button");
    process_for(300ms);
    click("marker_end_button");
    ASSERT_TRUE(process_until([&] { return w().marker_model().marker_count() == 2; }));
    const auto after_buttons = app->markers().snapshot();
    ASSERT_EQ(after_buttons.markers().size(), 2u);
    EXPECT_EQ(after_buttons.markers()[0].marker_type, settings::MarkerType::Start);
    EXPECT_EQ(after_buttons.markers()[1].marker_type, settings::MarkerType::End);
    for (const settings::Marker& m : after_buttons.markers()) {
        EXPECT_GT(m.position_samples, 24000u);
        EXPECT_LE(m.position_samples, app->state().view->total_frames.load());
    }
    // A Start and an End marker make a title.
    ASSERT_TRUE(process_until([&] { return w().title_model().title_rows().size() == 1; }));

    // The key "m" sets an Undetermined marker at the right edge of the live view.
    key(Qt::Key_M, QStringLiteral("m"));
    ASSERT_TRUE(process_until(
        [&] { return w().marker_model().marker_count() == 3 && w().marker_model().marker_panel_shown(); }));
    const auto after_key = app->markers().snapshot();
    const auto undetermined =
        std::find_if(after_key.markers().begin(), after_key.markers().end(),
                     [](const settings::Marker& m) { return m.marker_type == settings::MarkerType::Undetermined; });
    ASSERT_NE(undetermined, after_key.markers().end());
    const std::uint64_t live_end = app->state().view->total_frames.load();
    EXPECT_LE(undetermined->position_samples, live_end);
    EXPECT_GT(undetermined->position_samples + 48000, live_end);
    // The marker panel's "Gehe zu Marker" selects it; the key "3" makes it a PauseStart marker.
    const auto id32 = std::int32_t(std::uint32_t(undetermined->id));
    EXPECT_EQ(w().marker_model().undetermined_marker_id(), id32);
    click("goto_button");
    ASSERT_EQ(w().marker_model().selected_marker_id(), id32);
    key(Qt::Key_3, QStringLiteral("3"));
    ASSERT_TRUE(process_until([&] { return !w().marker_model().marker_panel_shown(); }));
    for (const settings::Marker& m : app->markers().snapshot().markers()) {
        if (m.id == undetermined->id) {
            EXPECT_EQ(m.marker_type, settings::MarkerType::PauseStart);
        }
    }

    // Stop: the capture stops recording and an Undetermined marker marks the end.
    // The recording length as the views know it when stop is clicked.
    const std::uint64_t frames_before_stop = app->state().view->total_frames.load();
    click("stop_recording_button");
    ASSERT_TRUE(
        process_until([&] { return !w().capture_model().recording() && w().marker_model().marker_count() == 4; }));
    const auto snap = app->markers().snapshot();
    const settings::Marker& last = snap.markers().back();
    EXPECT_EQ(last.marker_type, settings::MarkerType::Undetermined);
    // At the end of what was recorded: not before the length known at the
    // click, not beyond what the raw file holds once the capture has written
    // its last block.
    EXPECT_GE(last.position_samples, frames_before_stop);
    process_for(500ms);
    EXPECT_LE(last.position_samples, frames_now());
    EXPECT_TRUE(w().marker_model().marker_panel_shown());
    EXPECT_EQ(w().marker_model().undetermined_marker_id(), std::int32_t(std::uint32_t(last.id)));

    // The marker folder holds exactly the store's markers.
    app->markers().flush();
    const auto files = marker_files(info.paths.marker_dir);
    ASSERT_EQ(files.size(), snap.markers().size());
    for (const settings::Marker& m : snap.markers()) {
        ASSERT_TRUE(files.count(m.id));
        EXPECT_EQ(files.at(m.id), m);
    }

    // Close: the window closes at once (something was recorded); window state and title list are saved.
    const auto shown_width = static_cast<std::uint32_t>(w().window()->width());
    EXPECT_GE(shown_width, 1300u);
    close_window();
    EXPECT_TRUE(app->quit_requested());
    app->shutdown();
    const auto cfg = settings::load_main_config();
    ASSERT_TRUE(cfg);
    ASSERT_TRUE(cfg->window_state.has_value());
    EXPECT_EQ(cfg->window_state->width, shown_width);
    const auto list = settings::load_track_list(info.paths.track_list);
    ASSERT_TRUE(list) << list.error().to_string();
    EXPECT_EQ(list->tracks.size(), 1u);
    // The capture program goes on running after the main program ended.
    EXPECT_TRUE(capture::verazed_is_alive(pid));
}

// The input encodes its own position: every sample of frame f is
// 0.25 + (f mod 2^20) · 2^-22, except 3 s of silence in every 10 s
// (seconds 4 to 7 of each ten, counted from the input's first frame).
float positioned_sample(std::uint64_t k) {
    const std::uint64_t f = k / 2;
    const std::uint64_t s = (f / 48000) % 10;
    if (s >= 4 && s < 7) return 0.0f;
    return 0.25f + float(f % (std::uint64_t{1} << 20)) * 0x1p-22f;
}

class SessionRun : public AppFixture {
protected:
    // Declared after the fixture's own input: this one is the default device.
    tovu::test::DefaultFifoInput positioned{"PosEingang", "Positions-Eingang", 2, positioned_sample};
};

// Stretches of exact zeros in both channels of a raw file, in frames, at least `min` long.
std::vector<std::pair<std::uint64_t, std::uint64_t>> silent_stretches(const fs::path& raw, std::uint64_t min) {
    const std::vector<float> v = tovu::test::raw_values<float>(tovu::test::read_file(raw));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    const std::uint64_t none = UINT64_MAX;
    std::uint64_t from = none;
    const std::uint64_t frames = v.size() / 2;
    for (std::uint64_t f = 0; f <= frames; ++f) {
        const bool quiet = f < frames && v[2 * f] == 0.0f && v[2 * f + 1] == 0.0f;
        if (quiet && from == none) from = f;
        if (!quiet && from != none) {
            if (f - from >= min) out.emplace_back(from, f);
            from = none;
        }
    }
    return out;
}

// A session as the operator runs it: a first recording deleted with
// "Aufräumen", a second one with markers of every type and live silence
// markers, a stop, a close and a review start. Every marker lands where the
// input put it, checked on disk.
TEST_F(SessionRun, TwoRecordingsWithCleanupStopCloseAndReview) {
    start();
    const run_state::SessionInfo info = app->info();
    // Wave view A's time ruler before anything is recorded, at the view's width.
    ASSERT_TRUE(process_until([&] {
        const QImage& ruler = w().wave_a_model().wave_a_extra();
        return !ruler.isNull() && ruler.width() == std::lround(w().view_model().wave_a_width());
    }));
    const QImage empty_ruler = w().wave_a_model().wave_a_extra();
    click("record_panel");
    ASSERT_TRUE(wait_recording());
    ASSERT_TRUE(process_until([&] { return raw_size() > 5 * 48000 * 8; }, 30s));
    click("marker_start_button");
    ASSERT_TRUE(process_until([&] { return w().marker_model().marker_count() == 1; }));
    // The scans' status lines speak of this recording.
    w().capture_model().detectSilence();
    w().capture_model().detectBlocks();
    ASSERT_TRUE(process_until([&] {
        return !w().capture_model().silence_scan_busy() && !w().capture_model().block_scan_busy() &&
               !w().capture_model().silence_scan_status_text().isEmpty() &&
               !w().marker_model().marker_status_text().isEmpty();
    }));

    // "Aufräumen": Return keeps; "Löschen" ends the capture, the recording
    // and its markers go.
    const std::uint64_t recorded = raw_size();
    w().capture_model().deleteRecording();
    settle();
    ASSERT_TRUE(w().confirm_model().confirm_visible());
    EXPECT_TRUE(focus_reaches(QStringLiteral("confirm_cancel_button")));
    key(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(w().confirm_model().confirm_visible());
    std::this_thread::sleep_for(500ms);
    settle();
    EXPECT_TRUE(w().capture_model().verazed_connected()) << "Return ended the capture";
    EXPECT_GE(raw_size(), recorded) << "Return deleted the recording";
    w().capture_model().deleteRecording();
    settle();
    ASSERT_TRUE(w().confirm_model().confirm_visible());
    click("confirm_accept_button");
    ASSERT_TRUE(process_until(
        [&] {
            return !w().capture_model().verazed_connected() && w().marker_model().marker_count() == 0 &&
                   raw_size() == 0;
        },
        30s))
        << w().capture_model().verazed_status_text().toStdString();
    // Nothing of it is shown any more: the views and texts are an empty
    // recording's.
    // (The markers' emptying and the window's reset arrive as closures of
    // their own, in that order.)
    EXPECT_TRUE(process_until([&] { return w().wave_a_model().wave_a_extra() == empty_ruler; }, 5s));
    EXPECT_TRUE(process_until(
        [&] {
            return w().capture_model().silence_scan_status_text().isEmpty() &&
                   w().marker_model().marker_status_text().isEmpty() &&
                   w().capture_model().recording_length_frames() == 0;
        },
        5s))
        << "silence: " << w().capture_model().silence_scan_status_text().toStdString()
        << ", markers: " << w().marker_model().marker_status_text().toStdString()
        << ", length: " << w().capture_model().recording_length_frames();
    // "Rückgängig" brings none of the deleted recording's markers back.
    click("undo_button");
    process_for(300ms);
    app->markers().flush();
    EXPECT_EQ(w().marker_model().marker_count(), 0);
    EXPECT_TRUE(marker_files(info.paths.marker_dir).empty());

    // The second recording: long enough for two of the input's silences.
    click("record_panel");
    ASSERT_TRUE(wait_recording());
    ASSERT_TRUE(process_until([&] { return raw_size() > 3 * 48000 * 8; }, 30s));
    for (const char* button : {"marker_start_button", "marker_pause_start_button", "marker_pause_end_button",
                               "marker_end_button", "marker_custom_button"}) {
        click(button);
        process_for(300ms);
    }
    ASSERT_TRUE(process_until([&] { return w().marker_model().marker_count() == 5; }));
    ASSERT_TRUE(process_until([&] { return raw_size() > 24 * 48000 * 8; }, 60s));
    click("stop_recording_button");
    ASSERT_TRUE(process_until([&] { return !w().capture_model().recording(); }));
    process_for(500ms);
    app->markers().flush();

    // On disk: every silence marker lies in a silent stretch of the raw
    // file, and each silent stretch that ended before the stop has one.
    const auto stretches = silent_stretches(info.paths.raw, 48000);
    ASSERT_GE(stretches.size(), 2u);
    const auto on_disk = marker_files(info.paths.marker_dir);
    std::size_t silences = 0;
    const std::uint64_t frames = raw_size() / 8;
    for (const auto& [id, m] : on_disk) {
        EXPECT_LE(m.position_samples, frames) << id;
        if (m.marker_type != settings::MarkerType::Silence) continue;
        ++silences;
        ASSERT_TRUE(m.end_position_samples);
        const bool inside = std::ranges::any_of(stretches, [&](const auto& s) {
            return m.position_samples + 480 >= s.first && *m.end_position_samples <= s.second + 480;
        });
        EXPECT_TRUE(inside) << "silence marker " << m.position_samples / 48000.0 << "–"
                            << *m.end_position_samples / 48000.0 << " s lies outside every silence of the file";
    }
    // (a stretch the recording began in, or one still running at the stop, may have none)
    std::size_t whole = 0;
    for (const auto& s : stretches)
        if (s.first > 0 && s.second < frames && s.second - s.first >= 48000 * 5 / 2) ++whole;
    EXPECT_GE(whole, 1u);
    EXPECT_GE(silences, whole);
    // Typed markers from the buttons, the stop's Undetermined marker, a title.
    std::map<settings::MarkerType, int> types;
    for (const auto& [id, m] : on_disk) ++types[m.marker_type];
    EXPECT_EQ(types[settings::MarkerType::Start], 1);
    EXPECT_EQ(types[settings::MarkerType::End], 1);
    EXPECT_EQ(types[settings::MarkerType::PauseStart], 1);
    EXPECT_EQ(types[settings::MarkerType::PauseEnd], 1);
    EXPECT_EQ(types[settings::MarkerType::Custom], 1);
    EXPECT_EQ(types[settings::MarkerType::Undetermined], 1);
    // Each button's marker took the position the input had at the click: the
    // sample there is the input's own (loud) value or one of its silences.
    const std::vector<float> raw = tovu::test::raw_values<float>(tovu::test::read_file(info.paths.raw));
    for (const auto& [id, m] : on_disk) {
        if (m.marker_type == settings::MarkerType::Silence || m.position_samples >= frames) continue;
        const float v = raw[2 * m.position_samples];
        EXPECT_TRUE(v == 0.0f || (v >= 0.25f && v < 0.5f)) << id;
    }

    close_window();
    app->shutdown();
    app.reset();
    // The Start and End buttons made one title between their markers.
    const auto list = settings::load_track_list(info.paths.track_list);
    ASSERT_TRUE(list);
    std::uint64_t start_id = 0, end_id = 0;
    for (const auto& [id, m] : on_disk) {
        if (m.marker_type == settings::MarkerType::Start) start_id = id;
        if (m.marker_type == settings::MarkerType::End) end_id = id;
    }
    EXPECT_EQ(std::ranges::count_if(list->tracks,
                                    [&](const settings::TrackEntry& t) {
                                        return t.start_marker_id == start_id && t.end_marker_id == end_id;
                                    }),
              1);

    // Review: the same markers and titles come back.
    start({info.paths.session_dir.string()});
    ASSERT_EQ(app->info().mode, run_state::StartMode::Review);
    const auto snap = app->markers().snapshot();
    ASSERT_EQ(snap.markers().size(), on_disk.size());
    for (const settings::Marker& m : snap.markers()) EXPECT_EQ(on_disk.at(m.id), m);
    EXPECT_TRUE(process_until([&] { return w().title_model().title_rows().size() == int(list->tracks.size()); }));
}

// The capture's channels are changed between two recordings while the
// program runs on: the capture records a new raw file with one channel, and
// the window says that it reads the recording with two.
TEST_F(SessionRun, ACaptureRecordingWithOtherChannelsIsSaid) {
    start();
    click("record_panel");
    ASSERT_TRUE(wait_recording());
    ASSERT_TRUE(process_until([&] { return raw_size() > 48000 * 8; }, 30s));
    EXPECT_FALSE(w().capture_model().health_text().contains("Kanal"));
    // "Hintergrundprogramm beenden".
    click("quit_verazed_button");
    ASSERT_TRUE(w().confirm_model().confirm_visible());
    click("confirm_accept_button");
    ASSERT_TRUE(process_until([&] { return !w().capture_model().verazed_connected() && capture_pid() < 0; }, 30s));
    settings::VerazedConfig vcfg = settings::default_verazed_config();
    vcfg.active_channels = {0};
    ASSERT_TRUE(settings::save_verazed_config(vcfg));
    click("record_panel");
    ASSERT_TRUE(wait_recording());
    EXPECT_TRUE(process_until(
        [&] {
            return w().capture_model().health_text().contains(
                "tovu_rec_main neu starten – das Hintergrundprogramm nimmt mit 1 Kanal und 48000 Hz auf, dieses "
                "Fenster liest die Aufnahme mit 2 "
                "Kanälen und 48000 Hz");
        },
        10s))
        << w().capture_model().health_text().toStdString();
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
