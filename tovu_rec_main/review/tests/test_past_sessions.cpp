/*
 * Checks how past recording sessions are found, described and listed. The tests build a throwaway
 * folder tree, then scan it or read one folder directly and compare the resulting folders,
 * summaries and titles. The date test takes the whole path: scan, sort, then build the list rows.
 * Expected summaries are exact German strings, so a change of wording fails here too.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "peaks/peak_file.hpp"
#include "review/past_sessions.hpp"
#include "test_support/test_env.hpp"
#include "tovu/settings/tracklist.hpp"

namespace fs = std::filesystem;

namespace {

using namespace tovu::rec::review;
using tovu::test::ScopedTz;
using tovu::test::TempDir;
using tovu::test::write_file;

// Sets the time only after the write, because writing would move it to now. Nothing here creates
// folders, so write_file has to make missing parents. The default 8 bytes are one stereo frame of
// 4-byte samples. A failed ASSERT leaves only this helper, not the calling test.
void make_session(const fs::path& dir, std::time_t mtime, const std::string& raw = std::string(8, '\0')) {
    write_file(dir / "session.raw", raw);
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "session.raw").c_str(), times, 0), 0);
}

std::vector<std::string> found_names(const fs::path& root) {
    std::vector<PastSessionInfo> found;
    scan_past_sessions(root, 0, found);
    std::vector<std::string> names;
    for (const auto& s : found) names.push_back(s.folder.lexically_relative(root).string());
    // Directory order is unspecified, so names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PastSessions, SearchDepthStopsAndSkippedFolders) {
    TempDir root;
    const fs::path r = root.path();
    make_session(r / "a", 1);
    make_session(r / "a" / "inner", 1);  // inside a session: not found
    // "five" lies five levels below the root and is still found; "six" lies on the sixth level and
    // is not.
    make_session(r / "1/2/3/4/five", 1);
    make_session(r / "1/2/3/4/5/six", 1);
    // Folders named peaks or marker, and names ending in .tovuwork, are passed over even when they
    // hold a session.raw; for marker this includes what lies below it.
    make_session(r / "x" / "peaks", 1);
    make_session(r / "x" / "marker" / "m", 1);
    make_session(r / "x" / "k.tovuwork", 1);
    EXPECT_EQ(found_names(r), (std::vector<std::string>{"1/2/3/4/five", "a"}));
    make_session(r, 1);  // the root itself is a session: only it
    // The root relative to itself is ".", and "a" and "five" are no longer reported.
    EXPECT_EQ(found_names(r), (std::vector<std::string>{"."}));
}

TEST(PastSessions, DescriptionFromTheSessionFiles) {
    TempDir root;
    const fs::path s = root.path() / "Gottesdienst";
    make_session(s, 1'700'000'000);
    fs::resize_file(s / "session.raw", 2'304'000'000);  // sparse: stereo 48 kHz, 100 minutes
    auto info = read_past_session(s, s / "session.raw");
    ASSERT_TRUE(info);
    // 2,304,000,000 bytes / 8 bytes per frame = 288,000,000 frames; / 48000 = 6000 s = 100
    // minutes.
    EXPECT_EQ(info->summary, "100:00");  // 2 channels and 48000 Hz assumed
    tovu::settings::TrackList list;
    // All three entries count towards "3 Titel", but the titles list keeps only the one that is
    // not blank, with its trailing space.
    for (const char* title : {" ", "", "Predigt "}) {
        tovu::settings::TrackEntry e;
        e.title = title;
        list.tracks.push_back(e);
    }
    list.sample_rate = 48000;
    ASSERT_TRUE(tovu::settings::save_track_list(list, s / "tracklist.json"));
    info = read_past_session(s, s / "session.raw");
    EXPECT_EQ(info->summary, "100:00 · 3 Titel");
    EXPECT_EQ(info->titles, (std::vector<std::string>{"Predigt "}));
    write_file(s / "session_format.json", R"({"channels":1,"sample_rate":96000})");
    // At the track list's 48000 Hz these frames would last 200:00, so the result shows that the
    // format file's rate wins.
    EXPECT_EQ(read_past_session(s, s / "session.raw")->summary, "100:00 · 3 Titel");  // 576e6 frames at 96 kHz
    fs::remove(s / "session_format.json");
    fs::remove(s / "tracklist.json");
    ASSERT_TRUE(tovu::rec::peaks::create_peak_file(s / "session_overview.opk", 1024, 4));
    // Without a format file the channel count comes from the peak file: 4 channels make 16 bytes
    // per frame, so 144,000,000 frames or 3000 s.
    EXPECT_EQ(read_past_session(s, s / "session.raw")->summary, "50:00");
    EXPECT_EQ(session_duration_text(0, 2, 48000), "0:00");
    // Minutes run on past 60 instead of turning into hours. The 64-bit operand is needed because
    // the product, 2,882,688,000, does not fit a 32-bit int.
    EXPECT_EQ(session_duration_text(std::uint64_t{48000} * 8 * (125 * 60 + 7), 2, 48000), "125:07");
    // A missing folder gives no result, not an entry of length 0:00.
    EXPECT_FALSE(read_past_session(root.path() / "none", root.path() / "none" / "session.raw"));
}

// After a clean-up a folder may hold only recordings the capture set aside
// when the format changed: it is listed, with no duration the format file
// could get wrong. Beside a recording they are named.
TEST(PastSessions, AFolderWithOnlyRecordingsSetAsideIsListed) {
    TempDir root;
    const fs::path s = root.path() / "Gottesdienst";
    write_file(s / "session.alt-1766217600.raw", std::string(4096, '\1'));
    write_file(s / "session_format.json", R"({"channels":1,"sample_rate":48000})");
    // Neither of these two folders is listed: an empty set-aside file does not count, nor does one
    // that ends in .wav.
    write_file(root.path() / "leer" / "session.alt-1766217600.raw", "");
    write_file(root.path() / "anders" / "session.alt-1766217600.wav", "RIFF");
    std::vector<PastSessionInfo> found;
    scan_past_sessions(root.path(), 0, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].folder, s);
    EXPECT_EQ(found[0].summary, "1 beiseitegelegte Aufnahme");

    write_file(s / "session.alt-1766217700.raw", std::string(8, '\1'));
    tovu::settings::TrackList list;
    // An entry without a title still counts as "1 Titel".
    list.tracks.emplace_back();
    ASSERT_TRUE(tovu::settings::save_track_list(list, s / "tracklist.json"));
    EXPECT_EQ(read_set_aside_session(s)->summary, "2 beiseitegelegte Aufnahmen · 1 Titel");
    // With session.raw back, the folder is described by it, and the
    // recordings set aside beside it are named.
    make_session(s, 1);
    found.clear();
    scan_past_sessions(root.path(), 0, found);
    ASSERT_EQ(found.size(), 1u);
    // The 8 bytes of session.raw are two mono frames under the format file, far below a second,
    // hence 0:00.
    EXPECT_EQ(found[0].summary, "0:00 · 1 Titel · 2 beiseitegelegte Aufnahmen");
}

TEST(PastSessions, NewestFirstGroupedByLocalDate) {
    // The zone must be set before the rows are built, because the headings use local dates. In UTC
    // all three sessions fall on 2026-03-01 and would share one heading.
    ScopedTz tz(tovu::test::kBerlinTz);
    TempDir root;
    const fs::path r = root.path();
    // 2026-03-01 23:30 local is 22:30 UTC; 2026-03-02 00:30 local is 23:30 UTC.
    make_session(r / "late", 1772404200);     // 2026-03-01 23:30 CET
    make_session(r / "nextday", 1772407800);  // 2026-03-02 00:30 CET
    make_session(r / "early", 1772350200);    // 2026-03-01 08:30 CET
    std::vector<PastSessionInfo> found;
    scan_past_sessions(r, 0, found);
    sort_past_sessions(found);
    const auto rows = build_session_rows(found);
    // Two date headings plus three sessions make five rows.
    ASSERT_EQ(rows.rows.size(), 5u);
    EXPECT_EQ(rows.rows[0], (SessionListItem{"", "", "2026-03-02", true}));
    EXPECT_EQ(rows.rows[1].title, "nextday");
    EXPECT_EQ(rows.rows[1].path, (r / "nextday").string());
    EXPECT_EQ(rows.rows[2], (SessionListItem{"", "", "2026-03-01", true}));
    EXPECT_EQ(rows.rows[3].title, "late");
    EXPECT_EQ(rows.rows[4].title, "early");
    // The table runs parallel to the rows: a heading's slot is empty, a session's slot holds its
    // entry.
    EXPECT_FALSE(rows.table[0]);
    ASSERT_TRUE(rows.table[4]);
    EXPECT_EQ(rows.table[4]->label, "early — 2026-03-01");
    EXPECT_TRUE(build_session_rows({}).rows.empty());
    EXPECT_EQ(no_sessions_text("/x/Aufnahmen"), "Keine vergangenen Sessions in /x/Aufnahmen gefunden.");
}

// The byte 0xFF cannot occur in UTF-8. The display name replaces it with U+FFFD, while the folder
// path keeps it, since a path rebuilt from the name would point to a different folder.
TEST(PastSessions, InvalidUtf8FolderKeepsItsBytesForOpening) {
    TempDir root;
    const fs::path odd = root.path() / std::string("Sitzung\xff");
    make_session(odd, 5);
    std::vector<PastSessionInfo> found;
    scan_past_sessions(root.path(), 0, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].folder, odd);
    EXPECT_EQ(found[0].name, "Sitzung\xEF\xBF\xBD");
}

}  // namespace
