#include <gtest/gtest.h>

#include "markers/marker_models.hpp"
#include "markers/marker_text.hpp"
#include "markers/tests/marker_test_support.hpp"

using namespace tovu::rec;
using tovu::Marker;
using tovu::MarkerType;
using tovu::rec::test::make_marker;

namespace {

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
    const char* names[] = {"Unbestimmt", "Anfang", "Ende", "Pause-Anfang", "Pause-Ende", "Benutzerdefiniert",
                           "Stille", "Blockgrenze"};
    for (int t = 0; t < 8; ++t) {
        EXPECT_STREQ(marker_type_display_name(static_cast<MarkerType>(t)), names[t]);
        EXPECT_EQ(marker_type_from_number(t), static_cast<MarkerType>(t));
    }
    for (std::int64_t out_of_range : {-1, 8, 9, 255, 256, INT32_MIN, INT32_MAX})
        EXPECT_EQ(marker_type_from_number(out_of_range), MarkerType::Undetermined) << out_of_range;

    Marker m = make_marker(7, MarkerType::Custom, 48000);
    EXPECT_EQ(marker_label_text(m), "");
    EXPECT_EQ(marker_display_label(m), "Pos. 48000");
    m.label = "";
    EXPECT_EQ(marker_display_label(m), "");  // an empty label counts as present
    m.label = "Intro";
    m.comment = "leise";
    EXPECT_EQ(marker_label_text(m), "Intro – leise");
    m.label.reset();
    EXPECT_EQ(marker_display_label(m), "leise");

    // Ids above 2^31 - 1 reach the window by a handle of their own (from -2
    // down, stable for the run) and match back; they never take a small id's.
    const Marker big = make_marker(0xFFFFFFFFull, MarkerType::End, 0);
    const Marker huge = make_marker(0xFFFFFFFFFFFFFFFFull, MarkerType::End, 0);
    const std::int32_t h = window_marker_id(big.id);
    EXPECT_LE(h, -2);
    EXPECT_EQ(window_marker_id(big.id), h);
    EXPECT_TRUE(marker_matches(big, h));
    EXPECT_NE(window_marker_id(huge.id), h);
    EXPECT_TRUE(marker_matches(huge, window_marker_id(huge.id)));
    EXPECT_FALSE(marker_matches(big, -1));
    EXPECT_EQ(window_marker_id(0x1'0000'0005ull) == 5, false);
    EXPECT_FALSE(marker_matches(make_marker(0x1'0000'0005ull, MarkerType::End, 0), 5));
    EXPECT_EQ(window_marker_id(5), 5);
    EXPECT_TRUE(marker_matches(make_marker(5, MarkerType::End, 0), 5));
}

TEST(MarkerModels, EmptyStore) {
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
    EXPECT_EQ(m.times, (std::vector<std::string>{"00:01.000", "00:02.000", "00:03.000", "00:04.166",
                                                 "00:10.000 – 00:12.500", "00:14.583"}));
    EXPECT_EQ(m.labels, (std::vector<std::string>{"", "Intro – leise", "", "", "", ""}));
    EXPECT_EQ(m.type_names, (std::vector<std::string>{"Unbestimmt", "Anfang", "Ende", "Unbestimmt", "Stille",
                                                      "Blockgrenze"}));
    EXPECT_EQ(m.types, (std::vector<std::int32_t>{0, 1, 2, 0, 6, 7}));
    const std::int32_t large = window_marker_id(0x1'0000'0014ull);
    EXPECT_LE(large, -2);
    EXPECT_EQ(m.ids, (std::vector<std::int32_t>{10, 11, large, 15, 12, 13}));
    EXPECT_EQ(m.start_choices, (std::vector<std::string>{"(kein)", "00:02.000 – Intro – leise"}));
    EXPECT_EQ(m.start_choice_ids, (std::vector<std::int32_t>{0, 11}));
    EXPECT_EQ(m.end_choices, (std::vector<std::string>{"(kein)", "00:03.000"}));
    EXPECT_EQ(m.end_choice_ids, (std::vector<std::int32_t>{0, large}));
    EXPECT_TRUE(m.panel_shown);
    EXPECT_EQ(m.undetermined_id, 10);
    EXPECT_EQ(m.undetermined_time_text, "00:01.000");
}
