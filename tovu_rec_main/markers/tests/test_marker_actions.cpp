/*
 * Runs the marker actions against a real session model and marker store in a temporary home, with
 * a fake window in place of the real one. Tests set the live view's atomics and the window's
 * fields, call an action, and then check the store, the titles, the log, the window or the files
 * on disk. What the window shows arrives through posted closures, so tests call run_posted before
 * reading it, and they flush the model or the store before looking at saved files. Positions are
 * frames, at 48000 per second unless a test starts its session with another rate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "markers/marker_actions.hpp"
#include "markers/marker_text.hpp"
#include "markers/tests/marker_test_support.hpp"
#include "session_model/session_model.hpp"
#include "test_support/alsa_test_config.hpp"

using namespace tovu::rec;
namespace fs = std::filesystem;
using Level = tovu::log::Level;
using tovu::rec::SessionFormat;
using tovu::settings::Marker;
using tovu::settings::MarkerType;
using tovu::settings::TrackList;
using P = tovu::rec::SamplePosition;
using tovu::rec::SessionModel;
using tovu::rec::test::FakeMarkerView;
using tovu::rec::test::folder_files;
using tovu::rec::test::make_marker;
using tovu::test::LogCapture;
using tovu::test::TempHome;

namespace {

// The log target under which the expected marker messages must appear.
constexpr const char* kTarget = "tovu_rec_main::callbacks::marker";

// Holds one session and the objects working on it. The actions keep pointers to the atomics, which
// are declared before them and so are destroyed after them. A test can call start again for a
// session with other markers, another rate or another channel count.
struct MarkerActionsTest : ::testing::Test {
    TempHome home;
    fs::path session = home.path() / "Aufnahmen" / "s";
    fs::path tracklist = session / "tracklist.json";
    std::atomic<std::uint64_t> live_start{0}, live_span{0}, limit{std::numeric_limits<std::uint64_t>::max()},
        view_request{0};
    std::shared_ptr<FakeMarkerView> view = std::make_shared<FakeMarkerView>();
    std::shared_ptr<SessionModel> model;
    std::shared_ptr<TitleList> titles;
    std::shared_ptr<MarkerStore> store;
    std::shared_ptr<MarkerActions> actions;
    // Title-row rebuilds the session model asked for.
    std::atomic<int> title_rows{0};

    // Member initialisers run before this body, so `channels` and `recording` already have their
    // values although they are declared further down.
    MarkerActionsTest() { start({}); }

    // A session whose marker folder holds `markers`, opened by a session model.
    std::uint16_t channels = 2;  // of the session's raw file
    bool recording = false;      // the capture records, as the window shows it
    void start(std::vector<Marker> markers, std::uint32_t rate = 48000) {
        // The previous session's actions, store and model are let go before its marker folder is
        // deleted and filled anew.
        actions.reset();
        store.reset();
        model.reset();
        fs::remove_all(session / "marker");
        fs::create_directories(session);
        // A failed assertion leaves just this function, not the test, so the objects below would
        // then stay null.
        for (const Marker& m : markers) ASSERT_TRUE(tovu::settings::save_marker_file(session / "marker", m));
        model = SessionModel::open({session / "marker", tracklist, SessionFormat{rate, 2}});
        // Counts the notifications that ask for new title rows; those with `rows` false add
        // nothing.
        model->set_events({.titles_changed = [this](bool rows) { title_rows += rows ? 1 : 0; }, .save_problem = {}});
        titles = model->titles();
        store = model->markers();
        store->set_view(view);
        actions = MarkerActions::create(MarkerActionsSetup{store,
                                                           rate,
                                                           ViewValues{&live_start, &live_span, &limit, &view_request},
                                                           view,
                                                           session / "session.raw",
                                                           channels,
                                                           {},
                                                           [this] { return recording; }});
    }
    std::vector<Marker> markers() const { return store->snapshot().markers(); }
    std::vector<std::uint64_t> positions() const {
        std::vector<std::uint64_t> out;
        for (const Marker& m : markers()) out.push_back(m.position_samples);
        return out;
    }
    // Adds a marker of the type at the position and gives its window id.
    std::int32_t add(MarkerType type, std::uint64_t position) {
        // The id comes from the program's own counter, so it cannot equal one that an action takes
        // from there later.
        const std::uint64_t id = tovu::settings::next_marker_id.fetch_add(1);
        // Goes straight to the store, past the actions and their log messages.
        store->change([&](std::vector<Marker>& l) { l.push_back(make_marker(id, type, position)); });
        return static_cast<std::int32_t>(id);
    }
};

}  // namespace

TEST(MarkerPositions, FromTheWindow) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const auto frames = [](auto position) { return SamplePosition::from_window(position).frames; };
    // Negative integers give 0 instead of wrapping to a huge unsigned value.
    EXPECT_EQ(frames(std::int64_t{-5}), 0u);
    EXPECT_EQ(frames(std::int64_t{INT32_MIN}), 0u);
    // More than 32 bits hold, so a position cut to an int would show here.
    EXPECT_EQ(frames(std::int64_t{5'000'000'000}), 5'000'000'000u);
    EXPECT_EQ(frames(-0.5), 0u);
    EXPECT_EQ(frames(std::nan("")), 0u);
    // Fractions are cut off, not rounded.
    EXPECT_EQ(frames(12.9), 12u);
    // Values too large for 64 bits stop at the maximum, as converting them directly would be
    // undefined.
    EXPECT_EQ(frames(1e30), kMax);
    EXPECT_EQ(frames(std::numeric_limits<double>::infinity()), kMax);
}

// Negative positions from the window land at 0, not near 2^64 (the rule the
// window wiring applies to every position it hands on).
TEST_F(MarkerActionsTest, NegativePositionsCountAsZero) {
    actions->add_start_marker(P::from_window(std::int64_t{-5}));
    actions->add_pause_start_marker(P::from_window(std::int64_t{-1}));
    // The smallest 64-bit value has no positive counterpart, so a conversion that negated it would
    // overflow.
    actions->add_custom_marker(P::from_window(std::numeric_limits<std::int64_t>::min()), "x");
    actions->add_marker_at_cursor(P::from_window(-3.0));
    EXPECT_EQ(positions(), (std::vector<std::uint64_t>{0, 0, 0, 0}));
    const std::int32_t id = markers()[0].id;
    actions->place_marker_at(id, P::from_window(-100.0));
    EXPECT_EQ(markers()[0].position_samples, 0u);
}

// A click lands at the start of the view plus the ratio, held to 0 to 1, times its span, and no
// later than `limit`. 0.25 gives 1000 + 2500 = 3500; 1.7 counts as 1 and gives 11000, which is cut
// to 8000. NaN counts as 0.
TEST_F(MarkerActionsTest, ClickRatioIsClampedAndLimitedToTheRecording) {
    LogCapture logs;
    live_start = 1000;
    live_span = 10000;
    limit = 8000;
    struct Case {
        double ratio;
        std::uint64_t position;
        const char* log;
    };
    const Case cases[] = {
        {1.7, 8000, "Unbestimmter Marker bei Sample 8000 (x_ratio=1.700)"},
        {-0.2, 1000, "Unbestimmter Marker bei Sample 1000 (x_ratio=-0.200)"},
        {0.25, 3500, "Unbestimmter Marker bei Sample 3500 (x_ratio=0.250)"},
        {std::nan(""), 1000, "Unbestimmter Marker bei Sample 1000 (x_ratio=nan)"},
    };
    for (const Case& c : cases) {
        actions->add_marker_at_click(c.ratio);
        // The log keeps the ratio as it came in, before it is held to its range.
        EXPECT_TRUE(logs.contains(Level::Info, kTarget, c.log)) << c.log;
    }
    // The store keeps the markers by position, not in the order of the clicks.
    EXPECT_EQ(positions(), (std::vector<std::uint64_t>{1000, 1000, 3500, 8000}));
    for (const Marker& m : markers()) EXPECT_EQ(m.marker_type, MarkerType::Undetermined);
}

TEST_F(MarkerActionsTest, LabelsAndCustomMarkers) {
    LogCapture logs;
    for (int i = 0; i < 4; ++i) add(MarkerType::Start, 100 * i);
    // A blank label is replaced by a numbered one: four markers exist, so this is number 5. The
    // log line below still shows the blanks as given.
    actions->add_custom_marker(P{500}, "   ");
    EXPECT_EQ(markers().back().label, "Marker #5");
    EXPECT_TRUE(
        logs.contains(Level::Info, kTarget, "Benutzerdefinierter Marker bei Sample 500 mit Label '   ' gesetzt"));
    actions->add_custom_marker(P{600}, "  Lied 1 ");
    EXPECT_EQ(markers().back().label, "Lied 1");

    const std::int32_t id = add(MarkerType::Custom, 700);
    // The comment is there to show that changing the label leaves the other fields alone. The
    // marker at 700 is the last one, so back() finds it.
    store->change([&](std::vector<Marker>& l) { l.back().comment = "leise"; });
    actions->set_marker_label(id, " Chor ");
    EXPECT_EQ(markers().back().label, "Chor");
    actions->set_marker_label(id, " \t ");
    // A label of nothing but white space removes the label instead of storing an empty one.
    EXPECT_FALSE(markers().back().label);
    EXPECT_EQ(markers().back().comment, "leise");

    // An id that names nothing changes nothing but still records a step and publishes.
    const std::size_t depth = store->undo_depth();
    const auto before = markers();
    actions->set_marker_label(-1, "x");
    actions->delete_marker(-1);
    actions->remove_marker_at_row(-1);
    // One past the last row, the smallest row number that is too large.
    actions->remove_marker_at_row(static_cast<std::int32_t>(before.size()));
    EXPECT_EQ(markers(), before);
    EXPECT_EQ(store->undo_depth(), depth + 4);
    // The four calls above only posted their updates; the window has its lists once these have
    // run.
    view->run_posted();
    EXPECT_EQ(view->models.ids.size(), before.size());

    actions->remove_marker_at_row(0);
    EXPECT_EQ(markers().size(), before.size() - 1);
    EXPECT_TRUE(logs.contains(Level::Info, kTarget, "Marker #0 entfernt"));
}

TEST_F(MarkerActionsTest, TypeCodesOutOfRangeBecomeUndetermined) {
    LogCapture logs;
    const std::int32_t id = add(MarkerType::Custom, 100);
    for (std::int32_t code : {9, -1, 8, INT32_MIN}) {
        // Back to Custom before each bad code. Otherwise the second round would find Undetermined
        // left over from the first and prove nothing.
        actions->change_marker_type(id, 5);
        actions->change_marker_type(id, code);
        EXPECT_EQ(markers()[0].marker_type, MarkerType::Undetermined) << code;
        EXPECT_TRUE(logs.contains(Level::Info, kTarget, "Marker " + std::to_string(id) + " → Typ Undetermined"));
    }
    // 6 is a valid code next to the rejected 8, so the range check must not cut off the upper
    // types.
    actions->change_marker_type(id, 6);
    EXPECT_EQ(markers()[0].marker_type, MarkerType::Silence);
    EXPECT_TRUE(logs.contains(Level::Info, kTarget, "Marker " + std::to_string(id) + " → Typ Silence"));
}

TEST_F(MarkerActionsTest, StartAndEndMarkersMakeTitles) {
    actions->add_start_marker(P{48000});
    model->flush();
    EXPECT_EQ(title_rows, 1);
    ASSERT_EQ(titles->copy().tracks.size(), 1u);
    // A title without an end carries this name; the End marker below closes it and it becomes
    // "Titel 1".
    EXPECT_EQ(titles->copy().tracks[0].title, "Neuer Titel");

    actions->add_end_marker(P{96000});
    model->flush();
    EXPECT_EQ(title_rows, 2);
    const TrackList list = titles->copy();
    ASSERT_EQ(list.tracks.size(), 1u);
    EXPECT_EQ(list.tracks[0].title, "Titel 1");
    EXPECT_EQ(list.tracks[0].end_sample, 96000u);
    // The title file must hold the same list as the one in memory.
    EXPECT_EQ(*tovu::settings::load_track_list(tracklist), list);

    // A type that stays as it was changes no title; a change to Start adds one.
    const std::int32_t end_id = markers()[1].id;
    // Code 2 is End, which this marker already is, so the count of row rebuilds must stay at 2.
    actions->change_marker_type(end_id, 2);
    model->flush();
    EXPECT_EQ(title_rows, 2);
    const std::int32_t other = add(MarkerType::Custom, 200000);
    actions->change_marker_type(other, 1);
    model->flush();
    EXPECT_EQ(title_rows, 3);
    EXPECT_EQ(titles->copy().tracks.size(), 2u);

    // Undoing a Start marker keeps its title.
    actions->undo();
    actions->undo();
    model->flush();
    EXPECT_EQ(titles->copy().tracks.size(), 2u);
}

// A recording whose device delivers nothing has length 0: no marker set then
// plans a title (they would stay into the next recording), and the marker
// panel says why. A fresh session that records nothing yet takes markers,
// and so does the recording once its audio reaches the file.
TEST_F(MarkerActionsTest, NoMarkerWhileTheRecordingHasReachedNoFile) {
    // Both conditions are needed for a refusal: the capture records and the length is still 0. The
    // end of the test sets the length to 0 without recording, and the marker is accepted.
    recording = true;
    limit = 0;
    // Each way of adding a marker is tried, since one that skipped the check would leave a marker
    // behind.
    actions->add_start_marker(P{0});
    actions->add_end_marker(P{0});
    actions->add_marker_at_cursor(P{0});
    actions->add_marker_at_click(0.5);
    actions->add_pause_start_marker(P{0});
    actions->add_pause_end_marker(P{0});
    actions->add_custom_marker(P{0}, "x");
    view->run_posted();
    model->flush();
    EXPECT_TRUE(markers().empty());
    EXPECT_TRUE(titles->copy().tracks.empty());
    EXPECT_EQ(title_rows, 0);
    EXPECT_EQ(view->status, kNothingRecorded);
    // Nothing may have reached the disk either, or the next load would bring the marker back.
    EXPECT_TRUE(tovu::settings::load_marker_dir(session / "marker", 48000).markers.empty());

    // A tenth of a second has arrived, and the same call as before now sets a marker and plans its
    // title.
    limit = 4800;
    actions->add_start_marker(P{0});
    model->flush();
    EXPECT_EQ(markers().size(), 1u);
    EXPECT_EQ(titles->copy().tracks.size(), 1u);

    recording = false;
    limit = 0;
    actions->add_end_marker(P{0});
    EXPECT_EQ(markers().size(), 2u);
}

TEST_F(MarkerActionsTest, SnappingWithinThirtyMilliseconds) {
    // 30 ms at 48000 frames per second: 48000 × 0.03 = 1440.
    EXPECT_EQ(actions->snap_distance(), 1440u);
    // Marker 2 is the one being moved and must not attract itself. It sits at 10000, yet a move to
    // 10000 goes to the cursor or to marker 1.
    const std::vector<Marker> list{make_marker(1, MarkerType::Start, 11000), make_marker(2, MarkerType::End, 10000)};
    struct Case {
        const char* what;
        std::uint64_t position;
        std::optional<std::uint64_t> cursor;
        std::optional<std::uint64_t> playback;
        std::uint64_t target;
    };
    const Case cases[] = {
        {"cursor nearer than the marker", 10000, 10500, {}, 10500},
        {"marker nearer than the cursor", 10000, 12000, {}, 11000},
        {"nothing within reach", 5000, 20000, {}, 5000},
        {"just within reach", 9560, {}, {}, 11000},
        {"just out of reach", 9559, {}, {}, 9559},
        {"playback position", 10000, 20000, 10100, 10100},
        {"tie: the marker found first wins", 10500, 10000, {}, 11000},
    };
    // The reach includes its limit: 9560 is 1440 from marker 1 and snaps, 9559 is 1441 away and
    // stays. At 10500 the marker and the cursor are both 500 away, and the marker wins.
    for (const Case& c : cases)
        EXPECT_EQ(snap_position(list, 2, c.position, 1440, c.cursor, c.playback), c.target) << c.what;

    // Through the handler: cursor and playback position from the window.
    start({make_marker(21, MarkerType::Start, 11000), make_marker(22, MarkerType::End, 2000)});
    // The cursor is 500 away from the target and the other marker 1000, so the cursor wins and the
    // moved marker sorts first.
    view->cursor = 10500;
    actions->place_marker_at(22, P::from_window(10000.0));
    EXPECT_EQ(positions(), (std::vector<std::uint64_t>{10500, 11000}));
    // Out of the way, which leaves the playhead 100 frames from the target as the one thing to
    // snap to.
    view->cursor = 50000;
    view->playhead = 30100;
    actions->place_marker_at(22, P::from_window(30000.0));
    EXPECT_EQ(markers()[1].position_samples, 30000u);  // not playing: the playhead does not count
    view->playing = true;
    actions->place_marker_at(22, P::from_window(30000.0));
    EXPECT_EQ(markers()[1].position_samples, 30100u);
}

TEST_F(MarkerActionsTest, MoveKeepsTheOrderOfEqualPositions) {
    start({make_marker(31, MarkerType::Start, 100), make_marker(32, MarkerType::End, 500),
           make_marker(33, MarkerType::Custom, 9000)});
    // Far beyond the markers, so the cursor does not draw the moves below to itself.
    view->cursor = 1e9;
    // Marker 33 comes from the right and lands on 32 exactly; it must stay behind it.
    actions->place_marker_at(33, P::from_window(500.0));
    EXPECT_EQ(markers()[1].id, 32u);
    EXPECT_EQ(markers()[2].id, 33u);
    actions->place_marker_at(31, P::from_window(500.0));
    EXPECT_EQ(markers()[0].id, 31u);  // was before 32, stays before it
}

// A drag: one undo step, the marker shown at every move, one save at the end,
// the title list saved shortly after.
TEST_F(MarkerActionsTest, DragIsOneUndoStepAndOneSave) {
    view->cursor = 1e12;
    actions->add_start_marker(P{10000});
    actions->add_end_marker(P{50000});
    // Writes the two new markers now, so that the file content read below is a settled state to
    // compare with.
    store->flush();
    view->run_posted();
    const std::int32_t id = markers()[0].id;
    const fs::path file = session / "marker" / tovu::settings::marker_file_name(markers()[0].id);
    const std::string saved_before = tovu::test::read_file(file);
    const std::size_t depth = store->undo_depth();

    actions->begin_marker_drag(id);
    for (int step = 1; step <= 30; ++step) {
        // Moves from 11000 to 40000. The End marker at 50000 stays more than 1440 frames away, so
        // no step snaps.
        actions->place_marker_at(id, P::from_window(10000.0 + step * 1000));
        view->run_posted();
        EXPECT_EQ(view->models.times[0], tovu::rec::marker_time_text(10000 + step * 1000, 48000));
    }
    model->flush();
    EXPECT_EQ(tovu::test::read_file(file), saved_before);  // nothing written during the drag
    // Thirty moves have added a single undo step.
    EXPECT_EQ(store->undo_depth(), depth + 1);
    EXPECT_EQ(titles->copy().tracks[0].start_sample, 40000u);  // titles follow live

    actions->end_marker_drag(id);
    model->flush();
    EXPECT_NE(tovu::test::read_file(file), saved_before);
    EXPECT_EQ(tovu::settings::load_marker_dir(session / "marker", 48000).markers, markers());
    // Ending the drag saves but adds no further undo step.
    EXPECT_EQ(store->undo_depth(), depth + 1);
    EXPECT_EQ(tovu::settings::load_track_list(tracklist)->tracks[0].start_sample, 40000u);

    actions->undo();
    // One undo takes back the whole drag, not just its last move.
    EXPECT_EQ(markers()[0].position_samples, 10000u);

    // Undo in the middle of a drag: the rest of the drag is one step of its own.
    const std::size_t before = store->undo_depth();
    actions->begin_marker_drag(id);
    actions->place_marker_at(id, P::from_window(20000.0));
    // This undo uses up the step the drag had opened. The moves after it need a new one, or they
    // could not be undone.
    actions->undo();
    EXPECT_EQ(markers()[0].position_samples, 10000u);
    actions->place_marker_at(id, P::from_window(25000.0));
    actions->place_marker_at(id, P::from_window(26000.0));
    actions->end_marker_drag(id);
    // The step taken back no longer counts, and the two later moves share one, so the depth grows
    // by 1 in total.
    EXPECT_EQ(store->undo_depth(), before + 1);
    actions->undo();
    EXPECT_EQ(markers()[0].position_samples, 10000u);
}

TEST_F(MarkerActionsTest, SelectionNavigationAndCentring) {
    start({make_marker(41, MarkerType::Start, 1000), make_marker(42, MarkerType::End, 5000),
           make_marker(43, MarkerType::Block, 9000)});
    view->span = 4000;
    actions->select_marker(42);
    EXPECT_EQ(view->selected, 42);
    EXPECT_EQ(view->cursor, 5000.0);
    // The view is centred: 5000 less half the span of 4000 gives 3000.
    EXPECT_EQ(view_request, 3000u);
    actions->select_marker(99);  // nothing
    EXPECT_EQ(view->selected, 42);

    actions->next_marker();  // cursor exactly on a marker: the next greater one
    EXPECT_EQ(view->cursor, 9000.0);
    EXPECT_EQ(view->selected, 42);  // stays
    // The cursor is on the last marker, and going on does not wrap to the first.
    actions->next_marker();
    EXPECT_EQ(view->cursor, 9000.0);
    actions->prev_marker();
    EXPECT_EQ(view->cursor, 5000.0);
    view->span = 0.5;  // below 1: the view starts at the marker
    actions->prev_marker();
    EXPECT_EQ(view_request, 1000u);
    view->span = 1e6;
    actions->select_marker(41);
    // Half the span is far more than the marker's position of 1000, so the start of the view stops
    // at 0.
    EXPECT_EQ(view_request, 0u);

    // With the window gone the call must change nothing, so the selection stays on 41.
    view->exists = false;
    actions->select_marker(43);
    EXPECT_EQ(view->selected, 41);
}

TEST_F(MarkerActionsTest, NewMarkerIsSelectedWhenAsked) {
    view->span = 100;
    actions->add_marker_at_cursor(P::from_window(700.0));
    view->run_posted();
    // The jump option is off, so adding a marker leaves the selection alone.
    EXPECT_EQ(view->selected, -1);
    view->jump = true;
    actions->add_marker_at_cursor(P::from_window(900.0));
    // The new marker is selected by a posted closure, so the selection is not there before this
    // call.
    view->run_posted();
    EXPECT_EQ(view->selected, static_cast<std::int32_t>(markers()[1].id));
    EXPECT_EQ(view->cursor, 900.0);
}

TEST_F(MarkerActionsTest, DeleteAllAsksAndCanBeUndone) {
    LogCapture logs;
    actions->delete_all_markers();  // an empty store
    EXPECT_EQ(view->confirm_title, "Alle Marker löschen");
    EXPECT_EQ(view->confirm_text,
              "Wirklich alle Marker dieser Session löschen?\nDie Aktion lässt sich mit „Rückgängig“ widerrufen.");
    EXPECT_EQ(view->confirm_accept, "Alle löschen");
    view->pending_accept();
    // Confirming counts as an undo step even though there was nothing to delete.
    EXPECT_EQ(store->undo_depth(), 1u);
    EXPECT_TRUE(logs.contains(Level::Info, kTarget, "Alle Marker gelöscht"));

    add(MarkerType::Start, 1);
    add(MarkerType::End, 2);
    actions->delete_all_markers();
    EXPECT_EQ(markers().size(), 2u);  // nothing before the answer
    view->pending_accept();
    EXPECT_TRUE(markers().empty());
    // The marker files are gone from the folder once the store has written its state, so the flush
    // comes before the check.
    store->flush();
    EXPECT_TRUE(folder_files(session / "marker").empty());
    actions->undo();
    EXPECT_EQ(markers().size(), 2u);
}

TEST_F(MarkerActionsTest, BlockBoundaryStepsAndListening) {
    start({make_marker(51, MarkerType::Block, 5000), make_marker(52, MarkerType::Start, 6000),
           make_marker(53, MarkerType::Undetermined, 9000), make_marker(54, MarkerType::Block, 20000)});
    view->cursor = 5000;
    // Block and Undetermined markers count as boundaries. The Start marker at 6000 lies nearer but
    // is passed over, so the step ends on 53.
    actions->step_block_boundary(true);  // the reference sits on a boundary: skipped
    EXPECT_EQ(view->selected, 53);
    actions->step_block_boundary(true);
    EXPECT_EQ(view->selected, 54);
    actions->step_block_boundary(true);  // wraps
    EXPECT_EQ(view->selected, 51);
    actions->step_block_boundary(false);  // wraps back
    EXPECT_EQ(view->selected, 54);
    EXPECT_EQ(view->cursor, 20000.0);

    // Playback starts 3 s, or 144000 frames, before the marker. At 20000 that would be negative,
    // so it starts at 0.
    actions->jump_to_selected_marker();  // less than 3 s in: from frame 0
    EXPECT_EQ(view->cursor, 0.0);
    EXPECT_EQ(view->plays, 1);
    view->selected = -1;
    actions->jump_to_selected_marker();
    EXPECT_EQ(view->status, "Kein Marker gewählt");

    // A Start marker alone gives the step nothing to go to, and the window is told so.
    start({make_marker(55, MarkerType::Start, 6000)});
    actions->step_block_boundary(true);
    EXPECT_EQ(view->status, "Keine Blockgrenzen-Marker");
}

// The pause search on a real raw file: a tone with one pause of 0.6 s at 10 s
// in the first channel (a second channel, when there is one, never pauses).
// The capture settings say stereo; a mono session is still read as mono.
class PauseSnapTest : public MarkerActionsTest, public ::testing::WithParamInterface<std::uint16_t> {};

// Runs the test once for a stereo file and once for a mono file.
INSTANTIATE_TEST_SUITE_P(Channels, PauseSnapTest, ::testing::Values(2, 1));

TEST_P(PauseSnapTest, SnapIntoTheNearestPause) {
    const std::uint32_t rate = 8000;
    channels = GetParam();
    tovu::test::write_file(home.work_dir() / "verazed_config.json", R"({"active_channels":[0,1]})");
    {
        std::ofstream raw(session / "session.raw", std::ios::binary);
        for (std::uint64_t i = 0; i < 20ull * rate; ++i) {
            const double t = static_cast<double>(i) / rate;
            const float v = (t >= 10.0 && t < 10.6) ? 0.0f : static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * t));
            // Both values are prepared, but the write below takes as many as the session has
            // channels, so the mono file gets the first one alone.
            const float frame[2] = {v, 0.25f};
            raw.write(reinterpret_cast<const char*>(frame), static_cast<std::streamsize>(sizeof(float) * channels));
        }
    }
    // Nine seconds in, one second before the pause and so inside the 2 s the search looks to each
    // side.
    const std::uint64_t at = 9 * rate;
    // Started again because the rate and channel count are handed over when the session is opened,
    // and the fixture's own start used the defaults.
    start({make_marker(61, MarkerType::Start, at), make_marker(62, MarkerType::Silence, 10 * rate)}, rate);
    model->change_titles([&](TrackList& l) {
        // The title names marker 61 as its start, so it has to move along when the marker snaps.
        l.tracks = {tovu::settings::TrackEntry{"t", "", "", {}, 0, at, 19 * rate, rate, 61, std::nullopt}};
    });
    model->flush();
    // 62 is a Silence marker sitting right where the pause begins, and is still refused.
    actions->snap_marker_to_pause(62);
    EXPECT_EQ(view->status, "Kein Marker gewählt");

    auto position_of_61 = [&] {
        for (const Marker& m : markers())
            if (m.id == 61) return m.position_samples;
        return std::uint64_t{0};
    };
    actions->snap_marker_to_pause(61);
    const std::uint64_t moved = position_of_61();
    // The result must lie inside the pause, between frames 80000 and 84800.
    EXPECT_GE(moved, 10 * rate) << view->status;
    EXPECT_LE(moved, 10 * rate + 6 * rate / 10) << view->status;
    // From 9 s into a pause from 10.0 to 10.6 s the shift is between 1.0 and 1.6 s, so its text
    // begins with 1 whatever point was chosen.
    EXPECT_TRUE(view->status.starts_with("Marker um 1.")) << view->status;
    EXPECT_EQ(view->cursor, static_cast<double>(moved));
    // The title change and the refused call before it have added no undo step.
    EXPECT_EQ(store->undo_depth(), 1u);
    model->flush();
    // The saved title must start where the marker now stands.
    EXPECT_EQ(tovu::settings::load_track_list(tracklist)->tracks[0].start_sample, moved);

    // Pressing again walks on; with one candidate it stays put.
    actions->snap_marker_to_pause(61);
    // How many candidates the search finds is left open, so the marker may either stay with this
    // message or have moved on.
    EXPECT_TRUE(view->status == "Marker steht bereits auf der Pause" || position_of_61() != moved) << view->status;
}

// Markers whose ids do not fit the window's int are named by their handle
// and can be selected and deleted like any other.
TEST_F(MarkerActionsTest, LargeIdsAreReachedThroughTheirHandle) {
    // The first two ids differ by exactly 2^32 and would be the same number if cut to 32 bits.
    start({make_marker(3'000'000'000ull, MarkerType::Start, 1000),
           make_marker(3'000'000'000ull + (1ull << 32), MarkerType::End, 2000),
           make_marker(2, MarkerType::Custom, 3000)});
    const std::int32_t first = window_marker_id(3'000'000'000ull);
    const std::int32_t second = window_marker_id(3'000'000'000ull + (1ull << 32));
    // Distinct handles are the condition for the rest; with equal ones the calls below could reach
    // the wrong marker.
    ASSERT_NE(first, second);
    actions->select_marker(second);
    EXPECT_EQ(view->cursor, 2000.0);
    actions->delete_marker(first);
    // Deleting by the first handle must leave its twin in the low 32 bits untouched.
    ASSERT_EQ(markers().size(), 2u);
    EXPECT_EQ(markers()[0].id, 3'000'000'000ull + (1ull << 32));
    EXPECT_EQ(markers()[1].id, 2u);
}
