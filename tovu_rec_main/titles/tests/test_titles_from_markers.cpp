#include <gtest/gtest.h>

#include "markers/tests/marker_test_support.hpp"
#include "titles/text_forms.hpp"
#include "titles/title_list.hpp"
#include "titles/titles_from_markers.hpp"

using namespace tovu::rec;
namespace fs = std::filesystem;
using Level = tovu::log::Level;
using tovu::rec::test::make_marker;
using tovu::settings::Marker;
using tovu::settings::MarkerType;
using tovu::settings::TrackEntry;
using tovu::settings::TrackList;
using tovu::test::LogCapture;
using tovu::test::TempDir;

namespace {

constexpr auto S = MarkerType::Start;
constexpr auto E = MarkerType::End;
constexpr auto C = MarkerType::Custom;

Marker labelled(std::uint64_t id, MarkerType type, std::uint64_t pos, std::optional<std::string> label,
                std::optional<std::string> comment = std::nullopt) {
    Marker m = make_marker(id, type, pos);
    m.label = std::move(label);
    m.comment = std::move(comment);
    return m;
}

// A title as the tests write it: name, start, end, start id, end id.
TrackEntry title(std::string name, std::uint64_t start, std::uint64_t end, std::optional<std::uint64_t> start_id = {},
                 std::optional<std::uint64_t> end_id = {}) {
    TrackEntry t;
    t.title = std::move(name);
    t.start_sample = start;
    t.end_sample = end;
    t.start_marker_id = start_id;
    t.end_marker_id = end_id;
    return t;
}

std::string summary(const std::vector<TrackEntry>& tracks) {
    std::string out;
    for (const TrackEntry& t : tracks)
        out += t.title + "#" + std::to_string(t.track_number) + "[" + std::to_string(t.start_sample) + ".." +
               std::to_string(t.end_sample) + "] ";
    return out;
}

}  // namespace

TEST(TitlesBuild, FromMarkerSequences) {
    struct Case {
        const char* what;
        std::vector<Marker> markers;
        const char* titles;
    };
    const Case cases[] = {
        {"nothing", {}, ""},
        {"only starts", {make_marker(1, S, 10), make_marker(2, S, 20)}, ""},
        {"only ends", {make_marker(1, E, 10)}, ""},
        {"the later start wins",
         {make_marker(1, S, 1000), make_marker(2, S, 2000), make_marker(3, E, 3000)},
         "Titel 1#1[2000..3000] "},
        {"start and end at one position, then an end alone",
         {make_marker(1, S, 500), make_marker(2, E, 500), make_marker(3, E, 900)},
         ""},
        {"an open start at the end",
         {make_marker(1, S, 100), make_marker(2, E, 200), make_marker(3, S, 300)},
         "Titel 1#1[100..200] "},
        {"a custom name beats the start's label",
         {labelled(1, C, 50, "Lied"), labelled(2, S, 100, "Start"), make_marker(3, E, 200)},
         "Lied#1[100..200] "},
        {"a custom name waits for the next start",
         {make_marker(1, S, 100), labelled(2, C, 150, "Predigt", "Meier"), make_marker(3, E, 200),
          make_marker(4, S, 300), make_marker(5, E, 400)},
         "Titel 1#1[100..200] Predigt – Meier#2[300..400] "},
        {"a custom marker without texts",
         {make_marker(1, C, 48000), make_marker(2, S, 48100), make_marker(3, E, 48200)},
         "Pos. 48000#1[48100..48200] "},
        {"empty label, comment", {labelled(1, S, 10, "", "k"), make_marker(2, E, 20)}, "#1[10..20] "},
        {"comment only", {labelled(1, S, 10, std::nullopt, "k"), make_marker(2, E, 20)}, "k#1[10..20] "},
        {"pauses, silences and blocks do not split",
         {make_marker(1, S, 10), make_marker(2, MarkerType::PauseStart, 12), make_marker(3, MarkerType::PauseEnd, 13),
          make_marker(4, MarkerType::Silence, 14), make_marker(5, MarkerType::Block, 15),
          make_marker(6, MarkerType::Undetermined, 16), make_marker(7, E, 20), make_marker(8, S, 30),
          make_marker(9, E, 40)},
         "Titel 1#1[10..20] Titel 2#2[30..40] "},
        {"order by position, not by list", {make_marker(2, E, 20), make_marker(1, S, 10)}, "Titel 1#1[10..20] "},
    };
    for (const Case& c : cases) {
        const auto built = build_tracks_from_markers(c.markers, 44100);
        EXPECT_EQ(summary(built), c.titles) << c.what;
        for (const TrackEntry& t : built) EXPECT_EQ(t.sample_rate, 44100u) << c.what;
    }
    const auto built = build_tracks_from_markers({make_marker(7, S, 10), make_marker(9, E, 20)}, 48000);
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].start_marker_id, 7u);
    EXPECT_EQ(built[0].end_marker_id, 9u);
}

