// A title's data in the places that hold it, in the real program (offscreen,
// a reviewed session, real ffmpeg): the window's row and the title editor,
// the saved tracklist.json and the ID3 tags of the exported MP3.
#include "app/tests/app_fixture.hpp"

#include <cmath>
#include <sstream>

namespace fs = std::filesystem;

namespace tovu::rec::title_panel::test {
namespace {

using tovu::test::ui::process_until;

// TIT2, TPE1 and TRCK of an MP3 as mutagen reads them.
std::vector<std::string> id3_frames(const fs::path& mp3) {
    const std::string out = tovu::test::run_tool({"/usr/bin/python3", "-c",
                                                  "import sys\nfrom mutagen.id3 import ID3\nt=ID3(sys.argv[1])\n"
                                                  "print(*(t.get(k, '') for k in ('TIT2', 'TPE1', 'TRCK')), sep='\\n')",
                                                  mp3.string()})
                                .out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    lines.resize(3);
    return lines;
}

class TitleData : public app::test::AppFixture {
protected:
    fs::path past;
    // A reviewed session of 3 s of sound with one title of 2 s, without number
    // and name parts yet: between a Start and an End marker, as the markers
    // made it, or without markers, as one added by hand.
    void write_session(bool markers) {
        past = home.path() / "Aufnahmen" / "vorher";
        fs::remove_all(past);
        fs::create_directories(past / "marker");
        std::vector<float> raw(3 * 44100 * 2);
        for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = 0.25f * std::sin(static_cast<float>(i) * 0.03f);
        tovu::test::write_file(past / "session.raw",
                               std::string(reinterpret_cast<const char*>(raw.data()), raw.size() * 4));
        tovu::test::write_file(past / "session_format.json", R"({"channels": 2, "sample_rate": 44100})");
        for (const settings::Marker& m : {settings::Marker{10, settings::MarkerType::Start, 0, {}, {}, {}},
                                          settings::Marker{11, settings::MarkerType::End, 2 * 44100, {}, {}, {}}})
            ASSERT_TRUE(settings::save_marker_file(past / "marker", m));
        settings::TrackEntry t;
        t.title = "Titel 1";
        t.start_sample = 0;
        t.end_sample = 2 * 44100;
        if (markers) {
            t.start_marker_id = 10;
            t.end_marker_id = 11;
        }
        t.sample_rate = 44100;
        settings::TrackList list;
        list.sample_rate = 44100;
        list.tracks = {t};
        ASSERT_TRUE(settings::save_track_list(list, past / "tracklist.json"));
    }
    settings::TrackEntry stored() {
        auto list = settings::load_track_list(past / "tracklist.json");
        return list && !list->tracks.empty() ? list->tracks[0] : settings::TrackEntry{};
    }
    // The operator names the title in the editor: the default schema's
    // "Beitragsart", "Interpret" (the ID3 artist) and "Titel" (the ID3 title).
    void name_in_editor() {
        w().title_model().set_title_editor_index(0);
        w().title_model().openTitleEditor(0);
        ASSERT_EQ(w().title_model().editor_parts_model().size(), 3);
        w().suggestion_model().suggestPartEntries(0, QStringLiteral("Lied"));
        w().suggestion_model().suggestPartEntries(1, QStringLiteral("Gemeinde"));
        w().suggestion_model().suggestPartEntries(2, QStringLiteral("Großer Gott"));
        w().title_model().applyTitleEditor(0);
    }
};

// Whatever way the operator goes from naming the title to its MP3, the row,
// the editor, tracklist.json and the MP3 say the same artist and number; the
// row and the list name the title by its whole name, the title tag by the
// schema's title part.
TEST_F(TitleData, RowListAndTagsAgree) {
    const fs::path mp3 = home.path() / "Export" / "01 Lied - Gemeinde - Großer Gott.mp3";
    struct Way {
        const char* name;
        bool markers;
        bool wait_for_the_save;  // the applied name is in tracklist.json and the row before the export starts
    } ways[] = {{"applied, saved, then exported", true, true},
                {"applied and exported at once", true, false},
                {"without markers, applied, saved, then exported", false, true},
                {"without markers, applied and exported at once", false, false}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        write_session(way.markers);
        start({past.string()});
        ASSERT_TRUE(process_until([&] { return w().title_model().title_rows().size() == 1; }));
        name_in_editor();
        if (way.wait_for_the_save) {
            ASSERT_TRUE(process_until([&] {
                return stored().parts.size() == 3 &&
                       w().title_model().title_rows()[0].title == QStringLiteral("Lied - Gemeinde - Großer Gott");
            }));
        }
        w().title_model().exportTitleMp3(0);
        ASSERT_TRUE(process_until([&] {
            return w().title_model().title_status_text().startsWith(QStringLiteral("MP3 exportiert: "));
        })) << w().title_model().title_status_text().toStdString();
        ASSERT_TRUE(fs::exists(mp3)) << mp3;
        ASSERT_TRUE(process_until([&] { return stored().track_number != 0; }));
        settle();

        const view_kit::TitleRowData row = w().title_model().title_rows()[0];
        const settings::TrackEntry listed = stored();
        const std::vector<std::string> tags = id3_frames(mp3);
        // What the window shows (the row; the editor's "Track #" for the
        // number), what tracklist.json holds and what the MP3's frame says.
        // The title tag holds the schema's title part alone.
        struct Field {
            const char* name;
            std::string shown, listed, tagged;
            std::string want, want_tagged;
        } fields[] = {
            {"artist (TPE1)", row.artist.toStdString(), listed.artist, tags[1], "Gemeinde", "Gemeinde"},
            {"track number (TRCK)", std::to_string(w().title_model().editor_number_field()),
             std::to_string(listed.track_number), tags[2], "1", "1"},
            {"title (TIT2)", row.title.toStdString(), listed.title, tags[0], "Lied - Gemeinde - Großer Gott",
             "Großer Gott"},
        };
        for (const Field& f : fields) {
            SCOPED_TRACE(f.name);
            EXPECT_EQ(f.shown, f.want);
            EXPECT_EQ(f.listed, f.want);
            EXPECT_EQ(f.tagged, f.want_tagged);
        }
        EXPECT_EQ(row.number, QStringLiteral("1"));

        app->shutdown();
        app.reset();
        fs::remove_all(home.path() / "Export");
    }
}

}  // namespace
}  // namespace tovu::rec::title_panel::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
