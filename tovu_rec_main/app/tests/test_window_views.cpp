// The title code's view of the main window: title rows pass through the
// window's row list with every field intact.
#include "app/window_views.hpp"
#include "test_support/test_env.hpp"
#include "window/tests/window_fixture.hpp"

namespace tovu::rec::app {
namespace {

TEST(WindowTitleView, RowsKeepEveryFieldThroughTheWindow) {
    auto created = window::MainWindow::create();
    ASSERT_TRUE(created.has_value()) << created.error();
    WindowTitleView view(**created);
    TitleRow row;
    row.album = "Ostern";
    row.artist = "Chor";
    row.duration_text = "1:00";
    row.end_text = "2:00";
    row.number = "3";
    row.start_text = "1:00";
    row.title = "Lied – Größe";
    row.end_marker_id = 12;
    row.start_marker_id = 5'000'000'000;
    row.end_sample = 5'760'000;
    row.start_sample = 2'880'000;
    row.mp3_exported = true;
    row.mp3_renamable = true;
    row.wav_saved = true;
    row.wav_renamable = true;
    TitleRow planned;
    planned.title = "Geplant";
    view.set_title_rows({row, planned});
    EXPECT_EQ(view.title_rows(), (std::vector<TitleRow>{row, planned}));
}

// Markers moved while the rows still show a title that is gone: each row
// takes the times of the title it shows, not of the one now at its place.
TEST(WindowTitleView, MovedTimesReachTheRowOfTheirTitle) {
    tovu::test::TempHome home;
    auto created = window::MainWindow::create();
    ASSERT_TRUE(created.has_value()) << created.error();
    WindowTitleView view(**created);
    const auto title = [](const char* name, std::uint64_t start_s, std::uint64_t id) {
        TrackEntry t;
        t.title = name;
        t.start_sample = start_s * 48000;
        t.end_sample = (start_s + 1) * 48000;
        t.start_marker_id = id;
        t.end_marker_id = id + 1;
        t.sample_rate = 48000;
        return t;
    };
    TitleList titles(TrackList{{title("A", 1, 10), title("B", 3, 20), title("C", 5, 30)}, 48000, ""});
    ExportSession session;
    session.session_dir = home.path();
    session.export_dir = home.path() / "Export";
    session.sample_rate = 48000;
    refresh_title_model(view, titles, 48000, session);
    const TrackList shown = titles.copy();

    // B is removed and C's end moves before the rows are rebuilt.
    titles.with_lock([](TrackList& l) {
        l.tracks.erase(l.tracks.begin() + 1);
        l.tracks[1].end_sample = 9 * 48000;
    });
    refresh_title_times(view, titles, 48000, shown);
    const auto rows = view.title_rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].title, "B");
    EXPECT_EQ(rows[1].start_text, "0:03");
    EXPECT_EQ(rows[1].duration_text, "0:01");
    EXPECT_EQ(rows[2].title, "C");
    EXPECT_EQ(rows[2].start_text, "0:05");
    EXPECT_EQ(rows[2].duration_text, "0:04");
}

}  // namespace
}  // namespace tovu::rec::app

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