TEST(TitlesMerge, KeepsWhatTheOperatorTyped) {
    // Linked by end marker 7: keeps name, artist and parts; takes range and start marker.
    TrackEntry named = title("Predigt", 100, 200, 3, 7);
    named.artist = "Meier";
    named.parts = {"a", "b"};
    named.track_number = 4;
    // Open title of start marker 5, still unnamed; and one the operator named.
    std::vector<TrackEntry> tracks{named, title("Neuer Titel", 300, 300, 5), title("Lied", 500, 500, 6)};
    merge_tracks_from_markers(tracks, {title("Titel 1", 150, 250, 8, 7), title("Titel 2", 300, 400, 5, 9),
                                       title("Titel 3", 500, 600, 6, 10)});
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].title, "Predigt");
    EXPECT_EQ(tracks[0].artist, "Meier");
    EXPECT_EQ(tracks[0].parts, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(tracks[0].track_number, 4u);
    EXPECT_EQ(tracks[0].start_marker_id, 8u);
    EXPECT_EQ(tracks[0].start_sample, 150u);
    EXPECT_EQ(tracks[1].title, "Titel 2");
    EXPECT_EQ(tracks[1].end_marker_id, 9u);
    EXPECT_EQ(tracks[1].end_sample, 400u);
    EXPECT_EQ(tracks[2].title, "Lied");
    EXPECT_EQ(tracks[2].end_marker_id, 10u);
}

TEST(TitlesMerge, PlannedTitlesFillInListOrderTheRestIsAppendedAndHandAddedStayLast) {
    std::vector<TrackEntry> tracks{title("", 0, 0), title("Neuer Titel", 0, 0), title("Zweiter", 0, 0)};
    tracks[2].title = "   ";
    TrackEntry built3 = title("Titel 3", 900, 950, 5, 6);
    built3.track_number = 3;
    merge_tracks_from_markers(tracks, {title("Titel 1", 100, 200, 1, 2), title("Titel 2", 300, 400, 3, 4), built3});
    // All three planned titles took a built one each (in list order), so none is appended.
    EXPECT_EQ(summary(tracks), "Titel 1#0[100..200] Titel 2#0[300..400] Titel 3#0[900..950] ");

    std::vector<TrackEntry> two{title("A", 0, 0), title("B", 0, 0)};
    two.insert(two.begin(), title("Mitte", 50, 60, 9, 10));
    merge_tracks_from_markers(two, {title("X", 10, 20, 1, 2), title("Y", 30, 40, 3, 4), built3});
    // A and B are filled but keep their names; the third is appended with its number.
    EXPECT_EQ(summary(two), "A#0[10..20] B#0[30..40] Mitte#0[50..60] Titel 3#3[900..950] ");

    // A new pair between two numbered titles: the build counts it 2, which the
    // title after it carries already, so it is appended without number.
    std::vector<TrackEntry> numbered{title("Lied", 100, 200, 1, 2), title("Segen", 500, 600, 5, 6)};
    numbered[0].track_number = 1;
    numbered[1].track_number = 2;
    std::vector<TrackEntry> rebuilt{title("Lied", 100, 200, 1, 2), title("Titel 2", 300, 400, 3, 4),
                                    title("Segen", 500, 600, 5, 6)};
    for (std::uint32_t i = 0; i < rebuilt.size(); ++i) rebuilt[i].track_number = i + 1;
    merge_tracks_from_markers(numbered, rebuilt);
    EXPECT_EQ(summary(numbered), "Lied#1[100..200] Titel 2#0[300..400] Segen#2[500..600] ");

    // Hand-added titles (start = end = 0, no start marker) stand last and keep their order.
    std::vector<TrackEntry> order;
    add_track_sorted(order, title("hand 1", 0, 0));
    add_track_sorted(order, title("spät", 700, 800, 1, 2));
    add_track_sorted(order, title("hand 2", 0, 0));
    add_track_sorted(order, title("früh", 0, 0, 3));  // start marker at 0: sorts by its start
    EXPECT_EQ(summary(order), "früh#0[0..0] spät#0[700..800] hand 1#0[0..0] hand 2#0[0..0] ");

    TrackList list{order, 48000, "alt"};
    set_track_list_album(list, "");
    EXPECT_EQ(list.album, "");
    for (const TrackEntry& t : list.tracks) EXPECT_EQ(t.album, "");
}

