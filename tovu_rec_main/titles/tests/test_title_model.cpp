#include <gtest/gtest.h>

#include "test_support/test_env.hpp"
#include "titles/title_model.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"

using namespace tovu::rec;
namespace fs = std::filesystem;
using tovu::TrackEntry;
using tovu::TrackList;
using tovu::test::TempHome;
using tovu::test::write_file;

namespace {

class FakeTitleView : public TitleView {
public:
    void set_title_rows(std::vector<TitleRow> r) override { rows = std::move(r); }
    std::vector<TitleRow> title_rows() override { return rows; }
    void set_title_row(std::size_t i, const TitleRow& row) override { rows.at(i) = row; }
    void set_title_status_text(const std::string& t) override { status = t; }
    void sync_title_editor() override { ++syncs; }
    std::vector<TitleRow> rows;
    std::string status;
    int syncs = 0;
};

TrackEntry entry(std::uint64_t start, std::uint64_t end, std::optional<std::uint64_t> end_id = {},
                 std::uint32_t track = 0) {
    TrackEntry t;
    t.title = "Predigt";
    t.artist = "Meier";
    t.album = "Ostern";
    t.start_sample = start;
    t.end_sample = end;
    t.start_marker_id = 1;
    t.end_marker_id = end_id;
    t.track_number = track;
    return t;
}

struct TitleModelTest : ::testing::Test {
    TempHome home;
    ExportSession session;
    FakeTitleView view;
    std::shared_ptr<TitleList> titles = std::make_shared<TitleList>();
    TitleModelTest() {
        session.session_dir = home.path() / "s";
        session.export_dir = home.path() / "Export";
        fs::create_directories(session.session_dir);
        fs::create_directories(session.export_dir);
    }
    ExportContext context() const { return build_export_context(session); }
};

}  // namespace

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
        EXPECT_EQ(row.end_marker_id, c.title.end_marker_id ? 7 : 0) << c.what;
        EXPECT_EQ(row.start_marker_id, 1) << c.what;
    }
    // The start marker's full id is the row's identity; none gives -1.
    TrackEntry t = entry(48000, 96000, 7);
    t.start_marker_id = 5'000'000'000ull;
    EXPECT_EQ(build_title_row(ctx, t, 1, 48000).start_marker_id, 5'000'000'000ll);
    t.start_marker_id.reset();
    EXPECT_EQ(build_title_row(ctx, t, 1, 48000).start_marker_id, -1);
}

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
    const ExportContext ctx = context();
    TrackEntry t = entry(0, 48000, 7, 5);
    t.parts = {"", "Meier", "Gnade"};
    const fs::path wav = session.session_dir / "05 Meier - Gnade.wav";
    const fs::path mp3 = session.export_dir / "05 Meier - Gnade.mp3";

    TitleRow row = build_title_row(ctx, t, 1, 48000);
    EXPECT_FALSE(row.wav_saved || row.wav_renamable || row.mp3_exported || row.mp3_renamable);

    write_file(session.session_dir / "05 Alt.wav", "x");
    write_file(session.export_dir / "05 Alt.mp3", "x");
    row = build_title_row(ctx, t, 1, 48000);
    EXPECT_TRUE(row.wav_renamable && row.mp3_renamable);
    EXPECT_FALSE(row.wav_saved || row.mp3_exported);

    write_file(wav, "x");
    fs::create_directories(mp3);  // a folder of that name counts
    row = build_title_row(ctx, t, 1, 48000);
    EXPECT_TRUE(row.wav_saved && row.mp3_exported);
    EXPECT_FALSE(row.wav_renamable || row.mp3_renamable || row.mp3_export_running);

    // A planned title looks at no file; a title without number is never renamable.
    EXPECT_EQ(build_title_row(ctx, entry(5, 5, 7, 5), 1, 48000).wav_saved, false);
    TrackEntry unnumbered = t;
    unnumbered.track_number = 0;
    unnumbered.parts = {"", "Meier", "Neu"};
    row = build_title_row(ctx, unnumbered, 1, 48000);
    EXPECT_FALSE(row.wav_saved || row.wav_renamable || row.mp3_renamable);
}

