/*
 * Checks how an export context is built from the saved settings and the session, and how file
 * stems, paths and lookups follow from it. The fixture puts the session folder and the export
 * folder under a temporary home, so settings and files written by a test stay inside it. A changed
 * path template is saved first and a context built after it. Lookups need two things: a file on
 * disk and an entry for the title in the session's ExportRecord. The file is written before it is
 * noted, because the record takes its size and time as it lies.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "test_support/test_env.hpp"
#include "titles/export_context.hpp"
#include "tovu/settings/shared.hpp"

using namespace tovu::rec;
namespace fs = std::filesystem;
using tovu::settings::TrackEntry;
using tovu::test::TempHome;
using tovu::test::write_file;

namespace {

// The title is used for the file name only when `parts` is empty. Three blank parts give
// "Titel_<position>", not "T".
TrackEntry entry(std::vector<std::string> parts, std::uint32_t track, std::string title = "T") {
    TrackEntry t;
    t.title = std::move(title);
    t.parts = std::move(parts);
    t.track_number = track;
    return t;
}

// `home` is declared before `session`, since the constructor derives both folders from its path.
struct ExportContextTest : ::testing::Test {
    TempHome home;
    ExportSession session;
    ExportContextTest() {
        session.session_dir = home.path() / "Aufnahmen" / "s1";
        session.export_dir = home.path() / "Export";
        // Sunday 2 March 2025, 10:30 local time.
        session.naming_time = std::chrono::local_days(std::chrono::year{2025} / 3 / 2) + std::chrono::hours(10) +
                              std::chrono::minutes(30);
    }
    // Starts from the defaults so that only the template differs. ASSERT_TRUE returns from the
    // function it stands in, so this helper has to return void.
    void set_export_template(const std::string& tmpl) {
        auto to_all = tovu::settings::default_main_to_all();
        to_all.export_path_template = tmpl;
        ASSERT_TRUE(tovu::settings::save_main_to_all(to_all));
    }
};

}  // namespace

// The context carries the template unexpanded; its placeholders are filled in when a path is asked
// for.
TEST_F(ExportContextTest, BuiltFromTheSettingsAndTheSession) {
    set_export_template("{year}/{daytime}");
    const ExportContext context = build_export_context(session);
    EXPECT_EQ(context.wav_dir, session.session_dir);
    EXPECT_EQ(context.export_dir, session.export_dir);
    EXPECT_EQ(context.export_path_template, "{year}/{daytime}");
    EXPECT_EQ(context.title_schema, tovu::settings::default_title_schema());  // main_config.json is new
    // naming_time carries no time zone, so date, daytime and weekday come out the same on every
    // machine.
    EXPECT_EQ(context.naming.date, "2025-03-02");
    EXPECT_EQ(context.naming.daytime, "Morgen");
    EXPECT_EQ(context.naming.weekday, "So");
    // Title, album and track belong to a single title, so the session's context leaves them empty.
    EXPECT_TRUE(context.naming.title.empty() && context.naming.album.empty());
    EXPECT_EQ(context.naming.track, 0u);

    // Broken settings files: the defaults, no failure.
    write_file(home.work_dir() / "main_to_all.json", "{ kaputt");
    // Valid JSON of the wrong shape, an array, while the other file does not parse at all. Both
    // must end in defaults, and the template saved earlier must not survive.
    write_file(home.work_dir() / "main_config.json", "[]");
    const ExportContext fallback = build_export_context(session);
    EXPECT_EQ(fallback.export_path_template, "");
    EXPECT_EQ(fallback.title_schema, tovu::settings::default_title_schema());
}

// The number in a stem is the title's track number with at least two digits, and 0 leaves it out.
// The position counts only when no part has text.
TEST_F(ExportContextTest, FileStemsAndPaths) {
    const ExportContext context = build_export_context(session);
    struct Case {
        TrackEntry title;
        std::uint32_t position;
        const char* stem;
    };
    // {"", "  Meier ", "Gnade"} with track 3 drops the blank part, trims the second and joins the
    // rest to "03 Meier - Gnade". Under the default schema a fourth part is cut off, and "/" and
    // ":" become "_", so a part cannot open a subfolder.
    const Case cases[] = {
        {entry({"", "  Meier ", "Gnade"}, 3), 1, "03 Meier - Gnade"},
        {entry({"", "", ""}, 0), 12, "Titel_12"},
        {entry({"", "", ""}, 3), 12, "03 Titel_12"},
        {entry({"a", "b", "c", "zu viel"}, 5), 1, "05 a - b - c"},
        {entry({}, 123, "Predigt"), 1, "123 Predigt"},
        {entry({"A/B", "x:y"}, 1), 1, "01 A_B - x_y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(title_file_stem(context, c.title, c.position), c.stem);
        EXPECT_EQ(title_wav_path(context, c.title, c.position), session.session_dir / (std::string(c.stem) + ".wav"));
        // No template is saved yet, so the MP3 lies directly in the export folder.
        EXPECT_EQ(title_export_path(context, c.title, c.position), session.export_dir / (std::string(c.stem) + ".mp3"));
    }

    set_export_template("{year}/{album} {track:02}");
    TrackEntry t = entry({"", "Meier", "Gnade"}, 4);
    t.album = "Ostern";
    // The template names only folders: year 2025, album "Ostern" and track 4 give "2025/Ostern
    // 04", and the usual stem follows as the file name.
    EXPECT_EQ(title_export_path(build_export_context(session), t, 1),
              session.export_dir / "2025" / "Ostern 04" / "04 Meier - Gnade.mp3");
}

TEST_F(ExportContextTest, FilesOfTheSameNumberUnderAnotherName) {
    struct Case {
        const char* what;
        std::vector<const char*> files;
        std::uint32_t number;
        std::optional<const char*> found;
    };
    // The whole leading digit run is read as a number: "05" and "5" both match 5, while "070" is
    // 70 and "17" is 17, so neither matches 7. The extension is compared without regard to case.
    // Number 0 means a title without number and must not match "00 A.mp3".
    const Case cases[] = {
        {"another name", {"05 Neu.mp3", "05 Alt.mp3"}, 5, "05 Alt.mp3"},
        {"only the expected name", {"05 Neu.mp3"}, 5, std::nullopt},
        {"extension case", {"05 Alt.MP3"}, 5, "05 Alt.MP3"},
        {"other extensions", {"05 Alt.mp4", "05 Alt.mpeg", ".mp3", "05 Alt"}, 5, std::nullopt},
        {"digits plain", {"5 A.mp3"}, 5, "5 A.mp3"},
        {"digit run must be the number", {"070 A.mp3", "17 A.mp3", "5A.txt"}, 7, std::nullopt},
        {"two digits", {"07 A.mp3"}, 7, "07 A.mp3"},
        {"three digits", {"123 B.mp3"}, 123, "123 B.mp3"},
        {"number 0 finds nothing", {"00 A.mp3", "0 A.mp3"}, 0, std::nullopt},
        {"an export still being written", {"05 Alt.export.tmp.mp3", "05 Neu.export.tmp.mp3"}, 5, std::nullopt},
        {"a retag still being written", {"05 Alt.retag.tmp.mp3"}, 5, std::nullopt},
    };
    int i = 0;
    for (const Case& c : cases) {
        // A folder for each case keeps the files of one case out of the next search.
        const fs::path folder = home.path() / ("case" + std::to_string(i++));
        fs::create_directories(folder);
        for (const char* f : c.files) write_file(folder / f, "x");
        // The last path but one is the name the title should have now; a file lying there is not
        // reported as found.
        const auto found = find_track_file(folder, c.number, folder / "05 Neu.mp3", "mp3");
        if (c.found) {
            ASSERT_TRUE(found) << c.what;
            EXPECT_EQ(found->filename(), *c.found) << c.what;
        } else {
            EXPECT_FALSE(found) << c.what;
        }
    }
    // A missing folder gives no result instead of an exception.
    EXPECT_FALSE(find_track_file(home.path() / "fehlt", 5, {}, "mp3"));

    // Through the context: a file under the title's number is its earlier
    // file only when the session's record says the session wrote it for it.
    session.exports = std::make_shared<ExportRecord>();
    // The current stem is "05 Meier - Neu", so the files below share only the number with it.
    const TrackEntry t = entry({"", "Meier", "Neu"}, 5);
    write_file(session.session_dir / "05 Meier - Alt.wav", "x");
    write_file(session.export_dir / "05 Meier - Alt.mp3", "x");
    EXPECT_FALSE(find_title_wav(build_export_context(session), t, 1));
    EXPECT_FALSE(find_exported_file(build_export_context(session), t, 1));
    session.exports->note(ExportKind::Wav, t, session.session_dir / "05 Meier - Alt.wav");
    session.exports->note(ExportKind::Mp3, t, session.export_dir / "05 Meier - Alt.mp3");
    const ExportContext context = build_export_context(session);
    EXPECT_EQ(find_title_wav(context, t, 1), session.session_dir / "05 Meier - Alt.wav");
    EXPECT_EQ(find_exported_file(context, t, 1), session.export_dir / "05 Meier - Alt.mp3");
}

TEST_F(ExportContextTest, RenameToTheCurrentName) {
    const fs::path old_path = home.path() / "Export" / "05 Alt.mp3";
    // The folder "2025" does not exist yet; the rename has to create it.
    const fs::path new_path = home.path() / "Export" / "2025" / "05 Neu.mp3";
    write_file(old_path, "mp3");
    auto moved = rename_exported_file(old_path, new_path);
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_EQ(*moved, new_path);
    EXPECT_EQ(tovu::test::read_file(new_path), "mp3");
    EXPECT_FALSE(fs::exists(old_path));

    // The first call moved the source away, so this one fails, and the file already at the target
    // must survive it.
    auto missing = rename_exported_file(old_path, new_path);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(
        missing.error().message().starts_with("Umbenennen " + old_path.string() + " → " + new_path.string() + ": "))
        << missing.error().message();
    EXPECT_EQ(missing.error().kind(), tovu::BaseError::Kind::Io);
    EXPECT_TRUE(fs::exists(new_path));  // never deleted

    write_file(home.path() / "datei", "x");
    // "datei" is a regular file, so no folder can be made below it. The error names that step, not
    // the rename.
    auto blocked = rename_exported_file(new_path, home.path() / "datei" / "sub" / "x.mp3");
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().message().starts_with("Zielordner anlegen: ")) << blocked.error().message();
}

// A title renumbered away leaves its file under its former number: the
// title that has that number now does not take it for its own earlier file
// (a renamed title still finds its own), and "NN Name" reads as "Name".
TEST_F(ExportContextTest, AnotherTitlesFileUnderItsFormerNumberIsNotTaken) {
    EXPECT_EQ(name_after_number("02 Lied - Großer Gott"), "Lied - Großer Gott");
    EXPECT_EQ(name_after_number("7 A"), "A");
    EXPECT_EQ(name_after_number("Ohne"), "Ohne");

    session.exports = std::make_shared<ExportRecord>();
    // Built before anything is noted, yet the lookups below see the later notes: the context
    // shares the record with the session.
    ExportContext context = build_export_context(session);
    // C was title 2 when its WAV and MP3 were written; B came back before it.
    const TrackEntry b = entry({"", "Meier", "B"}, 2);
    TrackEntry c = entry({"", "Meier", "C"}, 3);
    // Gives C the record key "s33". Without a marker, B and C would both be keyed by the same
    // range and the record could not tell them apart.
    c.start_marker_id = 33;
    note_title_names(context, tovu::settings::TrackList{{entry({"", "Meier", "A"}, 1), b, c}, 0, {}});
    // C's stem is now "03 Meier - C"; with the number cut off and "02 " put before it, this is the
    // name from its time as title 2.
    const std::string c_stem = "02 " + name_after_number(title_file_stem(context, c, 3));
    write_file(session.session_dir / (c_stem + ".wav"), "x");
    write_file(session.export_dir / (c_stem + ".mp3"), "x");
    session.exports->note(ExportKind::Wav, c, session.session_dir / (c_stem + ".wav"));
    session.exports->note(ExportKind::Mp3, c, session.export_dir / (c_stem + ".mp3"));
    // The number 2 fits B, but the record holds these files under C's key.
    EXPECT_FALSE(find_title_wav(context, b, 2));
    EXPECT_FALSE(find_exported_file(context, b, 2));
    // C has number 3 now and still finds its file numbered 2, because the record decides and not
    // the number.
    EXPECT_EQ(find_title_wav(context, c, 3), session.session_dir / (c_stem + ".wav"));

    // Renamed from "Alt" to "B": the file the session wrote under the old name is B's.
    write_file(session.session_dir / "02 Meier - Alt.wav", "x");
    // The file lies there with B's number, but nothing is noted for B yet.
    EXPECT_FALSE(find_title_wav(context, b, 2));
    session.exports->note(ExportKind::Wav, b, session.session_dir / "02 Meier - Alt.wav");
    EXPECT_EQ(find_title_wav(context, b, 2), session.session_dir / "02 Meier - Alt.wav");
}