// A title without number takes its position unless another title carries
// that number already (numbers stay as given while titles come and go).
TEST(TitlesNumber, AFreeNumberForATitleWithoutOne) {
    struct Case {
        std::vector<std::uint32_t> numbers;
        std::size_t index;
        std::uint32_t expected;
    };
    for (const Case& c : {
             Case{{0}, 0, 1},
             Case{{1, 0, 3}, 1, 2},
             Case{{1, 0, 2}, 1, 3},  // a planned title filled between two numbered ones
             Case{{7, 3, 0}, 2, 8},
             Case{{0, 0, 0}, 2, 3},  // other titles without number take nothing
             Case{{4, 0}, 1, 2},
         }) {
        std::vector<TrackEntry> tracks;
        for (std::uint32_t n : c.numbers) {
            tracks.push_back(title("t", 0, 0));
            tracks.back().track_number = n;
        }
        EXPECT_EQ(free_track_number(tracks, c.index), c.expected)
            << ::testing::PrintToString(c.numbers) << " at " << c.index;
    }
}

// The title steps work on a list; saving it is the session model's.
struct TitleStepsTest : ::testing::Test {
    TrackList list;
    MarkerSnapshot snapshot;

    void markers(std::vector<Marker> l) {
        snapshot.list = std::make_shared<const std::vector<Marker>>(std::move(l));
        snapshot.sample_rate = 48000;
        ++snapshot.generation;
    }
};

TEST_F(TitleStepsTest, StartMarkerAddsAPlannedTitleUnlessOneExists) {
    list.album = "Gottesdienst";
    list.tracks = {title("fertig", 1000, 2000, 1, 2), title("Neuer Titel", 3000, 3000, 3)};
    EXPECT_FALSE(add_title_for_start_marker(list, 9, 1000, 48000));  // a finished title starts here
    EXPECT_FALSE(add_title_for_start_marker(list, 3, 5000, 48000));  // start marker 3 has one
    EXPECT_TRUE(add_title_for_start_marker(list, 10, 3000, 48000));  // planned one at 3000 does not count
    ASSERT_EQ(list.tracks.size(), 3u);
    const TrackEntry& added = list.tracks[2];
    EXPECT_EQ(added.title, "Neuer Titel");
    EXPECT_EQ(added.album, "Gottesdienst");
    EXPECT_EQ(added.start_marker_id, 10u);
    EXPECT_EQ(added.start_sample, 3000u);
    EXPECT_EQ(added.end_sample, 3000u);
    EXPECT_EQ(added.sample_rate, 48000u);
}

TEST_F(TitleStepsTest, EndMarkerClosesAnOpenTitle) {
    LogCapture logs;
    // Start 10 and 20 open titles; the End at 30 pairs canonically with start 20.
    markers({make_marker(10, S, 100), make_marker(20, S, 200), make_marker(30, E, 300)});
    list.tracks = {title("Neuer Titel", 100, 100, 10), title("Neuer Titel", 200, 200, 20)};
    sync_titles_with_markers(list, snapshot, EndContext{30, 300});
    EXPECT_EQ(list.tracks[1].end_marker_id, 30u);
    EXPECT_EQ(list.tracks[1].title, "Titel 1");
    EXPECT_TRUE(logs.contains(Level::Info, "tovu_rec_main::callbacks::marker",
                              "relink: Ende-Marker 30 durch kanonische Paarung einem Titel zugeordnet"));
}

