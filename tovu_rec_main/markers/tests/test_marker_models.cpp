/*
 * Checks the pure text and list side of the markers: position texts, labels, window ids, and the
 * parallel columns built from a snapshot of markers. The model tests feed literal snapshots to
 * build_marker_models and compare whole columns, so one index must mean the same marker in each
 * column. The builder tests keep one MarkerListBuilder across many snapshots, since every reported
 * change is relative to the update before it. There a full build serves as the reference, both for
 * the kept lists and for the earlier lists with the reported change applied.
 */
#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "markers/marker_models.hpp"
#include "markers/marker_store.hpp"
#include "markers/marker_text.hpp"
#include "markers/tests/marker_test_support.hpp"

using namespace tovu::rec;
using tovu::rec::test::make_marker;
using tovu::settings::Marker;
using tovu::settings::MarkerType;

namespace {

// Rows are taken as given, without sorting, so callers list them by position. Each snapshot made
// here carries the same last number, 1, so a test that passes several in a row relies on their
// content being compared.
MarkerSnapshot snapshot_of(std::vector<Marker> markers, std::uint32_t rate = 48000) {
    return MarkerSnapshot{std::make_shared<const std::vector<Marker>>(std::move(markers)), rate, 1};
}

}  // namespace

TEST(MarkerText, TimeTexts) {
    struct Case {
        std::uint64_t position;
        std::uint32_t rate;
        const char* text;
    };
    // Milliseconds are cut, not rounded: 47999 samples at 48000 Hz are 999.98 ms and read .999.
    // The hour part appears only from one hour on and is not padded.
    const Case cases[] = {
        {0, 48000, "00:00.000"},
        {48000, 48000, "00:01.000"},
        {47999, 48000, "00:00.999"},
        {3600ull * 48000, 48000, "1:00:00.000"},
        {3600ull * 48000 - 48, 48000, "59:59.999"},
        {5, 0, "00:05.000"},  // rate 0 counts as 1
        {100ull * 3600 * 44100, 44100, "100:00:00.000"},
        // x × 1000 saturates: the time of the largest 64-bit number divided by the rate
        {UINT64_MAX, 48000, "106751991:10:02.282"},
    };
    for (const Case& c : cases) EXPECT_EQ(marker_time_text(c.position, c.rate), c.text) << c.position;
}

TEST(MarkerText, TypesLabelsAndIds) {
    const char* names[] = {"Unbestimmt",        "Anfang", "Ende",       "Pause-Anfang", "Pause-Ende",
                           "Benutzerdefiniert", "Stille", "Blockgrenze"};
    for (int t = 0; t < 8; ++t) {
        EXPECT_STREQ(marker_type_display_name(static_cast<MarkerType>(t)), names[t]);
        EXPECT_EQ(marker_type_from_number(t), static_cast<MarkerType>(t));
    }
    // Only 0 to 7 name a type; other numbers, negative ones included, fall back to Undetermined
    // instead of becoming an enum value without a name.
    for (std::int64_t out_of_range : {-1, 8, 9, 255, 256, INT32_MIN, INT32_MAX})
        EXPECT_EQ(marker_type_from_number(out_of_range), MarkerType::Undetermined) << out_of_range;

    Marker m = make_marker(7, MarkerType::Custom, 48000);
    EXPECT_EQ(marker_label_text(m), "");
    // With neither label nor comment set, the list text stays empty, but the display label falls
    // back to the position in samples, not to a time.
    EXPECT_EQ(marker_display_label(m), "Pos. 48000");
    m.label = "";
    EXPECT_EQ(marker_display_label(m), "");  // an empty label counts as present
    m.label = "Intro";
    m.comment = "leise";
    EXPECT_EQ(marker_label_text(m), "Intro – leise");
    // Unset differs from empty: only without a label does the comment take its place.
    m.label.reset();
    EXPECT_EQ(marker_display_label(m), "leise");

    // Ids above 2^31 - 1 reach the window by a handle of their own (from -2
    // down, stable for the run) and match back; they never take a small id's.
    const Marker big = make_marker(0xFFFFFFFFull, MarkerType::End, 0);
    const Marker huge = make_marker(0xFFFFFFFFFFFFFFFFull, MarkerType::End, 0);
    // Cut to 32 bits, both ids would turn into -1. They need distinct handles from -2 down,
    // because -1 already means "no undetermined marker" in the models and must match nothing.
    const std::int32_t h = window_marker_id(big.id);
    EXPECT_LE(h, -2);
    EXPECT_EQ(window_marker_id(big.id), h);
    EXPECT_TRUE(marker_matches(big, h));
    EXPECT_NE(window_marker_id(huge.id), h);
    EXPECT_TRUE(marker_matches(huge, window_marker_id(huge.id)));
    EXPECT_FALSE(marker_matches(big, -1));
    // The low 32 bits of this id are 5, so a plain narrowing cast would confuse it with the marker
    // whose id really is 5.
    EXPECT_EQ(window_marker_id(0x1'0000'0005ull) == 5, false);
    EXPECT_FALSE(marker_matches(make_marker(0x1'0000'0005ull, MarkerType::End, 0), 5));
    EXPECT_EQ(window_marker_id(5), 5);
    EXPECT_TRUE(marker_matches(make_marker(5, MarkerType::End, 0), 5));
}

