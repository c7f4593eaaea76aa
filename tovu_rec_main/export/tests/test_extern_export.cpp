/*
 * Exercises the playlist export on real files in a temporary home and compares status text,
 * playlist bytes and copied MP3s exactly. The two pure formatters, playlist_json and
 * playlist_text, are pinned down first, so later tests can use playlist_json to build their
 * expected content. The other tests need stored settings and MP3s noted in session.exports before
 * they call run_extern_export, since neither is passed as an argument. A title counts as having
 * audio through that record, not through a file that happens to carry its number or name. Failures
 * are provoked with folders placed where a file has to go.
 */
#include <gtest/gtest.h>

#include "export/extern_export.hpp"
#include "export/tests/export_test_support.hpp"

using namespace tovu::rec;
using namespace tovu::rec::title_export;
using tovu::rec::title_export::test::ExportFixture;
using tovu::settings::TrackEntry;
using tovu::test::read_file;
using tovu::test::run_tool;
using tovu::test::write_file;
namespace fs = std::filesystem;

namespace {

// Builds a title without start or end samples, which is enough here because no audio is read.
// Build an entry once and reuse it: a second call with the same arguments gives a title with
// another start_marker_id.
TrackEntry entry(std::string title, std::vector<std::string> parts, std::uint32_t track, std::string album = "") {
    // Shared by all tests of the process, so ids depend on which tests ran before. Expected values
    // must not mention them.
    static std::uint64_t next_marker = 1;
    TrackEntry t;
    t.start_marker_id = next_marker++;
    t.title = std::move(title);
    t.parts = std::move(parts);
    t.track_number = track;
    t.album = std::move(album);
    return t;
}

// The default fixture applies: rate 1000, two channels and a naming time of 2025-03-02 10:00
// local. The expected "2025-03-02" and "Morgen" in the paths come from that time.
struct ExternExportTest : ::testing::Test, ExportFixture {
    // Replaces all three export settings at once, so a test that calls it again inherits none of
    // its earlier values. The ASSERT inside set_config leaves only that helper on failure; the
    // calling test goes on.
    void settings(std::string format, std::string filename, std::string full_dir) {
        set_config([&](tovu::settings::MainConfig& c) {
            c.external_export_format = format;
            c.external_export_filename = filename;
            c.external_export_full_dir = full_dir;
        });
    }
    // An MP3 this session exported for `t`.
    void own_mp3(const TrackEntry& t, const std::string& name, const std::string& content) const {
        // The file has to be complete before it is noted. A file changed after its note stops
        // counting as the title's own, as the OwnExports tests show.
        write_file(session.export_dir / name, content);
        session.exports->note(ExportKind::Mp3, t, session.export_dir / name);
    }
};

}  // namespace

TEST(Playlist, JsonAndTextForms) {
    // The first title shows that the artist is the first part and that umlauts stay unescaped; the
    // second that missing parts and album become empty strings, not absent keys.
    const std::vector<TrackEntry> titles{entry("Grüße", {"Predigt", "Müller"}, 1, "Gottesdienst Sonntag"),
                                         entry("Ohne Teile", {}, 12)};
    EXPECT_EQ(playlist_json(titles),
              "[\n"
              "  {\n"
              "    \"album\": \"Gottesdienst Sonntag\",\n"
              "    \"artist\": \"Predigt\",\n"
              "    \"title\": \"Grüße\",\n"
              "    \"track\": 1\n"
              "  },\n"
              "  {\n"
              "    \"album\": \"\",\n"
              "    \"artist\": \"\",\n"
              "    \"title\": \"Ohne Teile\",\n"
              "    \"track\": 12\n"
              "  }\n"
              "]");
    EXPECT_EQ(playlist_json({}), "[]");
    // Numbers are padded to two digits but not cut, so 7 gives "07" and 123 stays. The blank
    // middle part is dropped before joining with " - ", yet " Chor " keeps its own blanks, hence
    // two spaces after 123. Without parts the title text is used.
    EXPECT_EQ(playlist_text({entry("x", {"Predigt", "  ", "Name"}, 7), entry("y", {}, 0), entry("z", {" Chor "}, 123)}),
              "07 Predigt - Name\n00 y\n123  Chor ");
    EXPECT_EQ(playlist_text({}), "");
}

// With all three settings empty the name falls back to Export, the form to text, and no complete
// export runs.
TEST_F(ExternExportTest, DefaultSettingsWriteATextPlaylistOnly) {
    settings("", "", "");
    const TrackEntry a = entry("a", {"A"}, 1);
    own_mp3(a, "01 A.mp3", "a");
    // Another session's MP3 under the second title's name is not its audio.
    write_file(session.export_dir / "02 B.mp3", "fremd");
    // The second title has no noted MP3, so it is left out of the playlist and named in the status
    // by its title text. That alone keeps ok true.
    const auto outcome = run_extern_export(session, {a, entry("b", {"B"}, 2)});
    const fs::path playlist = session.export_dir / "Export.txt";
    EXPECT_EQ(outcome.status, "Export: " + playlist.string() + " (1 Titel) | ohne MP3, nicht exportiert: 'b'");
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(read_file(playlist), "01 A");
}