TEST_F(TitleStepsTest, EndMarkerFallbackPicksTheOpenTitleStartingLastBeforeIt) {
    LogCapture logs;
    // No Start markers in the store, so the pairing gives nothing; the open
    // titles are linked to markers that went.
    markers({make_marker(40, E, 500)});
    list.tracks = {title("a", 100, 100, 1), title("b", 300, 300, 2), title("c", 300, 300, 3),
                   title("nach", 600, 600, 4)};
    sync_titles_with_markers(list, snapshot, EndContext{40, 500});
    const auto& tracks = list.tracks;
    EXPECT_FALSE(tracks[1].end_marker_id);
    EXPECT_EQ(tracks[2].end_marker_id, 40u);  // equal starts: the later one in the list
    EXPECT_EQ(tracks[2].end_sample, 500u);
    EXPECT_FALSE(tracks[3].end_marker_id);  // starts after the End marker
    EXPECT_TRUE(logs.contains(Level::Info, "tovu_rec_main::callbacks::marker",
                              "relink: Ende-Marker 40 positional Titel 'c' (start=300) zugeordnet"));
}

TEST_F(TitleStepsTest, EndMarkerBeforeEveryTitleIsReported) {
    LogCapture logs;
    markers({make_marker(40, E, 50)});
    sync_titles_with_markers(list, snapshot, EndContext{40, 50});
    EXPECT_TRUE(logs.contains(Level::Warn, "tovu_rec_main::callbacks::marker",
                              "relink: Ende-Marker 40 KEINEM Titel zugeordnet – kein offener Titel mit gesetztem "
                              "Anfang-Marker und start_sample ≤ 50. Aktuelle Titel: (keine Titel)"));
}

TEST_F(TitleStepsTest, TitlesFollowMovedMarkers) {
    list.tracks = {title("t", 100, 200, 1, 2), title("u", 300, 400, 3, 99)};
    EXPECT_TRUE(titles_follow_markers(list, {make_marker(1, S, 150), make_marker(2, E, 200), make_marker(3, S, 300)}));
    EXPECT_EQ(summary(list.tracks), "t#0[150..200] u#0[300..400] ");
    EXPECT_FALSE(titles_follow_markers(list, {make_marker(1, S, 150)}));
}

// The reaction to one change: new and retyped Start and End markers only,
// in position order; moves are followed.
TEST_F(TitleStepsTest, ReactionToAMarkerChange) {
    markers({make_marker(1, S, 100), make_marker(2, E, 200)});
    const MarkerSnapshot before = snapshot;
    list.tracks = {title("t", 100, 200, 1, 2)};
    // Nothing new: no reaction.
    markers({make_marker(1, S, 100), make_marker(2, E, 200), make_marker(3, tovu::settings::MarkerType::Custom, 250)});
    TitleReaction r = react_to_marker_change(list, before, snapshot);
    EXPECT_FALSE(r.rows || r.times);
    // A move, a new Start, a Custom retyped to End after it.
    const MarkerSnapshot second = snapshot;
    markers({make_marker(1, S, 110), make_marker(2, E, 200), make_marker(4, S, 300), make_marker(3, E, 400)});
    r = react_to_marker_change(list, second, snapshot);
    EXPECT_TRUE(r.times);
    EXPECT_TRUE(r.rows);
    EXPECT_EQ(summary(list.tracks), "t#0[110..200] Titel 2#0[300..400] ");
}

// Deleting a title's End marker opens the title again; a new End marker then
// closes that title, never a second one with the same start.
TEST_F(TitleStepsTest, ADeletedEndMarkerOpensItsTitleAndANewOneClosesItAgain) {
    markers({make_marker(1, S, 100), make_marker(2, E, 200)});
    list.tracks = {title("Predigt", 100, 200, 1, 2)};
    MarkerSnapshot before = snapshot;
    markers({make_marker(1, S, 100)});
    TitleReaction r = react_to_marker_change(list, before, snapshot);
    EXPECT_TRUE(r.rows);
    ASSERT_EQ(list.tracks.size(), 1u);
    EXPECT_FALSE(list.tracks[0].end_marker_id);
    EXPECT_EQ(summary(list.tracks), "Predigt#0[100..100] ");

    before = snapshot;
    markers({make_marker(1, S, 100), make_marker(3, E, 500)});
    react_to_marker_change(list, before, snapshot);
    ASSERT_EQ(list.tracks.size(), 1u) << summary(list.tracks);
    EXPECT_EQ(summary(list.tracks), "Predigt#0[100..500] ");
    EXPECT_EQ(list.tracks[0].end_marker_id, 3u);

    // Links to markers that went or changed type go; a shared start stays with the first title.
    list.tracks = {title("a", 100, 500, 1, 3), title("b", 100, 600, 1, 7), title("c", 700, 800, 9, 3)};
    EXPECT_TRUE(titles_link_existing_markers(list, snapshot.markers()));
    EXPECT_EQ(list.tracks[0].start_marker_id, 1u);
    EXPECT_EQ(list.tracks[0].end_marker_id, 3u);
    EXPECT_FALSE(list.tracks[1].start_marker_id);
    EXPECT_FALSE(list.tracks[1].end_marker_id);
    EXPECT_FALSE(list.tracks[2].start_marker_id);
}

