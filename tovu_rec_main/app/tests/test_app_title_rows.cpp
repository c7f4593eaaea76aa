// The title list's rows and the title editor in the real program: every
// change of the titles goes through the session model's strand and its
// writer, and the window's rows and editor must follow it; a row's action
// must act on the title the row shows.
#include "app/tests/app_fixture.hpp"

#include <QDesktopServices>
#include <QUrl>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace tovu::rec::app::test {
namespace {

// Stands in for the desktop's file manager, which cannot run here.
class FolderCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

class AppTitleRows : public AppFixture {
protected:
    settings::TrackList stored() {
        return settings::load_track_list(app->info().paths.track_list).value_or(settings::TrackList{});
    }

    QStringList row_titles() {
        QStringList out;
        for (const auto& row : w().title_model().title_rows()) out.push_back(row.title);
        return out;
    }

    // A reviewed session of 12 s of sound whose title list holds `titles`.
    fs::path session_with(std::vector<settings::TrackEntry> titles) {
        const fs::path session = home.path() / "Aufnahmen" / "alt";
        fs::create_directories(session / "marker");
        std::vector<float> audio(12 * 48000 * 2, 0.25f);
        tovu::test::write_file(session / "session.raw",
                               std::string(reinterpret_cast<const char*>(audio.data()), audio.size() * 4));
        tovu::test::write_file(session / "session_format.json", R"({"channels": 2, "sample_rate": 48000})");
        settings::TrackList list;
        list.sample_rate = 48000;
        list.album = "Gottesdienst";
        list.tracks = std::move(titles);
        for (auto& t : list.tracks) t.album = list.album;
        EXPECT_TRUE(settings::save_track_list(list, session / "tracklist.json"));
        return session;
    }

    static settings::TrackEntry title(const std::string& name, std::uint64_t from_s, std::uint64_t to_s) {
        settings::TrackEntry t;
        t.title = name;
        t.parts = {"", "", name};
        t.start_sample = from_s * 48000;
        t.end_sample = to_s * 48000;
        t.sample_rate = 48000;
        return t;
    }

    // Types `text` into part field `n` of the editor, as the field reports it.
    void type_part(int n, const QString& text) { w().suggestion_model().suggestPartEntries(n, text); }
};

TEST_F(AppTitleRows, TheRowsFollowEveryChangeOfTheTitles) {
    start();
    ASSERT_TRUE(process_until([&] { return w().title_model().title_status_text() == QStringLiteral("0 Titel"); }));

    // "+" twice: two rows, counted.
    w().title_model().addTitle();
    w().title_model().addTitle();
    ASSERT_TRUE(process_until([&] { return w().title_model().title_rows().size() == 2; }))
        << w().title_model().title_rows().size();
    EXPECT_EQ(w().title_model().title_status_text(), QStringLiteral("2 Titel"));
    EXPECT_TRUE(process_until([&] { return stored().tracks.size() == 2; }));

    // "Übernehmen" of a new name: the row shows it.
    w().title_model().set_title_editor_index(1);
    w().title_model().openTitleEditor(1);
    type_part(0, QStringLiteral("Predigt"));
    w().title_model().applyTitleEditor(w().title_model().title_editor_index());
    ASSERT_TRUE(process_until([&] {
        return row_titles() == QStringList({"Neuer Titel", "Predigt"});
    })) << row_titles().join(',').toStdString();

    // "Löschen": the edited title's row goes, the other stays.
    w().title_model().deleteTitle(w().title_model().title_editor_index());
    ASSERT_TRUE(process_until([&] { return row_titles() == QStringList{"Neuer Titel"}; }))
        << row_titles().join(',').toStdString();
    EXPECT_EQ(w().title_model().title_editor_index(), -1);
    EXPECT_EQ(w().title_model().title_status_text(), QStringLiteral("1 Titel"));

    // A Start and an End marker, then "Aus Markern": the rows hold what the status counts.
    w().marker_model().addStartMarker(48000);
    w().marker_model().addEndMarker(96000);
    ASSERT_TRUE(process_until([&] { return stored().tracks.size() == 2; }));
    w().title_model().titlesFromMarkers();
    ASSERT_TRUE(
        process_until([&] { return w().title_model().title_status_text().contains(QStringLiteral("Marker-Paare")); }));
    const auto rows = w().title_model().title_rows();
    const auto planned = std::ranges::count_if(rows, [](const auto& r) { return r.duration_text == "geplant"; });
    EXPECT_EQ(w().title_model().title_status_text().toStdString(),
              fmt::format("{} Titel ({} geplant) – 1 Marker-Paare", rows.size(), planned));
    EXPECT_TRUE(process_until([&] { return stored().tracks.size() == static_cast<std::size_t>(rows.size()); }));
}

// The rows still show a title that another action removed: its row's file
// action must not fall to the title that moved into its place.
TEST_F(AppTitleRows, ARowsFileActionActsOnTheTitleTheRowShows) {
    start({session_with({title("Titel 1", 1, 2), title("Titel 2", 3, 4), title("Titel 3", 5, 6)}).string()});
    ASSERT_TRUE(process_until([&] { return w().title_model().title_rows().size() == 3; }));

    w().title_model().deleteTitle(1);
    // The removal is saved; the window has not been told yet.
    const bool saved = [&] {
        for (int i = 0; i < 1000; ++i) {
            if (stored().tracks.size() == 2) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }();
    ASSERT_TRUE(saved);
    ASSERT_EQ(w().title_model().title_rows()[1].title, QStringLiteral("Titel 2"));
    w().title_model().saveTitleWav(1);
    EXPECT_FALSE(w().title_model().title_status_text().contains(QStringLiteral("Titel 3")))
        << w().title_model().title_status_text().toStdString();

    ASSERT_TRUE(process_until([&] {
        return row_titles() == QStringList({"Titel 1", "Titel 3"});
    })) << row_titles().join(',').toStdString();
    process_for(300ms);
    const auto wavs = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(app->info().paths.session_dir))
            if (e.path().extension() == ".wav") names.push_back(e.path().filename().string());
        return names;
    };
    EXPECT_TRUE(wavs().empty()) << wavs().front();