TEST_F(TitleModelTest, RefreshWholeAndTimesOnly) {
    refresh_title_model(view, *titles, 48000, session);
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.status, "0 Titel");

    titles->with_lock([](TrackList& l) { l.tracks = {entry(0, 48000, 7), entry(96000, 96000)}; });
    refresh_title_model(view, *titles, 48000, session);
    ASSERT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(view.status, "2 Titel");
    EXPECT_EQ(view.rows[1].number, "2");
    EXPECT_EQ(view.rows[1].duration_text, "geplant");

    // Markers moved and a third title came: only the existing rows change, and
    // only their times.
    view.rows[0].title = "im Fenster";
    view.rows.pop_back();
    titles->with_lock([](TrackList& l) {
        l.tracks[0].end_sample = 3 * 48000;
        l.tracks.push_back(entry(0, 1, 9));
    });
    refresh_title_times(view, *titles, 48000);
    ASSERT_EQ(view.rows.size(), 1u);
    EXPECT_EQ(view.rows[0].end_text, "0:03");
    EXPECT_EQ(view.rows[0].title, "im Fenster");
    EXPECT_EQ(view.syncs, 1);
}

// The refresh lists each folder once; its file states equal those of the
// title-by-title probes, for every state a title's files can be in, with the
// MP3s in one folder and in a folder per album.
TEST_F(TitleModelTest, RefreshGivesTheFileStatesOfTheProbes) {
    for (const char* folder_template : {"", "{album}"}) {
        SCOPED_TRACE(folder_template);
        auto to_all = tovu::config::default_main_to_all();
        to_all.export_path_template = folder_template;
        ASSERT_TRUE(tovu::config::save_main_to_all(to_all));
        const ExportContext ctx = context();
        std::vector<TrackEntry> tracks;
        for (std::uint32_t n = 1; n <= 8; ++n) {
            TrackEntry t = entry(n * 48000, n * 48000 + 24000, n + 100, n % 4 == 0 ? 0 : n);
            t.parts = {"", "Meier", "Lied " + std::to_string(n)};
            t.album = n % 2 ? "Ostern" : "Pfingsten";
            tracks.push_back(t);
        }
        tracks.push_back(entry(5, 5, std::nullopt, 9));  // planned
        const auto wav = [&](std::size_t i) { return title_wav_path(ctx, tracks[i], std::uint32_t(i + 1)); };
        const auto mp3 = [&](std::size_t i) { return title_export_path(ctx, tracks[i], std::uint32_t(i + 1)); };
        for (std::size_t i = 0; i < tracks.size(); ++i) fs::create_directories(mp3(i).parent_path());
        write_file(wav(0), "x");                                        // saved
        write_file(mp3(0), "x");                                        // exported
        write_file(session.session_dir / "02 alter Name.WAV", "x");     // renamable
        write_file(mp3(1).parent_path() / "2 alter Name.mp3", "x");     // renamable, plain number
        fs::create_directories(wav(2));                                 // a folder in its place counts
        fs::create_symlink(home.path() / "nirgends", mp3(2));           // so does a dangling link
        write_file(session.session_dir / "04 ohne Nummer.wav", "x");    // title 4 has no number
        write_file(mp3(4).parent_path() / "15 anderes.mp3", "x");       // another number
        write_file(session.session_dir / "06 Lied.txt", "x");           // another extension
        write_file(mp3(6).parent_path() / "07 alt.export.tmp.mp3", "x"); // an encode still running

        titles->with_lock([&](TrackList& l) { l.tracks = tracks; });
        refresh_title_model(view, *titles, 48000, session);
        ASSERT_EQ(view.rows.size(), tracks.size());
        for (std::size_t i = 0; i < tracks.size(); ++i)
            EXPECT_EQ(view.rows[i], build_title_row(ctx, tracks[i], std::uint32_t(i + 1), 48000)) << i;
        EXPECT_TRUE(view.rows[0].wav_saved && view.rows[0].mp3_exported);
        EXPECT_TRUE(view.rows[1].wav_renamable && view.rows[1].mp3_renamable);
        EXPECT_TRUE(view.rows[2].wav_saved && view.rows[2].mp3_exported);
        EXPECT_FALSE(view.rows[6].mp3_exported || view.rows[6].mp3_renamable);
        fs::remove_all(session.session_dir);
        fs::remove_all(session.export_dir);
        fs::create_directories(session.session_dir);
        fs::create_directories(session.export_dir);
    }
}