TEST_F(ExternExportTest, FormatAndFileName) {
    const std::vector<TrackEntry> titles{entry("Grüße", {"Ä", "Ö"}, 1, "Ü"), entry("Zwei", {"B"}, 2)};
    own_mp3(titles[0], "01 Ä - Ö.mp3", "1");
    own_mp3(titles[1], "02 B.mp3", "2");
    // The cases cover a placeholder with a subfolder, whose foreign extension gives way to the
    // format's own; the short name "json"; "Json", which is not recognised and yields text, so
    // matching is case-sensitive; and "..", which names no file and falls back to Export.
    struct Case {
        const char* format;
        const char* filename;
        const char* expected;
    } cases[] = {
        {"JSON-Playlist", "{daytime}/Liste.m3u", "Morgen/Liste.json"},
        {"json", "{date}", "2025-03-02.json"},
        {"Json", "{date}", "2025-03-02.txt"},
        {"Textdatei", "..", "Export.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        settings(c.format, c.filename, "");
        const auto outcome = run_extern_export(session, titles);
        const fs::path playlist = session.export_dir / c.expected;
        // Both titles have an MP3, so the status must end after the count, without the part about
        // missing ones.
        EXPECT_EQ(outcome.status, "Export: " + playlist.string() + " (2 Titel)");
        ASSERT_TRUE(fs::exists(playlist));
        if (playlist.extension() == ".json") {
            EXPECT_EQ(read_file(playlist), playlist_json(titles));
            const auto jq =
                run_tool({"jq", "-r", ".[] | \"\\(.track) \\(.title) \\(.artist) \\(.album)\"", playlist.string()});
            EXPECT_EQ(jq.status, 0);
            // The second line ends in a blank because that title has no album.
            EXPECT_EQ(jq.out, "1 Grüße Ä Ü\n2 Zwei B \n");
            EXPECT_EQ(read_file(playlist).find("\\u"), std::string::npos);  // umlauts unescaped
        } else {
            EXPECT_EQ(read_file(playlist), "01 Ä - Ö\n02 B");
        }
    }
}

TEST_F(ExternExportTest, CompleteExportCountsMissingAndFailedCopies) {
    const fs::path full = home.path() / "Übergabe";
    // The blanks around the path and the {date} placeholder are deliberate: the folder used must
    // be trimmed and expanded, which gives target.
    settings("JSON-Playlist", "Liste", "  " + full.string() + "/{date}  ");
    const fs::path target = full / "2025-03-02";
    const std::vector<TrackEntry> titles{entry("Eins", {"", "", "Eins"}, 1), entry("Zwei", {"", "", "Zwei"}, 2),
                                         entry("Drei", {"", "", "Drei"}, 3), entry("Vier", {"", "", "Vier"}, 4)};
    own_mp3(titles[0], "01 Eins.mp3", "eins");
    own_mp3(titles[1], "02 Früher.mp3", "zwei");                        // its own, under an older name
    write_file(session.export_dir / "03 Fremd.mp3", "fremd");           // another session's under its number
    own_mp3(titles[3], "04 Vier.mp3", "vier");                          // copy fails: a folder in its place
    write_file(session.export_dir / "03 Drei.export.tmp.mp3", "halb");  // its first encode still runs
    // The folder is not empty, so it cannot simply be removed or replaced by the copied file.
    fs::create_directories(target / "04 Vier.mp3" / "inhalt");
    const auto outcome = run_extern_export(session, titles);
    EXPECT_EQ(read_file(target / "01 Eins.mp3"), "eins");
    // The copy keeps the name the file has on disk, not the one the title would get now.
    EXPECT_EQ(read_file(target / "02 Früher.mp3"), "zwei");
    EXPECT_FALSE(fs::exists(target / "03 Drei.mp3"));
    EXPECT_FALSE(fs::exists(target / "03 Drei.export.tmp.mp3"));
    // The fixture's marker store starts empty, so the marker file is written but has no content.
    EXPECT_TRUE(fs::is_empty(target / "Morgen.txt"));
    // The playlist, beside the copies too, lists the three titles with an MP3.
    const std::vector<TrackEntry> with_mp3{titles[0], titles[1], titles[3]};
    EXPECT_EQ(read_file(session.export_dir / "Liste.json"), playlist_json(with_mp3));
    EXPECT_EQ(read_file(target / "Liste.json"), playlist_json(with_mp3));
    // Four titles split into two copied, one failed and one without an MP3. Drei is reported
    // separately and is not counted among the failures.
    EXPECT_EQ(outcome.status, "Export: " + (session.export_dir / "Liste.json").string() + " (3 Titel)" +
                                  " | ohne MP3, nicht exportiert: 'Drei'" +
                                  " | Marker: " + (target / "Morgen.txt").string() +
                                  " | Komplettexport: 2 MP3 kopiert, 1 fehlgeschlagen → " + target.string());
    EXPECT_FALSE(outcome.ok);

    // Without failures the flag stays true; a missing MP3 alone does not clear it.
    fs::remove_all(target / "04 Vier.mp3");
    // With the obstacle gone, the files already in target are written again and count too, so the
    // total is 3. The wording also changes: without failures it has no "kopiert".
    const auto again = run_extern_export(session, titles);
    EXPECT_TRUE(again.ok);
    EXPECT_TRUE(
        again.status.ends_with(" | ohne MP3, nicht exportiert: 'Drei' | Marker: " + (target / "Morgen.txt").string() +
                               " | Komplettexport: 3 MP3 → " + target.string()))
        << again.status;

    // A blank full dir skips the complete export.
    settings("JSON-Playlist", "Liste", "   ");
    // Removed first, so that its absence after the run proves that nothing was created there.
    fs::remove_all(full);
    const auto skipped = run_extern_export(session, titles);
    EXPECT_EQ(skipped.status, "Export: " + (session.export_dir / "Liste.json").string() +
                                  " (3 Titel) | ohne MP3, nicht exportiert: 'Drei'");
    EXPECT_TRUE(skipped.ok);
    EXPECT_FALSE(fs::exists(full));

    // Without a single MP3 nothing is written: not the playlist over an
    // earlier export of the same name, nor the complete export's marker and
    // copies; never shown as success.
    settings("JSON-Playlist", "Liste", full.string());
    // Stands in for an earlier result, whose bytes must survive both runs below.
    write_file(session.export_dir / "Liste.json", "[\"frühere Playlist\"]");
    const auto empty = run_extern_export(session, {});
    EXPECT_FALSE(empty.ok);
    EXPECT_TRUE(empty.status.starts_with("Nichts exportiert: kein Titel hat eine MP3")) << empty.status;
    // Drei now has only foreign or unfinished files under its number, and Fünf has none, so both
    // are named. The empty list above has no title to name.
    const auto none = run_extern_export(session, {titles[2], entry("Fünf", {"", "", "Fünf"}, 5)});
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.status.starts_with("Nichts exportiert: kein Titel hat eine MP3 | ")) << none.status;
    EXPECT_EQ(read_file(session.export_dir / "Liste.json"), "[\"frühere Playlist\"]");
    EXPECT_FALSE(fs::exists(full)) << "the complete export wrote into its folder";
    EXPECT_TRUE(none.status.contains("ohne MP3, nicht exportiert: 'Drei', 'Fünf'")) << none.status;
}