TEST(MarkerModels, EmptyStore) {
    // Even without markers both choice lists hold "(kein)" with id 0, so the first entry always
    // means no choice.
    const MarkerListModels m = build_marker_models(snapshot_of({}));
    EXPECT_TRUE(m.ids.empty() && m.times.empty() && m.labels.empty() && m.type_names.empty() && m.types.empty());
    EXPECT_EQ(m.start_choices, std::vector<std::string>{"(kein)"});
    EXPECT_EQ(m.start_choice_ids, std::vector<std::int32_t>{0});
    EXPECT_EQ(m.end_choices, std::vector<std::string>{"(kein)"});
    EXPECT_EQ(m.end_choice_ids, std::vector<std::int32_t>{0});
    EXPECT_FALSE(m.panel_shown);
    EXPECT_EQ(m.undetermined_id, -1);
    EXPECT_EQ(m.undetermined_time_text, "");
}

TEST(MarkerModels, RowsChoicesAndTheFirstUndeterminedMarker) {
    Marker start = make_marker(11, MarkerType::Start, 96000);
    start.label = "Intro";
    start.comment = "leise";
    Marker silence = make_marker(12, MarkerType::Silence, 480000);
    silence.end_position_samples = 600000;
    Marker block = make_marker(13, MarkerType::Block, 700000);
    block.end_position_samples = 800000;
    const MarkerListModels m = build_marker_models(snapshot_of({
        make_marker(10, MarkerType::Undetermined, 48000),
        start,
        make_marker(0x1'0000'0014ull, MarkerType::End, 144000),
        make_marker(15, MarkerType::Undetermined, 200000),
        silence,
        block,
    }));
    // Silence shows a range, while the block shows only its start although its end is set. 200000
    // / 48000 is 4.1666 s, cut to 00:04.166.
    EXPECT_EQ(m.times, (std::vector<std::string>{"00:01.000", "00:02.000", "00:03.000", "00:04.166",
                                                 "00:10.000 – 00:12.500", "00:14.583"}));
    EXPECT_EQ(m.labels, (std::vector<std::string>{"", "Intro – leise", "", "", "", ""}));
    EXPECT_EQ(m.type_names,
              (std::vector<std::string>{"Unbestimmt", "Anfang", "Ende", "Unbestimmt", "Stille", "Blockgrenze"}));
    EXPECT_EQ(m.types, (std::vector<std::int32_t>{0, 1, 2, 0, 6, 7}));
    const std::int32_t large = window_marker_id(0x1'0000'0014ull);
    EXPECT_LE(large, -2);
    EXPECT_EQ(m.ids, (std::vector<std::int32_t>{10, 11, large, 15, 12, 13}));
    // Only Start markers are offered here and only End markers below, each after "(kein)". The
    // dash and label are left out when there is no label text, as for the End marker.
    EXPECT_EQ(m.start_choices, (std::vector<std::string>{"(kein)", "00:02.000 – Intro – leise"}));
    EXPECT_EQ(m.start_choice_ids, (std::vector<std::int32_t>{0, 11}));
    EXPECT_EQ(m.end_choices, (std::vector<std::string>{"(kein)", "00:03.000"}));
    EXPECT_EQ(m.end_choice_ids, (std::vector<std::int32_t>{0, large}));
    EXPECT_TRUE(m.panel_shown);
    // Markers 10 and 15 are both undetermined; the panel takes the first in list order.
    EXPECT_EQ(m.undetermined_id, 10);
    EXPECT_EQ(m.undetermined_time_text, "00:01.000");
}

namespace {

// The earlier lists with the change applied: the rows outside the changed
// range from `before`, the rest (and the parts not flagged) from `now`.
MarkerListModels apply_change(const MarkerListModels& before, const MarkerListModels& now, const MarkerListChange& c) {
    if (c.all) return now;
    MarkerListModels out = before;
    // Rows before c.first are equal in both lists, so one index fits both. removed counts rows of
    // the old list, inserted rows of the new one: deleting row 2 gives first 2, removed 1,
    // inserted 0. Erasing comes first, or the new rows would be the ones erased.
    const auto splice = [&](auto& column, const auto& fresh) {
        const auto at = static_cast<std::ptrdiff_t>(c.first);
        column.erase(column.begin() + at, column.begin() + at + static_cast<std::ptrdiff_t>(c.removed));
        column.insert(column.begin() + at, fresh.begin() + at,
                      fresh.begin() + at + static_cast<std::ptrdiff_t>(c.inserted));
    };
    splice(out.times, now.times);
    splice(out.labels, now.labels);
    splice(out.type_names, now.type_names);
    splice(out.types, now.types);
    splice(out.ids, now.ids);
    if (c.choices) {
        out.start_choices = now.start_choices;
        out.start_choice_ids = now.start_choice_ids;
        out.end_choices = now.end_choices;
        out.end_choice_ids = now.end_choice_ids;
    }
    if (c.panel) {
        out.panel_shown = now.panel_shown;
        out.undetermined_id = now.undetermined_id;
        out.undetermined_time_text = now.undetermined_time_text;
    }
    return out;
}

}  // namespace

