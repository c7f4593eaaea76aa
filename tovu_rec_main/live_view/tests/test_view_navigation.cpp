/*
 * Drives the live view's navigation through the shared ViewState: a test stores widths, limits and
 * starts there, calls a wheel, zoom or click handler, and reads the new start or zoom back from
 * the same object. The marker menu is tested separately, first the search for a marker near a
 * click, then adding one to a store in a temporary folder.
 */
#include <gtest/gtest.h>

#include "live_view/view_navigation.hpp"
#include "markers/marker_store.hpp"
#include "test_support/test_env.hpp"

namespace fs = std::filesystem;

using namespace tovu;
using namespace tovu::rec::live_view;

namespace {

// The view must stay declared before nav: members are initialised in declaration order, and nav is
// built from it.
struct Nav {
    std::shared_ptr<rec::run_state::ViewState> view = std::make_shared<rec::run_state::ViewState>();
    ViewNavigation nav{view, 48000, 200};
};

settings::Marker at(std::uint64_t id, std::uint64_t pos) {
    settings::Marker m;
    m.id = id;
    m.marker_type = settings::MarkerType::Custom;
    m.position_samples = pos;
    return m;
}

}  // namespace

TEST(ViewNavigation, WheelScrollsByFifteenPercentWithinTheRecording) {
    Nav n;
    n.view->wave_width.store(800);
    ASSERT_EQ(n.nav.detail_span(), 800000u);  // 1000 frames per column
    n.view->view_limit_frames.store(10'000'000);
    n.view->view_start_frame.store(50000);
    n.nav.wave_scroll(120.0);  // back: stops at 0
    EXPECT_EQ(n.view->view_start_frame.load(), 0u);
    // 15 percent of the 800000 frame span is 120000.
    n.nav.wave_scroll(-120.0);
    EXPECT_EQ(n.view->view_start_frame.load(), 120000u);
    n.view->view_start_frame.store(9'150'000);
    // NaN is not greater than 0 and so counts as forward: 9150000 + 120000 is limited to 10000000
    // - 800000.
    n.nav.wave_scroll(std::nan(""));  // forward, never past the end less the span
    EXPECT_EQ(n.view->view_start_frame.load(), 9'200'000u);
    n.view->view_limit_frames.store(500000);  // shorter than the span
    n.nav.wave_scroll(-1.0);
    EXPECT_EQ(n.view->view_start_frame.load(), 0u);

    n.view->wave_width.store(0);  // counts as 200
    EXPECT_EQ(n.nav.detail_span(), 200u * 5000);
}

TEST(ViewNavigation, ZoomStaysWithinFourSteps) {
    Nav n;
    // Must exist before the first zoom, whose message is checked at the end.
    tovu::test::LogCapture logs;
    n.nav.zoom(1.0);
    EXPECT_EQ(n.view->detail_zoom.load(), -1);
    n.nav.zoom(0.0);
    EXPECT_EQ(n.view->detail_zoom.load(), -1);
    for (int i = 0; i < 6; ++i) n.nav.zoom(1.0);
    EXPECT_EQ(n.view->detail_zoom.load(), -4);
    // Ten calls are more than the eight steps from -4 to 4, so the upper limit is reached.
    for (int i = 0; i < 10; ++i) n.nav.zoom(-2.0);
    EXPECT_EQ(n.view->detail_zoom.load(), 4);
    EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_rec_main::callbacks::playback", "Zoom: 0 → -1 (delta=1.0)"));
}

TEST(ViewNavigation, OverviewClickCentresATenSecondView) {
    Nav n;
    n.view->view_limit_frames.store(10 * 60 * 48000);
    n.nav.overview_clicked(0.5);
    // Half of 600 s is 300 s, less half the view: 295 s.
    EXPECT_EQ(n.view->view_start_frame.load(), (4 * 60 + 55) * 48000u);
    n.nav.overview_clicked(1.3);
    EXPECT_EQ(n.view->view_start_frame.load(), 10 * 60 * 48000u - 10 * 48000u);
    n.nav.overview_clicked(-1.0);
    EXPECT_EQ(n.view->view_start_frame.load(), 0u);

    n.view->view_limit_frames.store(2 * 3600 * 48000ull);
    n.nav.overview_scroll(-1.0);
    EXPECT_EQ(n.view->overview_start.load(), 3600 * 48000ull * 15 / 100);
    n.nav.overview_scroll(1.0);
    n.nav.overview_scroll(1.0);
    EXPECT_EQ(n.view->overview_start.load(), 0u);
    // Twenty steps of 540 s would pass the end; the start stops at two hours less the one hour
    // shown.
    for (int i = 0; i < 20; ++i) n.nav.overview_scroll(-1.0);
    EXPECT_EQ(n.view->overview_start.load(), 3600 * 48000ull);
}

TEST(ViewNavigation, MarkerMenuProbeFindsTheFirstMarkerWithinTheTolerance) {
    const std::vector<settings::Marker> markers = {at(1, 10500), at(2, 10900), at(3, 30000)};
    // A span of 20000 frames: tolerance 1000.
    EXPECT_EQ(probe_marker_menu(markers, 0, 20000, 0.55).marker_id, 1);  // clicked 11000: both near, the first wins
    EXPECT_FALSE(probe_marker_menu(markers, 0, 20000, 0.6).found);       // 12000
    // The comparison is strict; 0.46 clicks 29200, only 800 away, and finds it.
    EXPECT_FALSE(probe_marker_menu(markers, 20000, 20000, 0.45).found);  // 29000: exactly the tolerance away
    EXPECT_EQ(probe_marker_menu(markers, 20000, 20000, 0.46).marker_id, 3);
    // A span of 400000: tolerance 10000.
    EXPECT_EQ(probe_marker_menu(markers, 0, 400000, 0.09).marker_id, 3);  // 36000
    EXPECT_FALSE(probe_marker_menu(markers, 100000, -5.0, 0.5).found);    // negative span counts as 1
}

TEST(ViewNavigation, TypedMarkersFromTheMenu) {
    tovu::test::TempDir dir;
    auto store = std::make_shared<rec::MarkerStore>(dir.path() / "marker", std::vector<settings::Marker>{}, 48000);
    // Types 1 to 5 are accepted; a refused one leaves neither a marker nor an undo step.
    for (int type : {0, 6, 7, -1, 8}) EXPECT_FALSE(add_typed_marker(*store, 100.0, type));
    EXPECT_TRUE(store->snapshot().markers().empty());

    EXPECT_TRUE(add_typed_marker(*store, 48000.0, 1));
    // A negative position is stored as 0.
    EXPECT_TRUE(add_typed_marker(*store, -5.0, 5));
    const auto m = store->snapshot().markers();
    ASSERT_EQ(m.size(), 2u);
    // Sorted by position, not by order of adding: the second marker added comes first.
    EXPECT_EQ(m[0].marker_type, settings::MarkerType::Custom);
    EXPECT_EQ(m[0].position_samples, 0u);
    EXPECT_FALSE(m[0].label);
    EXPECT_EQ(m[1].marker_type, settings::MarkerType::Start);
    EXPECT_EQ(store->undo_depth(), 2u);
    // The file is looked for only after the flush, since adding alone does not promise it is on
    // disk.
    store->flush();
    EXPECT_TRUE(fs::exists(dir.path() / "marker" / settings::marker_file_name(m[1].id)));
}