// A planned title (no audio, no number, no text) and a title without a
// number or parts whose MP3 exists: the playlist has one full entry (its
// position as number, its title as text), never an empty one; the planned
// title is named; the chosen folder replaces the configured one.
TEST_F(ExternExportTest, OnlyTitlesWithAnMp3AreListedAndNeverAsEmptyEntries) {
    settings("Textdatei", "", (home.path() / "Konfiguriert").string());
    TrackEntry planned = entry("", {}, 0);
    // The number is the position in the list passed in, 2, not the position among the listed
    // titles, which would be 1. playlist_text by itself would print 00 for track 0.
    const std::vector<TrackEntry> titles{planned, entry("Predigt", {}, 0)};
    own_mp3(titles[1], "Predigt.mp3", "mp3");
    const fs::path chosen = home.path() / "Gewählt";
    const auto outcome = run_extern_export(session, titles, chosen);
    EXPECT_EQ(read_file(session.export_dir / "Export.txt"), "02 Predigt");
    EXPECT_EQ(read_file(chosen / "Export.txt"), "02 Predigt");
    EXPECT_EQ(read_file(chosen / "Predigt.mp3"), "mp3");
    EXPECT_FALSE(fs::exists(home.path() / "Konfiguriert"));
    EXPECT_TRUE(outcome.status.contains(" (1 Titel) | ohne MP3, nicht exportiert: Titel 1 | "));
    EXPECT_TRUE(outcome.status.ends_with("Komplettexport: 1 MP3 → " + chosen.string())) << outcome.status;
}

TEST_F(ExternExportTest, APlaylistThatCannotBeWrittenEndsTheExport) {
    settings("json", "Liste", (home.path() / "Ziel").string());
    // A filled folder occupies the playlist's path, so the write fails even though the export
    // folder itself is writable.
    fs::create_directories(session.export_dir / "Liste.json" / "belegt");
    const TrackEntry title = entry("a", {"A"}, 1);
    own_mp3(title, "01 A.mp3", "mp3");
    const auto outcome = run_extern_export(session, {title});
    EXPECT_TRUE(outcome.status.starts_with("Fehler beim Schreiben: ")) << outcome.status;
    EXPECT_FALSE(outcome.ok);
    // The playlist is written before the complete export starts, so its failure must leave the
    // target folder uncreated.
    EXPECT_FALSE(fs::exists(home.path() / "Ziel"));
}
