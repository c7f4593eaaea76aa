// A title's files are its own only when its session exported them: two
// sessions exporting into one folder, with real ffmpeg; names over the file
// system's limit and names with control characters through the real writers.
#include <gtest/gtest.h>

#include <sstream>

#include "export/extern_export.hpp"
#include "export/own_files.hpp"
#include "export/tests/export_test_support.hpp"
#include "export/title_mp3.hpp"
#include "export/title_wav.hpp"
#include "titles/title_model.hpp"
#include "tovu/core/text.hpp"

using namespace tovu::rec;
using namespace tovu::rec::title_export;
using tovu::rec::title_export::test::ExportFixture;
using tovu::settings::TrackEntry;
using tovu::settings::TrackList;
using tovu::test::read_file;
using tovu::test::run_tool;

namespace fs = std::filesystem;

namespace {

// The ID3v2 title as mutagen reads it.
std::string id3_title(const fs::path& p) {
    return run_tool({"/usr/bin/python3", "-c",
                     "import sys\nfrom mutagen.id3 import ID3\nsys.stdout.write(str(ID3(sys.argv[1]).get('TIT2', '')))",
                     p.string()})
        .out;
}

struct OwnExports : ::testing::Test, ExportFixture {
    OwnExports() : ExportFixture(8000) {
        write_raw(4);
        set_to_all([](auto& s) { s.mp3_bitrate = 32; });
    }
    TitleRow row(const ExportSession& s, const TrackEntry& t) const {
        ExportContext context = build_export_context(s);
        note_title_names(context, TrackList{{t}, 0, {}});
        return build_title_row(context, t, 1, s.sample_rate);
    }
    std::vector<fs::path> replaced(const ExportSession& s, TitleAction action, const TrackEntry& t) const {
        ExportContext context = build_export_context(s);
        note_title_names(context, TrackList{{t}, 0, {}});
        return foreign_files_replaced(action, context, t, 1);
    }
};

TEST_F(OwnExports, AnotherSessionsFileUnderATitlesNumberOrNameIsNeverTheTitles) {
    // Session A exports its title 1.
    const TrackEntry lied = title(0, 2, {"", "", "Lied"}, 1);
    auto a_mp3 = export_title_mp3(session, lied, 1);
    ASSERT_TRUE(a_mp3) << a_mp3.error();
    ASSERT_EQ(*a_mp3, session.export_dir / "01 Lied.mp3");
    EXPECT_TRUE(row(session, lied).mp3_exported);
    const std::string a_bytes = read_file(*a_mp3);

    // Session B, another recording into the same export folder: its title 1
    // is another title. A's file is neither exported nor to be renamed there.
    const ExportSession b = other_session("2026-11-30 b Morgen", 4, 12345);
    const TrackEntry langer = title(0.5, 3.5, {"", "", "Langer Titel"}, 1);
    const TitleRow before = row(b, langer);
    EXPECT_FALSE(before.mp3_exported || before.mp3_renamable || before.wav_saved || before.wav_renamable);
    // The tag button leaves it alone.
    auto retagged = retag_title(b, langer, 1);
    ASSERT_FALSE(retagged);
    EXPECT_EQ(retagged.error(), "Keine exportierte Datei gefunden");
    EXPECT_EQ(read_file(*a_mp3), a_bytes);
    // The MP3 button makes a new MP3 of B's audio; A's stays.
    EXPECT_TRUE(replaced(b, TitleAction::ExportMp3, langer).empty());
    auto b_mp3 = export_title_mp3(b, langer, 1);
    ASSERT_TRUE(b_mp3) << b_mp3.error();
    EXPECT_EQ(*b_mp3, b.export_dir / "01 Langer Titel.mp3");
    EXPECT_EQ(read_file(*a_mp3), a_bytes);
    EXPECT_EQ(id3_title(*a_mp3), "Lied");
    EXPECT_EQ(id3_title(*b_mp3), "Langer Titel");
    EXPECT_TRUE(row(b, langer).mp3_exported);
    EXPECT_TRUE(row(session, lied).mp3_exported);

    // A title of B under A's very name: not B's, and replacing it is asked
    // for (its WAV name in B's folder is free).
    const TrackEntry b_lied = title(1, 2, {"", "", "Lied"}, 1);
    const TitleRow same = row(b, b_lied);
    EXPECT_FALSE(same.mp3_exported || same.mp3_renamable);
    EXPECT_EQ(replaced(b, TitleAction::ExportMp3, b_lied), std::vector<fs::path>{*a_mp3});
    // Once B replaced it (the operator said yes), it is B's and no longer A's.
    ASSERT_TRUE(export_title_mp3(b, b_lied, 1));
    EXPECT_TRUE(row(b, b_lied).mp3_exported);
    EXPECT_FALSE(row(session, lied).mp3_exported);
    EXPECT_FALSE(row(session, lied).mp3_renamable);
    EXPECT_EQ(replaced(session, TitleAction::ExportMp3, lied), std::vector<fs::path>{*a_mp3});
}

TEST_F(OwnExports, TheTitlesOwnFilesAreRenamedWithTheirSidecarsAndRetagged) {
    set_to_all([](auto& s) {
        s.marker_export_format_export = tovu::settings::MarkerExportFormat::Json;
        s.marker_export_format_recording = tovu::settings::MarkerExportFormat::Json;
    });
    TrackEntry t = title(0, 2, {"", "", "Alt"}, 3);
    ASSERT_TRUE(export_title_mp3(session, t, 1));
    const fs::path old_mp3 = session.export_dir / "03 Alt.mp3";
    // Another file under an older name of the same number is nobody's here.
    const fs::path stranger = session.export_dir / "03 Fremd.mp3";
    tovu::test::write_file(stranger, "fremd");

    t.parts = {"", "", "Neu"};
    t.title = "Neu";
    const TitleRow renamable = row(session, t);
    EXPECT_TRUE(renamable.mp3_renamable && renamable.wav_renamable);
    EXPECT_FALSE(renamable.mp3_exported || renamable.wav_saved);
    auto retagged = retag_title(session, t, 1);
    ASSERT_TRUE(retagged) << retagged.error();
    EXPECT_EQ(*retagged, "WAV umbenannt + MP3 neu getaggt");
    const fs::path new_mp3 = session.export_dir / "03 Neu.mp3";
    EXPECT_EQ(id3_title(new_mp3), "Neu");
    EXPECT_FALSE(fs::exists(old_mp3));
    for (const fs::path& p :
         {session.export_dir / "03 Neu.json", session.session_dir / "03 Neu.json", session.session_dir / "03 Neu.wav"})
        EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(read_file(stranger), "fremd");
    const TitleRow after = row(session, t);
    EXPECT_TRUE(after.mp3_exported && after.wav_saved);
    EXPECT_FALSE(after.mp3_renamable || after.wav_renamable);

    // A file written over the title's own one by somebody else is its own no more.
    tovu::test::write_file(new_mp3, "überschrieben");
    EXPECT_FALSE(row(session, t).mp3_exported);
    EXPECT_EQ(retag_title(session, t, 1).value_or(""), "");
    EXPECT_EQ(read_file(new_mp3), "überschrieben");
}

TEST_F(OwnExports, NamesOverTheLimitAreCutAtACharacterBoundaryAndTheTagsKeepTheWholeTitle) {
    set_to_all([](auto& s) {
        s.marker_export_format_export = tovu::settings::MarkerExportFormat::Json;
        s.marker_export_format_recording = tovu::settings::MarkerExportFormat::Json;
    });
    const std::size_t room = kMaxTitleStemBytes - 3;  // after "05 "
    std::string umlauts;
    for (int i = 0; i < 140; ++i) umlauts += "Ä";
    struct Case {
        std::string name;
        std::string kept;  // of the name in the file names
    };
    const Case cases[] = {
        {std::string(300, 'X'), std::string(room, 'X')},
        {umlauts, umlauts.substr(0, room)},                                  // 113 of 140, each whole
        {std::string(room, 'Y'), std::string(room, 'Y')},                    // at the limit: whole
        {std::string(room - 1, 'Z') + "Ä", std::string(room - 1, 'Z')},      // one byte over, inside a character
        {std::string(room - 1, 'W') + " Ende", std::string(room - 1, 'W')},  // no blank left at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 8));
        const TrackEntry t = title(0, 1, {"", "", c.name}, 5);
        EXPECT_EQ(title_file_stem_cut(build_export_context(session), t, 1), c.kept != c.name);
        auto mp3 = export_title_mp3(session, t, 1);
        ASSERT_TRUE(mp3) << mp3.error();
        const std::string name = mp3->filename().string();
        EXPECT_EQ(name, "05 " + c.kept + ".mp3");
        EXPECT_LE(name.size(), tovu::settings::kMaxFileNameBytes);
        EXPECT_TRUE(fs::exists(session.session_dir / ("05 " + c.kept + ".wav")));
        EXPECT_TRUE(fs::exists(session.export_dir / (name.substr(0, name.size() - 4) + ".json")));
        EXPECT_EQ(id3_title(*mp3), c.name);
        EXPECT_TRUE(row(session, t).mp3_exported);
    }
}

TEST_F(OwnExports, ControlCharactersReachNoFileNameNorPlaylistLineAndTheTagsKeepThem) {
    const std::string name =
        "ctl\x01\x1b[31mX\nNL\tTAB\x7f\xC2\x85"
        "C1";
    const TrackEntry t = title(0, 1, {"", "", name}, 5);
    auto mp3 = export_title_mp3(session, t, 1);
    ASSERT_TRUE(mp3) << mp3.error();
    EXPECT_EQ(mp3->filename().string(), "05 ctl__[31mX_NL_TAB__C1.mp3");
    EXPECT_TRUE(fs::exists(session.session_dir / "05 ctl__[31mX_NL_TAB__C1.wav"));
    EXPECT_EQ(id3_title(*mp3), name);

    // The real playlist writer: one line per title.
    set_config([](tovu::settings::MainConfig& c) {
        c.external_export_format = "txt";
        c.external_export_filename = "";
    });
    TrackEntry second = title(2, 3, {"Zweiter\nTitel"}, 6);
    ASSERT_TRUE(export_title_mp3(session, second, 2));
    const ExternExportOutcome outcome = run_extern_export(session, {t, second});
    EXPECT_TRUE(outcome.ok) << outcome.status;
    EXPECT_EQ(read_file(session.export_dir / "Export.txt"), "05 ctl  [31mX NL TAB  C1\n06 Zweiter Titel");
}

}  // namespace