// A deletion and its undo leave the titles as they were: the links the
// deletion took go back to their titles, and no title is opened, closed or
// split anew. A title renamed in between is found by the link it kept.
TEST_F(TitleStepsTest, UndoingADeletionGivesEveryLinkBackToItsTitle) {
    const std::vector<Marker> all = {make_marker(1, S, 100), make_marker(2, E, 200), make_marker(3, S, 300),
                                     make_marker(4, E, 400)};
    const std::vector<TrackEntry> titles = {title("Lesung", 100, 200, 1, 2), title("Predigt", 300, 400, 3, 4)};
    struct Case {
        const char* what;
        std::vector<Marker> left;
        bool rename = false;  // the first title renamed between deletion and undo
    };
    const Case cases[] = {
        {"a start", {all[1], all[2], all[3]}},
        {"an end", {all[0], all[2], all[3]}},
        {"both of one title", {all[2], all[3]}},
        {"all markers", {}},
        {"a start, the title renamed meanwhile", {all[1], all[2], all[3]}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DroppedTitleLinks dropped;
        list.tracks = titles;
        markers(all);
        const MarkerSnapshot full = snapshot;
        markers(c.left);
        const MarkerSnapshot deleted = snapshot;
        react_to_marker_change(list, full, deleted, &dropped);
        if (c.rename) list.tracks[0].title = "Schriftlesung";
        markers(all);
        react_to_marker_change(list, deleted, snapshot, &dropped);
        std::vector<TrackEntry> expected = titles;
        if (c.rename) expected[0].title = "Schriftlesung";
        EXPECT_EQ(list.tracks, expected) << summary(list.tracks);
        EXPECT_EQ(dropped.size(), 0u);
    }
}

TEST(TitleTextForms, DescriptionsJsonAndListNames) {
    EXPECT_EQ(describe_title_list({}), "(keine Titel)");
    EXPECT_EQ(describe_title_list({title("A", 5, 5, 3), title("B", 1, 9, std::nullopt, 4)}),
              "'A'(start_id=Some(3) end_id=None 5..5 geplant), 'B'(start_id=None end_id=Some(4) 1..9)");

    const auto markers =
        export_marker_json({ExportMarker{"x", "Start", 48000, 1.0}, ExportMarker{"y", "End", 1, std::nan("")}});
    EXPECT_EQ(markers.dump(), R"([{"label":"x","position_samples":48000,"position_seconds":1.0,"type":"Start"},)"
                              R"({"label":"y","position_samples":1,"position_seconds":null,"type":"End"}])");

    TrackEntry t = title("Gnade", 0, 10);
    t.album = "Alb";
    t.artist = "nicht benutzt";
    t.track_number = 3;
    TrackEntry with_parts = t;
    with_parts.parts = {"Meier", "Gnade"};
    EXPECT_EQ(playlist_entry_json({t, with_parts}).dump(),
              R"([{"album":"Alb","artist":"","title":"Gnade","track":3},)"
              R"({"album":"Alb","artist":"Meier","title":"Gnade","track":3}])");

    EXPECT_EQ(sanitize_list_name("Lieder & Chöre/2024 - neu_x"), "Lieder _ Chöre_2024 - neu_x");
    EXPECT_EQ(sanitize_list_name("***"), "___");
    EXPECT_EQ(sanitize_list_name("Straße ß٣"), "Straße ß٣");  // letters and digits of any script stay
}
