/*
 * Checks what build_title_row makes of a title: time texts, sample positions, marker ids and the
 * flags for its WAV and MP3 files, and also the label joined from its parts. The fixture supplies
 * the session, the context and sample titles. The file flags depend on both the disk and the
 * session's export record, so that test changes one after the other and builds the row anew each
 * time.
 */
#include <gtest/gtest.h>

#include "test_support/test_env.hpp"
#include "titles/tests/title_fixture.hpp"
#include "titles/title_model.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"

using namespace tovu::rec;
namespace fs = std::filesystem;
using tovu::settings::TrackEntry;
using tovu::settings::TrackList;
using tovu::test::write_file;

namespace {

using TitleModelTest = tovu::rec::test::TitleFixture;

}  // namespace

// A title whose end is not after its start counts as planned: dashes for the times, "geplant" for
// the duration and -1 for both positions.
TEST_F(TitleModelTest, TimesAndPositions) {
    const ExportContext ctx = context();
    struct Case {
        const char* what;
        TrackEntry title;
        std::uint32_t rate;
        const char* start;
        const char* end;
        const char* duration;
        std::int64_t start_sample;
        std::int64_t end_sample;
    };
    // Minutes are not carried into hours: 4503 s is 75 * 60 + 3, so "75:03". At 48000 Hz sample
    // 3,000,000,000 is second 62500, shown as "1041:40". Rate 0 must not be divided by; the texts
    // fall to "0:00" while the positions stay.
    const Case cases[] = {
        {"planned", entry(4800, 4800, 7), 48000, "–", "–", "geplant", -1, -1},
        {"end before start", entry(9600, 4800, 7), 48000, "–", "–", "geplant", -1, -1},
        {"75 minutes", entry(0, 4503ull * 48000, 7), 48000, "0:00", "75:03", "75:03", 0, 4503ll * 48000},
        {"59 s", entry(48000, 60ull * 48000, 7), 48000, "0:01", "1:00", "0:59", 48000, 60ll * 48000},
        {"rate 0", entry(100, 200, 7), 0, "0:00", "0:00", "0:00", 100, 200},
        {"no end marker", entry(48000, 96000), 48000, "0:01", "0:02", "0:01", 48000, -1},
        // Positions travel as 64-bit numbers: nothing is cut at 2^31 - 1.
        {"past 2^31", entry(3'000'000'000ull, 3'000'048'000ull, 7), 48000, "1041:40", "1041:41", "0:01",
         3'000'000'000ll, 3'000'048'000ll},
    };
    for (const Case& c : cases) {
        const TitleRow row = build_title_row(ctx, c.title, 2, c.rate);
        EXPECT_EQ(row.start_text, c.start) << c.what;
        EXPECT_EQ(row.end_text, c.end) << c.what;
        EXPECT_EQ(row.duration_text, c.duration) << c.what;
        EXPECT_EQ(row.start_sample, c.start_sample) << c.what;
        EXPECT_EQ(row.end_sample, c.end_sample) << c.what;
        EXPECT_EQ(row.number, "2") << c.what;
        EXPECT_EQ(row.album, "Ostern") << c.what;
        EXPECT_EQ(row.artist, "Meier") << c.what;
        // A missing end marker reads as 0 here, whereas its position end_sample reads as -1.
        EXPECT_EQ(row.end_marker_id, c.title.end_marker_id ? 7 : 0) << c.what;
        EXPECT_EQ(row.start_marker_id, 1) << c.what;
    }
    // The start marker's full id is the row's identity; none gives -1.
    TrackEntry t = entry(48000, 96000, 7);
    // Too large for 32 bits; a narrowed id would come out as 705032704.
    t.start_marker_id = 5'000'000'000ull;
    EXPECT_EQ(build_title_row(ctx, t, 1, 48000).start_marker_id, 5'000'000'000ll);
    t.start_marker_id.reset();
    EXPECT_EQ(build_title_row(ctx, t, 1, 48000).start_marker_id, -1);
}

// The second argument limits how many parts are looked at, blank ones included: with 2 only "Wort"
// and the blank part are seen. A limit of 0 gives an empty label, and the title stands in only
// when there are no parts.
TEST_F(TitleModelTest, DisplayTitleFromTheParts) {
    TrackEntry t = entry(0, 1);
    t.parts = {"Wort", "   ", "zweites "};
    EXPECT_EQ(title_display_label(t, 3), "Wort - zweites");
    EXPECT_EQ(title_display_label(t, 2), "Wort");
    EXPECT_EQ(title_display_label(t, 0), "");
    t.parts.clear();
    EXPECT_EQ(title_display_label(t, 3), "Predigt");
}

TEST_F(TitleModelTest, FileStates) {
    // Set before context() is called, so that `ctx` holds this record and sees the notes made
    // further down.
    session.exports = std::make_shared<ExportRecord>();
    const ExportContext ctx = context();
    TrackEntry t = entry(0, 48000, 7, 5);
    t.parts = {"", "Meier", "Gnade"};
    const fs::path wav = session.session_dir / "05 Meier - Gnade.wav";
    const fs::path mp3 = session.export_dir / "05 Meier - Gnade.mp3";

    TitleRow row = build_title_row(ctx, t, 1, 48000);
    EXPECT_FALSE(row.wav_saved || row.wav_renamable || row.mp3_exported || row.mp3_renamable);

    // Files under the title's number or name that the session did not
    // write for it are not its own.
    write_file(session.session_dir / "05 Alt.wav", "x");
    write_file(session.export_dir / "05 Alt.mp3", "x");
    write_file(wav, "x");
    write_file(mp3, "x");
    row = build_title_row(ctx, t, 1, 48000);
    // Even files with exactly the expected names do not count without a note.
    EXPECT_FALSE(row.wav_saved || row.wav_renamable || row.mp3_exported || row.mp3_renamable);
    fs::remove(wav);
    fs::remove(mp3);

    // Its own under an earlier name: renamable.
    session.exports->note(ExportKind::Wav, t, session.session_dir / "05 Alt.wav");
    session.exports->note(ExportKind::Mp3, t, session.export_dir / "05 Alt.mp3");
    row = build_title_row(ctx, t, 1, 48000);
    // The noted files lie under another name than the current stem "05 Meier - Gnade", so they can
    // be renamed but do not count as saved.
    EXPECT_TRUE(row.wav_renamable && row.mp3_renamable);
    EXPECT_FALSE(row.wav_saved || row.mp3_exported);

    // Its own under its name: saved and exported.
    write_file(wav, "x");
    write_file(mp3, "x");
    // The note replaces the path recorded for this title and kind. "05 Alt.wav" still lies in the
    // folder but no longer makes the title renamable.
    session.exports->note(ExportKind::Wav, t, wav);
    session.exports->note(ExportKind::Mp3, t, mp3);
    row = build_title_row(ctx, t, 1, 48000);
    EXPECT_TRUE(row.wav_saved && row.mp3_exported);
    EXPECT_FALSE(row.wav_renamable || row.mp3_renamable || row.mp3_export_running);

    // A planned title looks at no file; another title is not this one.
    EXPECT_EQ(build_title_row(ctx, entry(5, 5, 7, 5), 1, 48000).wav_saved, false);
    TrackEntry other = t;
    // Another start marker means another record key. The number 5 is still the same, so a match by
    // number alone would wrongly find the files of `t`.
    other.start_marker_id = 8;
    other.parts = {"", "Meier", "Neu"};
    row = build_title_row(ctx, other, 1, 48000);
    EXPECT_FALSE(row.wav_saved || row.wav_renamable || row.mp3_renamable);
}