    // The row that now reads "Titel 3" saves Titel 3.
    w().title_model().saveTitleWav(1);
    ASSERT_TRUE(process_until([&] {
        return w().title_model().title_status_text().startsWith(QStringLiteral("WAV gespeichert"));
    })) << w().title_model().title_status_text().toStdString();
    ASSERT_EQ(wavs().size(), 1u);
    EXPECT_NE(wavs().front().find("Titel 3"), std::string::npos) << wavs().front();
}

// A file action gives an open title without number its number: the editor
// shows it, and applying the editor keeps it.
TEST_F(AppTitleRows, ANumberGivenByAFileActionReachesTheOpenEditor) {
    start({session_with({title("Lesung", 1, 3)}).string()});
    ASSERT_TRUE(process_until([&] { return w().title_model().title_rows().size() == 1; }));
    w().title_model().set_title_editor_index(0);
    w().title_model().openTitleEditor(0);
    settle();
    QQuickItem* spin = item(QStringLiteral("track_spin_box"));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->property("value").toInt(), 0);  // no number, none shown

    w().title_model().saveTitleWav(0);
    ASSERT_TRUE(process_until([&] {
        return w().title_model().title_status_text().startsWith(QStringLiteral("WAV gespeichert"));
    })) << w().title_model().title_status_text().toStdString();
    const auto number = [&] {
        const settings::TrackList list = stored();
        return list.tracks.empty() ? 0u : list.tracks[0].track_number;
    };
    ASSERT_TRUE(process_until([&] { return number() == 1; }));
    ASSERT_TRUE(process_until([&] { return w().title_model().editor_number_field() == 1; }))
        << w().title_model().editor_number_field();
    EXPECT_EQ(spin->property("value").toInt(), 1);

    // "Übernehmen" keeps the number.
    type_part(2, QStringLiteral("Lesung Neu"));
    w().title_model().applyTitleEditor(w().title_model().title_editor_index());
    ASSERT_TRUE(process_until([&] {
        const settings::TrackList list = stored();
        return !list.tracks.empty() && list.tracks[0].title == "Lesung Neu";
    }));
    EXPECT_EQ(number(), 1u);
}

