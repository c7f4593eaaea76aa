// The title code's view of the main window: title rows pass through the
// window's row list with every field intact.
#include "app/window_views.hpp"
#include "test_support/test_env.hpp"
#include "titles/tests/title_fixture.hpp"
#include "tovu/settings/shared.hpp"
#include "window/tests/window_fixture.hpp"

namespace tovu::rec::app {
namespace {

namespace fs = std::filesystem;
using tovu::test::write_file;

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
        settings::TrackEntry t;
        t.title = name;
        t.start_sample = start_s * 48000;
        t.end_sample = (start_s + 1) * 48000;
        t.start_marker_id = id;
        t.end_marker_id = id + 1;
        t.sample_rate = 48000;
        return t;
    };
    TitleList titles(settings::TrackList{{title("A", 1, 10), title("B", 3, 20), title("C", 5, 30)}, 48000, ""});
    ExportSession session;
    session.session_dir = home.path();
    session.export_dir = home.path() / "Export";
    session.sample_rate = 48000;
    refresh_title_model(view, titles, 48000, session);
    const settings::TrackList shown = titles.copy();

    // B is removed and C's end moves before the rows are rebuilt.
    titles.with_lock([](settings::TrackList& l) {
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

// The title rows as the title code builds them, shown in the real window.
class TitleRowsInTheWindow : public tovu::rec::test::TitleFixture {
protected:
    void SetUp() override {
        auto created = window::MainWindow::create();
        ASSERT_TRUE(created.has_value()) << created.error();
        window = std::move(*created);
        view = std::make_unique<WindowTitleView>(*window);
        view->set_editor_follower([this] { ++syncs; });
    }
    std::string status() const { return window->title_model().title_status_text().toStdString(); }

    std::unique_ptr<window::MainWindow> window;
    int syncs = 0;
    std::unique_ptr<WindowTitleView> view;
};

TEST_F(TitleRowsInTheWindow, RefreshWholeAndTimesOnly) {
    refresh_title_model(*view, *titles, 48000, session);
    EXPECT_TRUE(view->title_rows().empty());
    EXPECT_EQ(status(), "0 Titel");

    titles->with_lock([](settings::TrackList& l) { l.tracks = {entry(0, 48000, 7), entry(96000, 96000)}; });
    refresh_title_model(*view, *titles, 48000, session);
    const settings::TrackList shown = titles->copy();
    ASSERT_EQ(view->title_rows().size(), 2u);
    EXPECT_EQ(status(), "2 Titel");
    EXPECT_EQ(view->title_rows()[1].number, "2");
    EXPECT_EQ(view->title_rows()[1].duration_text, "geplant");

    // Markers moved and a third title came: only the existing rows change, and
    // only their times.
    auto shown_rows = view->title_rows();
    shown_rows[0].title = "im Fenster";
    shown_rows.pop_back();
    view->set_title_rows(shown_rows);
    titles->with_lock([](settings::TrackList& l) {
        l.tracks[0].end_sample = 3 * 48000;
        l.tracks.push_back(entry(0, 1, 9));
    });
    refresh_title_times(*view, *titles, 48000, shown);
    ASSERT_EQ(view->title_rows().size(), 1u);
    EXPECT_EQ(view->title_rows()[0].end_text, "0:03");
    EXPECT_EQ(view->title_rows()[0].title, "im Fenster");
    EXPECT_EQ(syncs, 1);
}

// The refresh's file states come from the session's record of its own
// exports and equal those of the title-by-title rows, with the MP3s in one
// folder and in a folder per album: the title's own files under its name or
// an earlier one count, anything else under its name or number does not.
TEST_F(TitleRowsInTheWindow, RefreshGivesTheFileStatesOfTheRecord) {
    for (const char* folder_template : {"", "{album}"}) {
        SCOPED_TRACE(folder_template);
        auto to_all = settings::default_main_to_all();
        to_all.export_path_template = folder_template;
        ASSERT_TRUE(settings::save_main_to_all(to_all));
        session.exports = std::make_shared<ExportRecord>();
        const ExportContext ctx = context();
        std::vector<settings::TrackEntry> tracks;
        for (std::uint32_t n = 1; n <= 8; ++n) {
            settings::TrackEntry t = entry(n * 48000, n * 48000 + 24000, n + 100, n % 4 == 0 ? 0 : n);
            t.parts = {"", "Meier", "Lied " + std::to_string(n)};
            t.album = n % 2 ? "Ostern" : "Pfingsten";
            t.start_marker_id = n;
            tracks.push_back(t);
        }
        tracks.push_back(entry(5, 5, std::nullopt, 9));  // planned
        const auto wav = [&](std::size_t i) { return title_wav_path(ctx, tracks[i], std::uint32_t(i + 1)); };
        const auto mp3 = [&](std::size_t i) { return title_export_path(ctx, tracks[i], std::uint32_t(i + 1)); };
        const auto own = [&](std::size_t i, ExportKind kind, const fs::path& p) {
            write_file(p, "x");
            session.exports->note(kind, tracks[i], p);
        };
        for (std::size_t i = 0; i < tracks.size(); ++i) fs::create_directories(mp3(i).parent_path());
        own(0, ExportKind::Wav, wav(0));                                      // saved
        own(0, ExportKind::Mp3, mp3(0));                                      // exported
        own(1, ExportKind::Wav, session.session_dir / "02 alter Name.WAV");   // renamable
        own(1, ExportKind::Mp3, mp3(1).parent_path() / "2 alter Name.mp3");   // renamable
        fs::create_directories(wav(2));                                       // a folder: nobody's
        fs::create_symlink(home.path() / "nirgends", mp3(2));                 // a dangling link too
        write_file(wav(4), "x");                                              // another session's
        write_file(mp3(4), "x");                                              // under its name,
        write_file(mp3(4).parent_path() / "05 anderes.mp3", "x");             // under its number
        own(3, ExportKind::Wav, session.session_dir / "04 ohne Nummer.wav");  // no number: renamable
        write_file(mp3(6).parent_path() / "07 alt.export.tmp.mp3", "x");      // an encode still running

        titles->with_lock([&](settings::TrackList& l) { l.tracks = tracks; });
        refresh_title_model(*view, *titles, 48000, session);
        ASSERT_EQ(view->title_rows().size(), tracks.size());
        for (std::size_t i = 0; i < tracks.size(); ++i)
            EXPECT_EQ(view->title_rows()[i], build_title_row(ctx, tracks[i], std::uint32_t(i + 1), 48000)) << i;
        const auto& rows = view->title_rows();
        EXPECT_TRUE(rows[0].wav_saved && rows[0].mp3_exported);
        EXPECT_TRUE(rows[1].wav_renamable && rows[1].mp3_renamable);
        EXPECT_FALSE(rows[1].wav_saved || rows[1].mp3_exported);
        EXPECT_TRUE(rows[3].wav_renamable);
        for (const std::size_t i : {2u, 4u, 6u})
            EXPECT_FALSE(rows[i].wav_saved || rows[i].mp3_exported || rows[i].wav_renamable || rows[i].mp3_renamable)
                << i;
        fs::remove_all(session.session_dir);
        fs::remove_all(session.export_dir);
        fs::create_directories(session.session_dir);
        fs::create_directories(session.export_dir);
    }
}

}  // namespace
}  // namespace tovu::rec::app

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
