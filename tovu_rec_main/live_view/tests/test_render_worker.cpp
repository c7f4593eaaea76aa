// Wave view A's overlay: marker lines and silence ranges of the visible
// stretch, laid over the live scroller's frame.
#include <gtest/gtest.h>

#include "live_view/render_worker.hpp"

namespace tovu::rec::live_view {
namespace {

settings::Marker at(std::uint64_t pos, settings::MarkerType t, std::optional<std::uint64_t> end = std::nullopt) {
    settings::Marker m;
    m.position_samples = pos;
    m.marker_type = t;
    m.end_position_samples = end;
    return m;
}

run_state::ScrollerFrame frame(std::uint32_t width) {
    run_state::ScrollerFrame f;
    f.width = width;
    f.drawn_width = 123.5f;
    f.channels = 2;
    run_state::LaneTile t;
    t.pixel_width = 4;
    t.pixel_height = 2;
    t.width = 4;
    t.pixels.assign(4 * 2 * 4, 0x7f);
    f.lane0.push_back(t);
    f.lane0.push_back(run_state::LaneTile{});  // a tile without pixels is left out
    f.lane1.push_back(t);
    return f;
}

TEST(ViewAOverlay, MarkerLinesAndSilenceRangesOfTheVisibleStretch) {
    const std::uint64_t start = 48000, span = 48000;
    const std::vector<settings::Marker> markers = {
        at(0, settings::MarkerType::Silence, 48000 + 24000),  // from before the view into it: a range, no line
        at(48000, settings::MarkerType::Start),               // at the view start: x 0
        at(72000, settings::MarkerType::End),                 // the middle
        at(96000, settings::MarkerType::Custom),              // at start + span: not shown
        at(80000, settings::MarkerType::Silence),             // silence without an end: a line only
    };
    const ViewAUpdate u = build_view_a_update(frame(1000), markers, start, span);
    ASSERT_EQ(u.mark_x.size(), 3);
    EXPECT_DOUBLE_EQ(u.mark_x[0], 0.0);
    EXPECT_DOUBLE_EQ(u.mark_x[1], 500.0);
    EXPECT_EQ(u.mark_colors[0], QColor("#4CAF50"));
    EXPECT_EQ(u.mark_colors[1], QColor("#F44336"));
    EXPECT_EQ(u.mark_colors[2], QColor("#FFEB3B"));
    ASSERT_EQ(u.band_x.size(), 1);
    EXPECT_DOUBLE_EQ(u.band_x[0], -1000.0);
    EXPECT_DOUBLE_EQ(u.band_end_x[0], 500.0);
    EXPECT_EQ(u.lane0_images.size(), 1);
    EXPECT_EQ(u.lane1_images.size(), 1);
    EXPECT_EQ(u.lane0_images[0].size(), QSize(4, 2));
    EXPECT_FALSE(u.ruler.has_value());  // an empty ruler keeps the previous one
    EXPECT_DOUBLE_EQ(u.content_width, 123.5);
    EXPECT_EQ(u.channel_count, 2);
}

TEST(ViewAOverlay, NarrowViewsAndAnEmptySpan) {
    // Up to 200 px the view counts as 200 px wide; a span of 0 counts as 1.
    const ViewAUpdate narrow = build_view_a_update(frame(150), {at(50, settings::MarkerType::Start)}, 0, 100);
    ASSERT_EQ(narrow.mark_x.size(), 1);
    EXPECT_DOUBLE_EQ(narrow.mark_x[0], 100.0);
    const ViewAUpdate empty_span = build_view_a_update(frame(800), {at(7, settings::MarkerType::Start)}, 7, 0);
    ASSERT_EQ(empty_span.mark_x.size(), 1);
    EXPECT_DOUBLE_EQ(empty_span.mark_x[0], 0.0);
}

}  // namespace
}  // namespace tovu::rec::live_view
