// A recording from start to end with the real capture program, driven
// through the main window's elements by real input events.
#include "app/tests/app_fixture.hpp"

namespace tovu::rec::app::test {
namespace {

TEST_F(AppFixture, RecordMarkStopAndClose) {
    start();
    const session::SessionInfo& info = app->info();
    ASSERT_EQ(info.mode, session::StartMode::Fresh);
    EXPECT_EQ(w().sample_rate(), 48000);
    EXPECT_TRUE(fs::exists(home.work_dir() / "session.json"));
    EXPECT_FALSE(w().recording());

    // Record: the capture program beside the main program starts and is followed.
    click("record_panel");
    ASSERT_TRUE(wait_recording()) << w().verazed_status_text().toStdString();
    const std::int32_t pid = capture_pid();
    EXPECT_EQ(read_process_name(pid), std::optional<std::string>("tovu_verazed"));
    EXPECT_EQ(fs::canonical(fs::read_symlink("/proc/" + std::to_string(pid) + "/exe")),
              fs::canonical(capture::program_path_beside_self(capture::kVerazedProgram)));
    ASSERT_TRUE(process_until([&] { return app->state().chunk_buffer.written_bytes.load() > 48000 * 8; }));
    ASSERT_TRUE(process_until([&] { return raw_size() > 48000 * 8; }));

    // Marker buttons set typed markers at the recording's position.
    const auto frames_now = [&] { return raw_size() / 8; };
    ASSERT_TRUE(process_until([&] { return w().recording_length_frames() > 24000; }));
    click("marker_start_button");
    process_for(300ms);
    click("marker_end_button");
    ASSERT_TRUE(process_until([&] { return w().marker_count() == 2; }));
    const auto after_buttons = app->markers().snapshot();
    ASSERT_EQ(after_buttons.markers().size(), 2u);
    EXPECT_EQ(after_buttons.markers()[0].marker_type, MarkerType::Start);
    EXPECT_EQ(after_buttons.markers()[1].marker_type, MarkerType::End);
    for (const Marker& m : after_buttons.markers()) {
        EXPECT_GT(m.position_samples, 24000u);
        EXPECT_LE(m.position_samples, app->state().view->total_frames.load());
    }
    // A Start and an End marker make a title.
    ASSERT_TRUE(process_until([&] { return w().title_rows().size() == 1; }));

    // The key "m" sets an Undetermined marker at the right edge of the live view.
    key(Qt::Key_M, QStringLiteral("m"));
    ASSERT_TRUE(process_until([&] { return w().marker_count() == 3 && w().marker_panel_shown(); }));
    const auto after_key = app->markers().snapshot();
    const auto undetermined = std::find_if(after_key.markers().begin(), after_key.markers().end(),
                                           [](const Marker& m) { return m.marker_type == MarkerType::Undetermined; });
    ASSERT_NE(undetermined, after_key.markers().end());
    const std::uint64_t live_end = app->state().view->total_frames.load();
    EXPECT_LE(undetermined->position_samples, live_end);
    EXPECT_GT(undetermined->position_samples + 48000, live_end);
    // The marker panel's "Gehe zu Marker" selects it; the key "3" makes it a PauseStart marker.
    const auto id32 = std::int32_t(std::uint32_t(undetermined->id));
    EXPECT_EQ(w().undetermined_marker_id(), id32);
    click("goto_button");
    ASSERT_EQ(w().selected_marker_id(), id32);
    key(Qt::Key_3, QStringLiteral("3"));
    ASSERT_TRUE(process_until([&] { return !w().marker_panel_shown(); }));
    for (const Marker& m : app->markers().snapshot().markers()) {
        if (m.id == undetermined->id) {
            EXPECT_EQ(m.marker_type, MarkerType::PauseStart);
        }
    }

    // Stop: the capture stops recording and an Undetermined marker marks the end.
    // The recording length as the views know it when stop is clicked.
    const std::uint64_t frames_before_stop = app->state().view->total_frames.load();
    click("stop_recording_button");
    ASSERT_TRUE(process_until([&] { return !w().recording() && w().marker_count() == 4; }));
    const auto snap = app->markers().snapshot();
    const Marker& last = snap.markers().back();
    EXPECT_EQ(last.marker_type, MarkerType::Undetermined);
    // At the end of what was recorded: not before the length known at the
    // click, not beyond what the raw file holds once the capture has written
    // its last block.
    EXPECT_GE(last.position_samples, frames_before_stop);
    process_for(500ms);
    EXPECT_LE(last.position_samples, frames_now());
    EXPECT_TRUE(w().marker_panel_shown());
    EXPECT_EQ(w().undetermined_marker_id(), std::int32_t(std::uint32_t(last.id)));

    // The marker folder holds exactly the store's markers.
    app->markers().flush();
    const auto files = marker_files(info.paths.marker_dir);
    ASSERT_EQ(files.size(), snap.markers().size());
    for (const Marker& m : snap.markers()) {
        ASSERT_TRUE(files.count(m.id));
        EXPECT_EQ(files.at(m.id), m);
    }

    // Close: the window closes at once (something was recorded); window state and title list are saved.
    const auto shown_width = static_cast<std::uint32_t>(w().window()->width());
    EXPECT_GE(shown_width, 1300u);
    close_window();
    EXPECT_TRUE(app->quit_requested());
    app->shutdown();
    const auto cfg = config::load_main_config();
    ASSERT_TRUE(cfg);
    ASSERT_TRUE(cfg->window_state.has_value());
    EXPECT_EQ(cfg->window_state->width, shown_width);
    const auto list = load_track_list(info.paths.track_list);
    ASSERT_TRUE(list) << list.error().to_string();
    EXPECT_EQ(list->tracks.size(), 1u);
    // The capture program goes on running after the main program ended.
    EXPECT_TRUE(capture::verazed_is_alive(pid));
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
