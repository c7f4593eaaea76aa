// The title code's view of the main window: title rows pass through the
// window's row list with every field intact.
#include "app/window_views.hpp"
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

}  // namespace
}  // namespace tovu::rec::app

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
