/*
 * Tests marker files on a real temporary folder: naming, saving, loading, deleting and the repair
 * of ids. Each marker is saved in a file of its own, named after its id, and loading gathers a
 * folder into one list sorted by position. Loading and repairing also move the process-wide
 * counter settings::next_marker_id, so tests that check fresh ids or the counter set it first.
 * LogCapture has to exist before the load whose warnings are checked.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>

#include "test_support/test_env.hpp"
#include "tovu/settings/markers.hpp"

namespace fs = std::filesystem;

using namespace tovu;
using tovu::test::LogCapture;
using tovu::test::read_file;
using tovu::test::TempDir;
using tovu::test::write_file;

namespace {

// Must match the log text byte for byte, the trailing space included: the loading test cuts off
// this many characters to reach the path behind it.
const std::string kBrokenWarning = "[markers] Defekte Marker-Datei ";

// The type goes in unescaped, so only plain names work. The result is a single line, unlike the
// indented text save_marker_file writes, which lets a test see whether a file was rewritten.
std::string marker_json(std::uint64_t id, const char* type, std::uint64_t pos) {
    return "{\"id\": " + std::to_string(id) + ", \"marker_type\": \"" + type +
           "\", \"position_samples\": " + std::to_string(pos) + "}";
}

}  // namespace

// The cast ties each name to its number, so a type inserted in the middle of the enum fails here
// even though every name still exists.
TEST(Markers, TypeNumbersAndNames) {
    const std::pair<int, const char*> expected[] = {{0, "Undetermined"}, {1, "Start"},    {2, "End"},
                                                    {3, "PauseStart"},   {4, "PauseEnd"}, {5, "Custom"},
                                                    {6, "Silence"},      {7, "Block"}};
    for (const auto& [number, name] : expected)
        EXPECT_STREQ(settings::marker_type_name(static_cast<settings::MarkerType>(number)), name) << number;
}

// UINT64_MAX has exactly twenty digits, so every id fits without cutting and the names sort in the
// order of the ids.
TEST(Markers, FileNameIsIdPaddedToTwentyDigits) {
    EXPECT_EQ(settings::marker_file_name(7), "00000000000000000007.json");
    EXPECT_EQ(settings::marker_file_name(0), "00000000000000000000.json");
    EXPECT_EQ(settings::marker_file_name(UINT64_MAX), "18446744073709551615.json");
}

TEST(Markers, SavedFileHasKeyOrderNullsAndNoEndForPoints) {
    TempDir tmp;
    const fs::path dir = tmp.path() / "session" / "marker";  // created on the way

    // The unset members are treated differently: label and comment are written as null, while the
    // end position leaves no key at all.
    settings::Marker start{12, settings::MarkerType::Start, 48000, std::nullopt, std::nullopt, std::nullopt};
    ASSERT_TRUE(settings::save_marker_file(dir, start));
    EXPECT_EQ(read_file(dir / "00000000000000000012.json"),
              "{\n  \"id\": 12,\n  \"marker_type\": \"Start\",\n  \"position_samples\": 48000,\n"
              "  \"label\": null,\n  \"comment\": null\n}");

    settings::Marker silence{3, settings::MarkerType::Silence, 100, 4900, "Stille \"lang\"", "Kommentar äöü"};
    ASSERT_TRUE(settings::save_marker_file(dir, silence));
    EXPECT_EQ(read_file(dir / "00000000000000000003.json"),
              "{\n  \"id\": 3,\n  \"marker_type\": \"Silence\",\n  \"position_samples\": 100,\n"
              "  \"end_position_samples\": 4900,\n  \"label\": \"Stille \\\"lang\\\"\",\n"
              "  \"comment\": \"Kommentar äöü\"\n}");
}

TEST(Markers, EveryTypeRoundTripsThroughTheFolder) {
    TempDir tmp;
    const fs::path dir = tmp.path() / "marker";
    std::vector<settings::Marker> saved;
    for (int t = 0; t <= 7; ++t) {
        // Ids start at 1 because loading replaces an id of 0 with a fresh one. Positions rise with
        // t, so the list sorted on loading can be compared with saved directly.
        settings::Marker m{static_cast<std::uint64_t>(t + 1),
                           static_cast<settings::MarkerType>(t),
                           static_cast<std::uint64_t>(t) * 1000,
                           std::nullopt,
                           std::nullopt,
                           std::nullopt};
        // The remainders mix the optional members: type 1 has only an end, type 3 an end and a
        // label, type 6 only a label, type 2 none.
        if (t % 2) m.end_position_samples = m.position_samples + 10;
        if (t % 3 == 0) m.label = "Marke " + std::to_string(t);
        // A comment that is set but empty must come back as set, not as null.
        if (t == 5) m.comment = "";
        saved.push_back(m);
        ASSERT_TRUE(settings::save_marker_file(dir, m));
    }
    // Saving again under the same id replaces the file.
    saved[2].label = "neu";
    ASSERT_TRUE(settings::save_marker_file(dir, saved[2]));

    settings::MarkerStore store = settings::load_marker_dir(dir, 44100);
    EXPECT_EQ(store.sample_rate, 44100u);
    EXPECT_EQ(store.markers, saved);
    // Id 3 was written twice, so this also shows that neither save left its temporary file behind.
    EXPECT_FALSE(fs::exists(dir / "00000000000000000003.json.tmp"));
}

TEST(Markers, SaveReportsFolderAndEncodingFailures) {
    TempDir tmp;
    // A regular file stands where a folder is needed, so creating "marker" below it fails for any
    // user, even one whom file permissions would not stop.
    write_file(tmp.path() / "file", "x");
    settings::Marker m{1, settings::MarkerType::Custom, 0, std::nullopt, std::nullopt, std::nullopt};
    auto r = settings::save_marker_file(tmp.path() / "file" / "marker", m);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), BaseError::Kind::Io);

    // The byte 0xFF never occurs in UTF-8. The failure must be of the Json kind and leave no file
    // under the marker's name.
    m.label = std::string("ab\xff");
    r = settings::save_marker_file(tmp.path() / "marker", m);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), BaseError::Kind::Json);
    EXPECT_FALSE(fs::exists(tmp.path() / "marker" / settings::marker_file_name(1)));
}

TEST(Markers, DeleteRemovesTheFileAndToleratesAMissingOne) {
    TempDir tmp;
    settings::Marker m{4, settings::MarkerType::End, 9, std::nullopt, std::nullopt, std::nullopt};
    ASSERT_TRUE(settings::save_marker_file(tmp.path(), m));
    EXPECT_TRUE(settings::delete_marker_file(tmp.path(), 4));
    EXPECT_FALSE(fs::exists(tmp.path() / settings::marker_file_name(4)));
    // The second call finds nothing to remove and still succeeds, so a caller need not check first
    // whether the marker was ever saved.
    EXPECT_TRUE(settings::delete_marker_file(tmp.path(), 4));
}

TEST(Markers, MissingFolderGivesAnEmptyStore) {
    TempDir tmp;
    settings::next_marker_id = 0;  // only a test may lower it
    LogCapture logs;
    settings::MarkerStore store = settings::load_marker_dir(tmp.path() / "nowhere", 48000);
    EXPECT_TRUE(store.markers.empty());
    EXPECT_EQ(store.sample_rate, 48000u);
    // Even a load that finds nothing lifts the counter from 0 to 1, so that 0 is not handed out as
    // an id.
    EXPECT_EQ(settings::next_marker_id.load(), 1u);
    EXPECT_TRUE(logs.records().empty());
}

// A folder with good files, files that are not marker files and broken
// files: the good ones are read and sorted, the broken ones reported and set
// aside (never deleted), everything else skipped silently.
TEST(Markers, LoadingAFolderSkipsAndReportsBrokenFiles) {
    TempDir tmp;
    const fs::path dir = tmp.path() / "marker";
    fs::create_directories(dir);
    // The positions run against the ids here: 9 lies at 100 and 3 at 500, so a list sorted by id
    // would fail the check below.
    write_file(dir / "00000000000000000003.json", marker_json(3, "Start", 500));
    write_file(dir / "00000000000000000009.json", marker_json(9, "End", 100));
    write_file(dir / "7.json", marker_json(2, "Custom", 300));  // the name does not matter
    // A missing id and the id 0 of the next file mean the same: the marker is valid and gets a
    // fresh id.
    write_file(dir / "unnumbered.json", R"({"marker_type": "Block", "position_samples": 700})");
    write_file(dir / "zero.json", " \n" + marker_json(0, "PauseStart", 800) + "\n\t");
    // Not marker files: skipped without a word.
    write_file(dir / "notes.txt", marker_json(50, "Start", 1));
    write_file(dir / ".json", marker_json(51, "Start", 1));
    // The extension is matched with its case. The ".json" above has no extension for
    // std::filesystem, which takes a leading dot as part of the name.
    write_file(dir / "X.JSON", marker_json(52, "Start", 1));
    write_file(dir / "00000000000000000053.json.tmp", marker_json(53, "Start", 1));
    // Broken: reported and set aside.
    write_file(dir / "latin1.json",
               "{\"id\": 54, \"marker_type\": \"Custom\", \"position_samples\": 1, \"label\": \"\xe4\"}");
    // This entry and the next three have marker names but cannot be read as small regular files: a
    // folder, a named pipe that would block the reader, a link to a device without end and a file
    // over the size limit.
    fs::create_directories(dir / "00000000000000000055.json");
    ::mkfifo((dir / "00000000000000000056.json").c_str(), 0644);
    fs::create_symlink("/dev/zero", dir / "00000000000000000057.json");
    {
        std::ofstream big(dir / "00000000000000000058.json", std::ios::binary);
        // Seeking past the end and writing one byte gives a file two bytes over the limit without
        // writing all the bytes before it.
        big.seekp(std::streamoff(settings::kMaxMarkerFileBytes) + 1);
        big.put('}');
    }
    // Most entries differ from a good file in one point. An id of null is broken although a
    // missing id is fine, and a key given twice is refused rather than letting the last one win.
    const char* broken[][2] = {
        {"no_type.json", R"({"id": 4, "position_samples": 10})"},
        {"lower_case.json", R"({"id": 5, "marker_type": "start", "position_samples": 10})"},
        {"null_position.json", R"({"id": 6, "marker_type": "Start", "position_samples": null})"},
        {"null_id.json", R"({"id": null, "marker_type": "Start", "position_samples": 10})"},
        {"negative.json", R"({"id": 7, "marker_type": "Start", "position_samples": -1})"},
        {"twice.json", R"({"id": 8, "id": 8, "marker_type": "Start", "position_samples": 10})"},
        {"trailing.json", R"({"id": 10, "marker_type": "Start", "position_samples": 10} x)"},
        {"empty.json", ""},
    };
    for (const auto& [name, text] : broken) write_file(dir / name, text);

    // With the counter at 1 the fresh ids depend only on the files. The highest id among the good
    // ones is 9, so they start at 10; the ids in broken files do not count, not even the 10 in
    // trailing.json.
    settings::next_marker_id = 1;
    LogCapture logs;
    const settings::MarkerFolderContents read = settings::read_marker_folder(dir, 48000);
    const settings::MarkerStore& store = read.store;

    std::vector<std::uint64_t> positions;
    for (const auto& m : store.markers) positions.push_back(m.position_samples);
    EXPECT_EQ(positions, (std::vector<std::uint64_t>{100, 300, 500, 700, 800}));
    EXPECT_EQ(store.markers[0].id, 9u);
    EXPECT_EQ(store.markers[1].id, 2u);
    EXPECT_EQ(store.markers[2].id, 3u);
    // The two unnumbered markers get 10 and 11, in listing order.
    std::set<std::uint64_t> fresh{store.markers[3].id, store.markers[4].id};
    EXPECT_EQ(fresh, (std::set<std::uint64_t>{10, 11}));
    EXPECT_EQ(settings::next_marker_id.load(), 12u);

    auto records = logs.records();
    std::set<std::string> reported;
    for (const auto& r : records) {
        EXPECT_EQ(r.level, log::Level::Warn);
        EXPECT_EQ(r.target, "tovu_audio_base::markers");
        ASSERT_TRUE(r.message.starts_with(kBrokenWarning)) << r.message;
        reported.insert(r.message.substr(kBrokenWarning.size()));
    }
    std::set<std::string> expected{"latin1.json", "00000000000000000055.json", "00000000000000000056.json",
                                   "00000000000000000057.json", "00000000000000000058.json"};
    for (const auto& [name, text] : broken) expected.insert(name);
    std::set<std::string> reported_names;
    // The path comes first in the message and ends at the first space, so this works only while
    // neither the temporary folder nor the broken files have a space in their names.
    for (const std::string& r : reported) reported_names.insert(fs::path(r.substr(0, r.find(' '))).filename().string());
    EXPECT_EQ(reported_names, expected);
    // The set of names hides repeats; the count shows that each broken entry was set aside once.
    EXPECT_EQ(read.set_aside.size(), expected.size());
    for (const std::string& name : expected) {
        // symlink_status looks at the entry itself. A plain exists would follow the link and
        // answer for /dev/zero.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name))) << name;
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir / (name + ".broken")))) << name;
    }
    // Only the markers read from their own canonical file count as on disk.
    EXPECT_EQ(std::set<std::uint64_t>(read.on_disk.begin(), read.on_disk.end()), (std::set<std::uint64_t>{3, 9}));
}

TEST(Markers, RepairGivesUniqueIdsAndNeverLowersTheCounter) {
    struct Case {
        std::uint64_t counter_before;
        std::vector<std::uint64_t> ids;
        std::vector<std::uint64_t> repaired;
        std::uint64_t counter_after;
    };
    // Third case traced: the highest id is 5, so the counter goes from 1 to 6. The first 0 becomes
    // 6, the first 5 stays, the second 5 becomes 7, 3 stays and the last 0 becomes 8, which leaves
    // the counter at 9. The first marker with an id keeps it.
    const Case cases[] = {
        {1, {}, {}, 1},
        {1, {3, 9}, {3, 9}, 10},
        {1, {0, 5, 5, 3, 0}, {6, 5, 7, 3, 8}, 9},
        {100, {0, 5, 5}, {100, 5, 101}, 102},  // the counter is ahead: draw from it
        {5, {2}, {2}, 5},                      // never lowered
        // Ids at the counter's top: new ids come from below them, never onto them.
        {1, {UINT64_MAX}, {UINT64_MAX}, 1},
        {1, {4, UINT64_MAX - 1, UINT64_MAX, 0}, {4, UINT64_MAX - 1, UINT64_MAX, 5}, 6},
    };
    for (const auto& c : cases) {
        settings::next_marker_id = c.counter_before;
        std::vector<settings::Marker> markers;
        for (auto id : c.ids) markers.push_back(settings::Marker{id, settings::MarkerType::Custom, 0, {}, {}, {}});
        settings::repair_marker_ids(markers);
        std::vector<std::uint64_t> got;
        for (const auto& m : markers) got.push_back(m.id);
        EXPECT_EQ(got, c.repaired) << "counter " << c.counter_before;
        EXPECT_EQ(settings::next_marker_id.load(), c.counter_after) << "counter " << c.counter_before;
    }
}

// A copy of a marker file ("5.json", "+5.json", "Kopie von …json") is
// loaded once: the file under the id's own name wins, the others are set
// aside, so markers never multiply from start to start.
TEST(Markers, AMarkerIdIsLoadedOnceAndCopiesAreSetAside) {
    TempDir tmp;
    const fs::path dir = tmp.path();
    write_file(dir / "00000000000000000005.json", marker_json(5, "Start", 10));
    write_file(dir / "5.json", marker_json(5, "End", 20));
    write_file(dir / "+5.json", marker_json(5, "End", 30));
    write_file(dir / "Kopie von 00000000000000000005.json", marker_json(5, "Start", 10));
    // Neither file has the name that belongs to id 7, so either may win. The checks below
    // therefore look at the id alone and not at the position.
    write_file(dir / "a.json", marker_json(7, "Custom", 40));
    write_file(dir / "b.json", marker_json(7, "Custom", 50));
    // The first pass sets aside three copies of id 5 and one of id 7. The second finds none,
    // because names ending in ".broken" are not read as marker files.
    for (int start = 0; start < 2; ++start) {
        settings::next_marker_id = 1;
        const settings::MarkerFolderContents read = settings::read_marker_folder(dir, 48000);
        ASSERT_EQ(read.store.markers.size(), 2u) << "start " << start;
        EXPECT_EQ(read.store.markers[0].id, 5u);
        EXPECT_EQ(read.store.markers[0].marker_type, settings::MarkerType::Start);
        EXPECT_EQ(read.store.markers[1].id, 7u);
        EXPECT_EQ(read.set_aside.size(), start == 0 ? 4u : 0u);
    }
    EXPECT_EQ(settings::next_marker_id.load(), 8u);
    // The winning file keeps its single-line text, so loading did not write it anew.
    EXPECT_EQ(read_file(dir / "00000000000000000005.json"), marker_json(5, "Start", 10));
    EXPECT_TRUE(fs::exists(dir / "+5.json.broken"));
}