// A planned title filled by "Aus Markern" after another title was deleted
// has no number, while the title after it keeps the number its files carry:
// the first file action must not give it that same number.
TEST_F(AppTitleRows, AFileActionNeverGivesANumberAnotherTitleCarries) {
    std::vector<settings::TrackEntry> titles{title("Lied", 1, 3), title("Segen", 4, 6), title("Haleluja", 7, 9)};
    titles[0].track_number = 1;
    titles[2].track_number = 2;
    start({session_with(std::move(titles)).string()});
    ASSERT_TRUE(process_until([&] { return w().title_model().title_rows().size() == 3; }));
    const fs::path session = app->info().paths.session_dir;
    tovu::test::write_file(session / "02 Haleluja.wav", "schon gespeichert");

    w().title_model().saveTitleWav(1);
    ASSERT_TRUE(process_until([&] {
        return w().title_model().title_status_text().startsWith(QStringLiteral("WAV gespeichert"));
    })) << w().title_model().title_status_text().toStdString();
    ASSERT_TRUE(process_until([&] {
        const settings::TrackList list = stored();
        return list.tracks.size() == 3 && list.tracks[1].track_number != 0;
    }));
    EXPECT_EQ(stored().tracks[1].track_number, 3u);
    EXPECT_TRUE(fs::exists(session / "03 Segen.wav"));
    EXPECT_FALSE(fs::exists(session / "02 Segen.wav"));
    EXPECT_EQ(tovu::test::read_file(session / "02 Haleluja.wav"), "schon gespeichert");
}

// The editor of a title without markers stays with its title while other
// changes reach it (the album of every title), and keeps what was typed.
TEST_F(AppTitleRows, TheEditorOfATitleWithoutMarkersStaysOpenWhenItsTitleChanges) {
    start();
    w().title_model().addTitle();
    ASSERT_TRUE(process_until([&] { return w().title_model().title_rows().size() == 1; }));
    w().title_model().set_title_editor_index(0);
    w().title_model().openTitleEditor(0);
    type_part(0, QStringLiteral("Zeugnis"));

    w().title_model().applyAlbumText(QStringLiteral("Abendgottesdienst"));
    w().title_model().addTitle();
    ASSERT_TRUE(process_until([&] { return w().title_model().title_rows().size() == 2; }));
    EXPECT_EQ(w().title_model().title_rows()[0].album, QStringLiteral("Abendgottesdienst"));
    EXPECT_EQ(w().title_model().title_editor_index(), 0);

    w().title_model().applyTitleEditor(w().title_model().title_editor_index());
    ASSERT_TRUE(process_until([&] {
        return row_titles() == QStringList({"Zeugnis", "Neuer Titel"});
    })) << row_titles().join(',').toStdString();
    EXPECT_TRUE(process_until([&] {
        const settings::TrackList list = stored();
        return !list.tracks.empty() && list.tracks[0].title == "Zeugnis";
    }));
}

// "Aufnahme-Ordner" and "Export-Ordner" hand their folder to the desktop,
// the export folder made first, and say which folder they opened.
TEST_F(AppTitleRows, TheFolderButtonsOpenTheirFolders) {
    settings::MainToAll to_all = settings::default_main_to_all();
    to_all.export_path_template = "Gemeinde";
    ASSERT_TRUE(settings::save_main_to_all(to_all));
    FolderCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    start();
    const fs::path export_folder = home.path() / "Export" / "Gemeinde";
    ASSERT_FALSE(fs::exists(export_folder));
    const struct {
        const char* button;
        fs::path folder;
    } cases[] = {
        {"recording_folder_button", app->info().paths.raw.parent_path()},
        {"export_folder_button", export_folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        catcher.opened.clear();
        click(QString::fromLatin1(c.button));
        ASSERT_TRUE(process_until([&] { return !catcher.opened.isEmpty(); }));
        EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(c.folder.string()))});
        EXPECT_TRUE(fs::is_directory(c.folder));
        EXPECT_EQ(w().title_model().title_status_text().toStdString(), "Ordner geöffnet: " + c.folder.string());
    }
    QDesktopServices::unsetUrlHandler("file");
}

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}

#include "test_app_title_rows.moc"