// Every kind of change the operator and the scans make, at random: the kept
// lists equal lists built anew, and the reported change, applied to what was
// shown before, gives them too (so rows and parts not reported are unchanged).
TEST(MarkerListBuilder, KeptListsEqualListsBuiltAnew) {
    std::mt19937 rng(17);
    // n must be at least 1, since n - 1 would wrap around for 0.
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    std::vector<Marker> markers;
    std::uint64_t next_id = 1;
    for (int i = 0; i < 40; ++i)
        markers.push_back(make_marker(next_id++, static_cast<MarkerType>(i % 8), std::uint64_t(i) * 48000));
    std::uint32_t rate = 48000;
    MarkerListBuilder lists;
    MarkerListModels shown;
    // No step uses rate 0, so the first update must report everything as changed, which fits the
    // still empty lists in shown.
    std::uint32_t shown_rate = 0;
    std::vector<Marker> all_before_clear;
    for (int step = 0; step < 600; ++step) {
        const std::size_t n = markers.size();
        // An empty list can only grow, because the other cases pick an existing row.
        switch (n == 0 ? 1 : pick(9)) {
            case 0:
                markers[pick(n)].position_samples = pick(50) * 48000 + pick(1000);
                break;  // moved
            case 1:     // added
                markers.push_back(
                    make_marker(next_id++, static_cast<MarkerType>(pick(8)), pick(50) * 48000 + pick(1000)));
                break;
            case 2:
                markers.erase(markers.begin() + std::ptrdiff_t(pick(n)));
                break;
            case 3:
                markers[pick(n)].label =
                    pick(3) == 0 ? std::nullopt : std::optional(std::string("Lied ") + char('A' + pick(26)));
                break;
            case 4:
                markers[pick(n)].marker_type = static_cast<MarkerType>(pick(8));
                break;
            case 5:
                // The end is drawn without regard to the position, so it may also lie before it.
                markers[pick(n)].end_position_samples = pick(2) ? std::nullopt : std::optional(pick(60) * 48000);
                break;
            case 6:  // "Alle löschen" and its undo
                if (all_before_clear.empty()) {
                    all_before_clear = std::exchange(markers, {});
                } else {
                    // The saved list replaces the current one whole, dropping markers added since
                    // the clearing, so no id can occur twice.
                    markers = std::exchange(all_before_clear, {});
                }
                break;
            case 7:
                rate = pick(4) == 0 ? 44100 : 48000;
                break;
            default:
                break;  // nothing changed
        }
        // A moved or added marker must reach its sorted place before the snapshot is taken, so a
        // move can change every row between its old and new place.
        sort_markers_by_position(markers);
        const MarkerSnapshot snap{std::make_shared<const std::vector<Marker>>(markers), rate, std::uint64_t(step) + 1};
        const MarkerListChange change = lists.update(snap);
        const MarkerListModels fresh = build_marker_models(snap);
        ASSERT_EQ(lists.models(), fresh) << "step " << step;
        ASSERT_EQ(apply_change(shown, fresh, change), fresh) << "step " << step;
        // A new rate alters the time texts throughout, so it alone calls for a full replacement;
        // clearing the list does not.
        ASSERT_EQ(change.all, rate != shown_rate) << "step " << step;
        shown = fresh;
        shown_rate = rate;
    }
}

// One row's text changed: only that row is reported, and the choices and the
// panel only when the marker is among them.
TEST(MarkerListBuilder, OneChangedRowIsReportedAlone) {
    std::vector<Marker> markers;
    for (int i = 0; i < 8; ++i)
        markers.push_back(make_marker(std::uint64_t(i) + 1, static_cast<MarkerType>(i), std::uint64_t(i) * 48000));
    MarkerListBuilder lists;
    // The first update only sets the baseline; its change would cover everything.
    lists.update(snapshot_of(markers));
    for (std::size_t row : {0u, 1u, 3u, 7u}) {  // Undetermined, Start, PauseStart, Block
        markers[row].label = "neu " + std::to_string(row);
        const MarkerListChange c = lists.update(snapshot_of(markers));
        EXPECT_FALSE(c.all);
        EXPECT_EQ(c.first, row);
        EXPECT_EQ(c.removed, 1u);
        EXPECT_EQ(c.inserted, 1u);
        // Of the four rows only row 1 is a Start marker, and its label is part of the choice text.
        EXPECT_EQ(c.choices, markers[row].marker_type == MarkerType::Start) << row;
        EXPECT_FALSE(c.panel);  // the panel shows the time, not the label
    }
    const MarkerSnapshot same = snapshot_of(markers);
    lists.update(same);
    EXPECT_FALSE(lists.update(same).rows_changed());
}
