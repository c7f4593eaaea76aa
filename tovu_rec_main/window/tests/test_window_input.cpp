// Every callback raised from the element that raises it, by real mouse, wheel,
// key and text events, with the arguments the window must pass.
#include "callback_recorder.hpp"
#include "window_fixture.hpp"

#include <QQuickWindow>

#include <cmath>

namespace tovu::rec::window::test {
namespace {

using Raises = std::vector<Raise>;

// Arguments are held as text, so a number in an expected raise has to be spelled as the window's
// value is recorded: 5000.5 is "5000.5", true is "true". Without arguments the list is empty,
// which is not the same as one empty string.
Raise R(const char* name, QStringList args = {}) {
    return Raise{name, std::move(args)};
}

// Shared base of the tests below: a window from WindowFixture with a recorder attached to it. The
// usual pattern is to set model state, settle(), send input, then compare take() with the exact
// list of expected raises.
class WindowInput : public WindowFixture {
protected:
    // The base part must run first, because the recorder is built on *w.
    void SetUp() override {
        WindowFixture::SetUp();
        recorder = std::make_unique<CallbackRecorder>(*w);
    }
    // Goes through a real click on the tab header. Callers that compare raises afterwards call
    // take() first, so that nothing from the switch is counted with the next input.
    void select_tab(int index) { click(item(QStringLiteral("tab_%1").arg(index))); }
    // The tests rely on each call returning just what was raised since the call before. Calling it
    // twice for one input would therefore lose the result.
    Raises take() { return recorder->take(); }

    std::unique_ptr<CallbackRecorder> recorder;
    // Cut to 32 bits this would become 3197704724, or -1097262572 if signed, so a narrowing
    // anywhere on the way to the callback changes the text the marker buttons are compared with.
    static constexpr std::int64_t kLength = 123456789012;  // beyond 32 bits
};

// One row of a click table: the page to open, the object name of the element to click, and the
// single raise that must follow.
struct ClickCase {
    int tab;
    const char* element;
    Raise expected;
};

TEST_F(WindowInput, EveryButtonRaisesItsCallbackWithTheStateOfTheMoment) {
    // The values differ on purpose of the comparison: marker 7, list 2 and title 3 cannot be
    // mistaken for one another, so a button that passes the wrong selection shows up in its
    // arguments.
    w->capture_model().set_recording_length_frames(kLength);
    w->view_model().set_cursor_position(5000.5);
    w->marker_model().set_selected_marker_id(7);
    w->lists_model().set_selected_list_index(2);
    w->title_model().set_title_editor_index(3);
    w->lists_model().set_list_editor_name(QStringLiteral("Chorlieder"));
    // The line break must arrive unchanged in the saveList argument.
    w->lists_model().set_list_editor_text(QStringLiteral("a\nb"));
    // Three rows make the selected index 2 a valid one, the last.
    w->lists_model().set_managed_lists_model({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // A panel wide enough for every button of the title toolbar and the lists page,
    // a window high enough for the whole left column.
    qw()->resize(1700, 1000);
    // 1700 - 900 leaves 800 px for the left side. Its minimum is above 760 px, as the splitter
    // test below shows, so there is little room to widen the panel further without a wider window.
    w->view_model().set_right_panel_width_value(900.0);
    // Mouse events hit whatever lies at a position, so the layout has to be up to date before the
    // first click.
    settle();
    const QString len = QString::number(kLength);
    // The rows run on one window and nothing is reset in between, so a new row must leave the
    // state the later ones expect. Rows of the same tab stand together to keep the switching down.
    // The empty strings for addCustomMarker and createList come from text fields nobody has typed
    // into.
    const std::vector<ClickCase> cases = {
        {0, "marker_start_button", R("addStartMarker", {len})},
        {0, "marker_end_button", R("addEndMarker", {len})},
        {0, "marker_pause_start_button", R("addPauseStartMarker", {len})},
        {0, "marker_pause_end_button", R("addPauseEndMarker", {len})},
        {0, "marker_custom_button", R("addCustomMarker", {len, ""})},
        {0, "undo_button", R("undoMarkerAction")},
        {0, "detect_silence_button", R("detectSilence")},
        {0, "detect_blocks_button", R("detectBlocks")},
        {0, "boundary_prev_button", R("stepBlockBoundary", {"false"})},
        {0, "boundary_next_button", R("stepBlockBoundary", {"true"})},
        {0, "boundary_listen_button", R("jumpToSelectedMarker")},
        {0, "snap_to_pause_button", R("snapMarkerToPause", {"7"})},
        {0, "to_title_boundary_button", R("convertBlockBoundary", {"7"})},
        {0, "all_to_titles_button", R("convertBlockBoundaries")},
        {0, "marker_at_cursor_button", R("addMarkerAtCursor", {"5000.5"})},
        {0, "previous_marker_button", R("prevMarker")},
        {0, "next_marker_button", R("nextMarker")},
        {0, "delete_all_markers_button", R("deleteAllMarkers")},
        {0, "play_from_cursor_button", R("playFromCursor")},
        {0, "volume_scale_button", R("viewToggle")},
        {0, "record_panel", R("startRecording")},
        {0, "verazed_program_button", R("startVerazedIdle")},
        {0, "wait_for_signal_button", R("armRecording")},
        {0, "stop_recording_button", R("stopRecording")},
        {0, "quit_verazed_button", R("stopBackgroundProgram")},
        {0, "clean_up_button", R("deleteRecording")},
        {0, "refresh_button", R("requestManualRefresh")},
        {0, "open_session_button", R("openPastSession")},
        {0, "titles_from_markers_button", R("titlesFromMarkers")},
        {0, "add_title_button", R("addTitle")},
        {0, "delete_title_button", R("deleteTitle", {"3"})},
        {0, "recording_folder_button", R("openFolder")},
        {0, "export_folder_button", R("openTitleFolder")},
        {0, "external_export_button", R("externalExport")},
        {4, "create_list_button", R("createList", {""})},
        {4, "rename_list_button", R("renameList", {"2", "Chorlieder"})},
        {4, "delete_list_button", R("deleteList", {"2"})},
        {4, "import_list_button", R("importList")},
        {4, "export_list_button", R("exportList", {"2"})},
        {4, "backup_lists_button", R("backupLists")},
        {4, "sort_list_button", R("sortList", {"2"})},
        {4, "save_list_button", R("saveList", {"2", "a\nb"})},
    };
    // The window opens on tab 0, so the first group needs no switch.
    int tab = 0;
    for (const ClickCase& c : cases) {
        if (c.tab != tab) {
            select_tab(c.tab);
            tab = c.tab;
            // Drops whatever the tab click raised, which would otherwise be counted with the first
            // element of the new page.
            take();
        }
        click(item(QString::fromLatin1(c.element)));
        // The whole list is compared, so a second raise from the same click fails just as a
        // missing one does. take() has emptied the recorder either way, and the next row starts
        // fresh after a failure.
        EXPECT_EQ(take(), Raises{c.expected}) << c.element;
    }
    // The scale button flipped the window's own value before raising.
    EXPECT_TRUE(w->view_model().wave_scale_db());
}

// The record, stop and session controls take a click without any scrolling at
// the program's start size, on a 1366 × 768 laptop and at the window's
// minimum, with both warning banners, a notice, the marker actions and wave
// view B shown: the rows above them scroll, these stay in view.
TEST_F(WindowInput, RecordAndSessionControlsTakeAClickWithoutScrollingAtEverySize) {
    // For the two special rows the width alone decides; their height is not read.
    const struct {
        const char* name;
        int width, height;  // 0: the program's start size; -1: the minimum
    } sizes[] = {{"start", 0, 0}, {"laptop", 1366, 768}, {"minimum", -1, -1}};
    const std::vector<ClickCase> cases = {
        {0, "record_panel", R("startRecording")},
        {0, "stop_recording_button", R("stopRecording")},
        {0, "open_session_button", R("openPastSession")},
    };
    // Inside the window and inside every clipping element above it.
    auto in_view = [&](QQuickItem* it) {
        // Taken anew at each call, as is the window size below, so the same lambda serves after
        // each resize.
        const QRectF r = scene_rect(it);
        // The whole rectangle must fit: a button cut off at the window's edge fails although its
        // centre could still be clicked.
        if (!QRectF(0, 0, qw()->width(), qw()->height()).contains(r)) return false;
        // Lying within the window is not enough. An element scrolled out of a clipping area keeps
        // a position inside the window while nothing of it is drawn, so the walk checks the
        // clipping ancestors up to the root.
        for (QQuickItem* up = it->parentItem(); up != nullptr; up = up->parentItem())
            if (up->clip() && !scene_rect(up).contains(r)) return false;
        return true;
    };
    // The banners, the notice and the panels are switched on once before the loop and stay on, so
    // the three sizes are tested with the same crowded left column.
    w->capture_model().set_health_text(
        QStringLiteral("Schreibfehler bei der Aufnahme (3×) – Rohdaten sind unvollständig!"));
    w->capture_model().set_save_problem_text(QStringLiteral("Speichern fehlgeschlagen (Marker) – wird wiederholt"));
    w->capture_model().set_notice_text(QStringLiteral("Rechtschreibprüfung ausgeschaltet"));
    w->marker_model().set_marker_panel_shown(true);
    w->view_model().set_wave_view_b_shown(true);
    for (const auto& size : sizes) {
        if (size.width == 0)
            w->resize_to_start_size(QSize(1300, 760));
        else if (size.width > 0)
            qw()->resize(size.width, size.height);
        else
            qw()->resize(qw()->minimumSize());
        // Layout first, then the recorder is emptied, so that raises caused by resizing do not
        // count for the first click.
        settle();
        take();
        for (const ClickCase& c : cases) {
            QQuickItem* it = item(QString::fromLatin1(c.element));
            // Ends the test here, since in_view() reads through the pointer.
            ASSERT_NE(it, nullptr);
            // Measured before the click, so the click cannot influence the position. A failure
            // does not stop the row: the click below still shows whether the element reacts.
            EXPECT_TRUE(in_view(it)) << size.name << " " << qw()->width() << "x" << qw()->height() << ": " << c.element
                                     << " lies out of view";
            click(it);
            EXPECT_EQ(take(), Raises{c.expected}) << size.name << ": " << c.element;
        }
    }
}

// One way to disable an element. The state is a function because the rows write to different
// models, and some need two writes.
struct DisabledCase {
    const char* element;
    std::function<void(MainWindow&)> state;
};

TEST_F(WindowInput, DisabledElementsRaiseNothing) {
    // An element appears once for each separate reason that disables it: detect_blocks_button for
    // either scan running, play_from_cursor_button for an empty recording and for a running
    // playback.
    const std::vector<DisabledCase> cases = {
        {"boundary_listen_button", [](MainWindow& m) { m.marker_model().set_selected_marker_id(-1); }},
        {"snap_to_pause_button", [](MainWindow& m) { m.marker_model().set_selected_marker_id(-1); }},
        {"to_title_boundary_button", [](MainWindow& m) { m.marker_model().set_selected_marker_id(-1); }},
        {"detect_silence_button", [](MainWindow& m) { m.capture_model().set_silence_scan_busy(true); }},
        {"detect_blocks_button", [](MainWindow& m) { m.capture_model().set_silence_scan_busy(true); }},
        {"detect_blocks_button", [](MainWindow& m) { m.capture_model().set_block_scan_busy(true); }},
        {"play_from_cursor_button", [](MainWindow& m) { m.capture_model().set_recording_length_frames(0); }},
        {"play_from_cursor_button",
         [](MainWindow& m) {
             // A length above zero rules out the empty recording as the cause, which leaves the
             // running playback as the reason.
             m.capture_model().set_recording_length_frames(10);
             m.playback_model().set_playback_running(true);
         }},
        {"stop_playback_button", [](MainWindow& m) { m.playback_model().set_playback_running(false); }},
        {"record_panel", [](MainWindow& m) { m.capture_model().set_recording(true); }},
        {"delete_title_button", [](MainWindow& m) { m.title_model().set_title_editor_index(-1); }},
    };
    for (const DisabledCase& c : cases) {
        c.state(*w);
        // Enabled states follow the models, so they have to be up to date before the click.
        settle();
        click(item(QString::fromLatin1(c.element)));
        EXPECT_TRUE(take().empty()) << c.element;
        // Back to the start state for the next case.
        w->capture_model().set_silence_scan_busy(false);
        // Just the busy, playback and recording flags are put back. The marker selection, title
        // index and recording length carry over to the following rows, so a new row that depends
        // on one of them must set it itself.
        w->capture_model().set_block_scan_busy(false);
        w->playback_model().set_playback_running(false);
        w->capture_model().set_recording(false);
    }
    // A block scan leaves "Stille erkennen" enabled; a running playback enables "Stopp".
    w->capture_model().set_block_scan_busy(true);
    w->playback_model().set_playback_running(true);
    settle();
    click(item(QStringLiteral("detect_silence_button")));
    click(item(QStringLiteral("stop_playback_button")));
    // Both clicks are compared in one list, which also fixes their order.
    EXPECT_EQ(take(), (Raises{R("detectSilence"), R("stopPlayback")}));
    // While recording the daytime box is disabled.
    w->capture_model().set_recording(true);
    settle();
    EXPECT_FALSE(item(QStringLiteral("daytime_combo"))->isEnabled());
}

// New marker rows without the selected marker (deleted, cleaned up) take the
// selection along: its buttons are disabled again.
TEST_F(WindowInput, ASelectionWhoseMarkerWentIsDropped) {
    // Builds matching columns for a list of ids: {4, 7} gives the types {1, 1} and the texts
    // "0:00" and "0:01". The columns must have equal length, one entry per marker.
    const auto rows = [](QList<int> ids) {
        QList<int> types;
        QStringList texts;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            types.append(1);
            texts.append(QStringLiteral("0:0%1").arg(i));
        }
        return std::tuple{ids, types, texts};
    };
    auto [ids, types, texts] = rows({4, 7});
    // The same texts serve for three columns, because this test depends on the ids alone. The
    // first argument matches the number of rows in each call here.
    w->set_markers(2, ids, types, texts, texts, texts);
    w->marker_model().set_selected_marker_id(7);
    settle();
    ASSERT_TRUE(item(QStringLiteral("snap_to_pause_button"))->isEnabled());
    auto [kept, kept_types, kept_texts] = rows({4});
    // Takes out the one row at index 1, marker 7, and puts nothing in its place. Marker 4 stays.
    ASSERT_TRUE(w->splice_markers(1, 1, {}, {}, {}, {}, {}));
    // Read without settle(): the selection must be gone by the time the splice returns, so no
    // later code can act on the id of a deleted marker.
    EXPECT_EQ(w->marker_model().selected_marker_id(), -1);
    w->marker_model().set_selected_marker_id(4);
    // The counterpart: replacing all rows keeps the selection as long as its id is among the new
    // ones. Dropping it on any replacement would fail here.
    w->set_markers(1, kept, kept_types, kept_texts, kept_texts, kept_texts);
    EXPECT_EQ(w->marker_model().selected_marker_id(), 4);
    w->set_markers(0, {}, {}, {}, {}, {});
    settle();
    EXPECT_EQ(w->marker_model().selected_marker_id(), -1);
    for (const char* name : {"boundary_listen_button", "snap_to_pause_button", "to_title_boundary_button"})
        EXPECT_FALSE(item(QString::fromLatin1(name))->isEnabled()) << name;
}

TEST_F(WindowInput, ListActionsNeedASelectedList) {
    qw()->resize(1700, 900);
    w->view_model().set_right_panel_width_value(900.0);
    settle();
    select_tab(4);
    take();
    // No list has been selected yet, and the test relies on that start state.
    for (const char* name :
         {"rename_list_button", "delete_list_button", "export_list_button", "sort_list_button", "save_list_button"}) {
        click(item(QString::fromLatin1(name)));
        EXPECT_TRUE(take().empty()) << name;
    }
    EXPECT_FALSE(item(QStringLiteral("list_entries_editor"))->isEnabled());
    // A click on a row selects it before the callback runs (also when already selected).
    w->lists_model().set_managed_lists_model({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // Looks at the model from inside the callback, which a recorded raise could not show.
    // seen_selection stays -2 if select_list is never called, becomes -3 if the model still holds
    // another row at that moment, and is the row itself if the selection was written first.
    struct SelectionSeen final : lists::ListManagementPort {
        explicit SelectionSeen(lists::ListsModel& m) : m(m) {}
        lists::ListsModel& m;
        int seen_selection = -2;
        void select_list(int row) override { seen_selection = m.selected_list_index() == row ? row : -3; }
        void create_list(const QString&) override {}
        void rename_list(int, const QString&) override {}
        void delete_list(int) override {}
        void save_list(int, const QString&) override {}
        void sort_list(int) override {}
        void import_list() override {}
        void export_list(int) override {}
        void backup_lists() override {}
    };
    // Shared, so the test can still read the result after handing the port to the model.
    auto seen = std::make_shared<SelectionSeen>(w->lists_model());
    // From here on the list calls go to this port, which is why the checks below read seen instead
    // of take().
    w->lists_model().set_port(seen);
    settle();
    QQuickItem* view = item(QStringLiteral("managed_lists_view"));
    // The height of 45 px must fall into the second row, index 1. A change to the row height or
    // spacing of the view can move this point to another row.
    click_at(view, 40, 45);
    EXPECT_EQ(seen->seen_selection, 1);
    EXPECT_EQ(w->lists_model().selected_list_index(), 1);
    EXPECT_TRUE(item(QStringLiteral("rename_list_button"))->isEnabled());
}

TEST_F(WindowInput, TextFieldsPassTheirTextAndAreEmptiedAfter) {
    w->capture_model().set_recording_length_frames(480000);
    type(item(QStringLiteral("custom_label_field")), QStringLiteral("Lesung 1"));
    // Digits are also the keys that change a marker's type, so the focused field has to keep them
    // to itself.
    EXPECT_TRUE(take().empty()) << "typing digits into the field changes no marker";
    click(item(QStringLiteral("marker_custom_button")));
    EXPECT_EQ(take(), (Raises{R("addCustomMarker", {"480000", "Lesung 1"})}));
    // The raise above already carried "Lesung 1", so the field must be emptied after its text has
    // been passed on, not before.
    EXPECT_EQ(item(QStringLiteral("custom_label_field"))->property("text").toString(), QString());

    qw()->resize(1700, 900);
    w->view_model().set_right_panel_width_value(900.0);
    select_tab(4);
    take();
    type(item(QStringLiteral("new_list_field")), QStringLiteral("Lieder"));
    click(item(QStringLiteral("create_list_button")));
    EXPECT_EQ(take(), (Raises{R("createList", {"Lieder"})}));
    EXPECT_EQ(item(QStringLiteral("new_list_field"))->property("text").toString(), QString());
    // The rename field writes list_editor_name as the operator types.
    w->lists_model().set_selected_list_index(0);
    type(item(QStringLiteral("rename_list_field")), QStringLiteral("X"));
    // Nothing was saved or confirmed in between: the model follows the field directly.
    EXPECT_EQ(w->lists_model().list_editor_name(), QStringLiteral("X"));
}

TEST_F(WindowInput, AlbumFieldEditsRequestSpellingAndEnterAppliesTheHighlightedSuggestion) {
    qw()->resize(1700, 900);
    w->view_model().set_right_panel_width_value(900.0);
    settle();
    QQuickItem* album = item(QStringLiteral("album_field"));
    type(album, QStringLiteral("ab"));
    // Each keystroke raises a pair, first the new text and then the spelling request, both with
    // the complete text so far. Two letters therefore give four raises.
    EXPECT_EQ(take(), (Raises{R("applyAlbumText", {"a"}), R("spellcheckRequest", {"a"}), R("applyAlbumText", {"ab"}),
                              R("spellcheckRequest", {"ab"})}));
    // Focus anchored the suggestion popup below the album field.
    EXPECT_EQ(w->suggestion_model().suggestion_popup_field(), kAlbumField);
    EXPECT_TRUE(w->suggestion_model().suggestion_popup_open());
    EXPECT_NEAR(w->suggestion_model().suggestion_popup_x(), scene_rect(album).x(), 0.5);
    // Enter without album suggestions does nothing; with three and a stale highlight of 7 it takes the third.
    key(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(take().empty());
    w->suggestion_model().set_spelling_field_index(kAlbumField);
    w->suggestion_model().set_spelling_word(QStringLiteral("Gotesdienst"));
    w->suggestion_model().set_spelling_suggestions_model(
        {QStringLiteral("Gottesdienst"), QStringLiteral("Gottesdienste"), QStringLiteral("Gottes Dienst")});
    // Beyond the three entries, as after a longer list was replaced by a shorter one. The index is
    // limited to the last entry: 7 becomes 2, "Gottes Dienst".
    w->suggestion_model().set_suggestion_highlight_index(7);
    key(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(take(), (Raises{R("applySpellingSuggestion", {"Gotesdienst", "1000", "Gottes Dienst"})}));
    // Up and Down move the highlight within the open list and do not reach the field.
    key(Qt::Key_Down);
    // Already at the last entry, so Down does not wrap round to the first.
    EXPECT_EQ(w->suggestion_model().suggestion_highlight_index(), 2);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    // One Up more than needed: 2 goes to 1, then 0, and the third press stays at 0.
    key(Qt::Key_Up);
    EXPECT_EQ(w->suggestion_model().suggestion_highlight_index(), 0);
    // The program's album replaces what was typed when it changes.
    w->title_model().set_album_text(QStringLiteral("Sonntag"));
    settle();
    // The typed "ab" is replaced, so typing must not cut the field off from the model.
    EXPECT_EQ(album->property("text").toString(), QStringLiteral("Sonntag"));
}

// A key press with the marker selected at that time, where -1 means none. Key and text are
// separate because a real event carries both, and "m" and "M" share one key. An empty expected
// list means the key must raise nothing.
struct KeyCase {
    Qt::Key key;
    const char* text;
    int selected;
    Raises expected;
};

TEST_F(WindowInput, MarkerKeysActOnTheSelectedMarker) {
    // For M the argument is 1. The lane test below shows the same callback taking a fraction of
    // the width, so 1 is the right-hand end.
    const std::vector<KeyCase> cases = {
        {Qt::Key_M, "m", -1, {R("addMarkerAtClick", {"1"})}},
        {Qt::Key_M, "M", -1, {R("addMarkerAtClick", {"1"})}},
        {Qt::Key_Delete, "\x7f", 9, {R("deleteMarker", {"9"})}},
        {Qt::Key_Delete, "\x7f", -1, {}},
        {Qt::Key_1, "1", 9, {R("changeMarkerType", {"9", "1"})}},
        {Qt::Key_2, "2", 9, {R("changeMarkerType", {"9", "2"})}},
        {Qt::Key_3, "3", 9, {R("changeMarkerType", {"9", "3"})}},
        {Qt::Key_4, "4", 9, {R("changeMarkerType", {"9", "4"})}},
        {Qt::Key_4, "4", -1, {}},
        {Qt::Key_5, "5", 9, {}},
        {Qt::Key_Question, "?", 9, {}},
    };
    for (const KeyCase& c : cases) {
        // Written for each row, also for -1, so that the 9 of an earlier row does not linger.
        w->marker_model().set_selected_marker_id(c.selected);
        key(c.key, QString::fromLatin1(c.text));
        EXPECT_EQ(take(), c.expected) << c.text;
    }
}

TEST_F(WindowInput, WaveViewCPointerAndWheel) {
    // With these two values a pointer at x stands for the sample 1000 + x / width * 48000. A start
    // other than 0 exposes code that forgets to add it.
    w->view_model().set_view_start(1000.0);
    w->view_model().set_total_samples(48000.0);
    settle();
    QQuickItem* touch = item(QStringLiteral("wave_c_touch"));
    const double width = touch->width();
    // The tolerances below divide by the width. Each allows the distance of one pixel, which at
    // more than 100 px is less than 480 samples.
    ASSERT_GT(width, 100.0);
    // A click sets the cursor to the sample under the pointer.
    click_at(touch, width / 2, 60);
    EXPECT_NEAR(w->view_model().cursor_position(), 1000.0 + 24000.0, 48000.0 / width);
    EXPECT_TRUE(take().empty());
    // Double click plays while stopped, stops while playing.
    double_click_at(touch, width / 4, 60);
    EXPECT_EQ(take(), (Raises{R("playFromCursor")}));
    // Set by hand, because the double click above merely asked for playback. The next double click
    // at the same place must now ask for a stop.
    w->playback_model().set_playback_running(true);
    double_click_at(touch, width / 4, 60);
    EXPECT_EQ(take(), (Raises{R("stopPlayback")}));
    // Right press: probe first, then the menu position and sample are stored and the menu opens.
    press_at(touch, width / 4, 50, Qt::RightButton);
    // Kept in a variable because the fraction needs a tolerance and cannot be compared as exact
    // text.
    const Raises probe = take();
    ASSERT_EQ(probe.size(), 1u);
    EXPECT_EQ(probe[0].name, "markerMenuProbe");
    EXPECT_NEAR(probe[0].args[0].toDouble(), 0.25, 1.0 / width);
    // A quarter of the view: 1000 + 0.25 * 48000 = 13000. The probe gets the bare fraction, the
    // model the sample.
    EXPECT_NEAR(w->marker_model().context_sample_position(), 1000.0 + 12000.0, 48000.0 / width);
    EXPECT_NEAR(w->marker_model().context_menu_x(), width / 4, 1.0);
    // Looked up by object name among the children of the view rather than with item().
    QObject* menu = item(QStringLiteral("marker_wave_view"))->findChild<QObject*>(QStringLiteral("marker_menu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->property("visible").toBool());
    // Wheel: Ctrl zooms, otherwise it scrolls; Shift scrolls too.
    wheel_at(touch, 120);
    wheel_at(touch, -120, Qt::ControlModifier);
    wheel_at(touch, 240, Qt::ShiftModifier);
    // The wheel delta is passed on with its sign and size unchanged. Ctrl alone switches to zoom.
    EXPECT_EQ(take(), (Raises{R("waveScroll", {"120"}), R("zoom", {"-120"}), R("waveScroll", {"240"})}));
}

TEST_F(WindowInput, ArmedMoveByClickMovesTheUndeterminedMarkerOnce) {
    w->view_model().set_view_start(0.0);
    w->view_model().set_total_samples(96000.0);
    w->marker_model().set_marker_move_by_click(true);
    // -1 stands for no undetermined marker, the case tried first.
    w->marker_model().set_undetermined_marker_id(-1);
    settle();
    QQuickItem* touch = item(QStringLiteral("wave_c_touch"));
    const double width = touch->width();
    // No undetermined marker: the click only moves the cursor and the mode stays armed.
    click_at(touch, width / 2, 40);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(w->marker_model().marker_move_by_click());
    w->marker_model().set_undetermined_marker_id(5);
    // While armed, the cursor follows the pointer.
    QTest::mouseMove(qw(), point_in(touch, width / 4 + 3, 40));
    // The second move ends 3 px from the first, so the window gets a real change of position at
    // the point that is checked: a quarter of 96000 is 24000.
    QTest::mouseMove(qw(), point_in(touch, width / 4, 40));
    settle();
    EXPECT_NEAR(w->view_model().cursor_position(), 24000.0, 96000.0 / width);
    click_at(touch, width / 2, 40);
    const Raises moved = take();
    ASSERT_EQ(moved.size(), 1u);
    // The marker id comes first, then the sample under the click, 48000 at the middle. The id is
    // compared exactly, the position within one pixel.
    EXPECT_EQ(moved[0].name, "placeMarkerAt");
    EXPECT_EQ(moved[0].args[0], QStringLiteral("5"));
    EXPECT_NEAR(moved[0].args[1].toDouble(), 48000.0, 96000.0 / width);
    // One placed marker disarms the mode. Without that, the next click, meant to set the cursor,
    // would move the marker again, which the last check rules out.
    EXPECT_FALSE(w->marker_model().marker_move_by_click());
    click_at(touch, width / 2, 40);
    EXPECT_TRUE(take().empty());
}

TEST_F(WindowInput, WaveViewALanesAddMarkersAtTheirClickFraction) {
    QQuickItem* lane0 = item(QStringLiteral("wave_a_lane0"));
    // Half a pixel inside the left edge, so the point surely belongs to the lane while its
    // fraction still rounds to 0.
    click_at(lane0, 0.5, 20);
    click_at(lane0, lane0->width() / 2, 20);
    Raises r = take();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0].args[0].toDouble(), 0.0, 0.01);
    EXPECT_NEAR(r[1].args[0].toDouble(), 0.5, 0.01);
    // Lane 1 takes clicks only while the recording has two channels.
    QQuickItem* lane1 = item(QStringLiteral("wave_a_lane1"));
    click_at(lane1, lane1->width() / 2, 20);
    // With a single channel the click on lane 1 must not fall through to a callback of another
    // element either.
    EXPECT_TRUE(take().empty());
    w->view_model().set_wave_channel_count(2);
    settle();
    click_at(lane1, lane1->width() / 4, 10);
    r = take();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].name, "addMarkerAtClick");
    EXPECT_NEAR(r[0].args[0].toDouble(), 0.25, 0.01);
}

TEST_F(WindowInput, CheckBoxesSliderAndDaytimeBox) {
    click(item(QStringLiteral("live_block_check")));
    EXPECT_EQ(take(), (Raises{R("setLiveBlockScan", {"true"})}));
    EXPECT_TRUE(w->capture_model().live_block_scan_enabled());
    // The program's write moves the box back without a callback.
    w->capture_model().set_live_block_scan_enabled(false);
    settle();
    EXPECT_FALSE(item(QStringLiteral("live_block_check"))->property("checked").toBool());
    click(item(QStringLiteral("jump_to_marker_check")));
    EXPECT_TRUE(w->marker_model().marker_jump_immediately());
    click(item(QStringLiteral("jump_to_marker_check")));
    EXPECT_FALSE(w->marker_model().marker_jump_immediately());
    // This box changes its model flag and nothing more, so neither of the two clicks shows up in
    // the recorder.
    EXPECT_TRUE(take().empty());

    // A click on the slider moves the volume: the gain while moving, the dB value at release.
    QQuickItem* slider = item(QStringLiteral("volume_slider"));
    click(slider);
    const double db = w->playback_model().playback_volume();
    // A slider moved by hand lands on whole decibels.
    EXPECT_EQ(db, std::round(db));
    // The expected gain is 10^(dB/20): 0 dB gives 1, -20 dB gives 0.1. arg_text() formats the
    // expected numbers, so they are compared as text like other arguments. The gain comes first,
    // the value to be saved at release.
    EXPECT_EQ(take(), (Raises{R("applyPlaybackGain", {arg_text(std::pow(10.0, db / 20.0))}),
                              R("savePlaybackVolume", {arg_text(db)})}));
    // A program write moves the slider and raises nothing.
    w->playback_model().set_playback_volume(-12.5);
    settle();
    EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), -12.5);
    // The label rounds the half away from zero, -12.5 to -13. A rounding that sends halves upwards
    // would show -12.
    EXPECT_EQ(item(QStringLiteral("volume_text"))->property("text").toString(), QStringLiteral("-13 dB"));
    EXPECT_TRUE(take().empty());

    w->daytime_model().set_daytime_names_model(
        {QStringLiteral("Früh"), QStringLiteral("Morgen"), QStringLiteral("Mittag")});
    settle();
    QQuickItem* combo = item(QStringLiteral("daytime_combo"));
    // Focus is given directly, without a click that could open the list. Down then moves from the
    // first entry to the second.
    combo->forceActiveFocus();
    key(Qt::Key_Down);
    // The callback gets the name of the entry, while the model keeps its index.
    EXPECT_EQ(take(), (Raises{R("setDaytimeOverride", {"Morgen"})}));
    EXPECT_EQ(w->daytime_model().selected_daytime_index(), 1);
}

TEST_F(WindowInput, ConfirmDialogButtonsAndBackdrop) {
    w->confirm_model().set_confirm_title(QStringLiteral("Nichts aufgenommen"));
    w->confirm_model().set_confirm_accept_text(QStringLiteral("Löschen und beenden"));
    w->confirm_model().set_confirm_visible(true);
    settle();
    EXPECT_EQ(item(QStringLiteral("confirm_accept_button"))->property("text").toString(),
              QStringLiteral("Löschen und beenden"));
    click(item(QStringLiteral("confirm_accept_button")));
    // Still clickable after the accept: the window raises the callback and leaves hiding the
    // dialog to the program, so confirm_visible remains true through the three clicks.
    click(item(QStringLiteral("confirm_cancel_button")));
    // A corner of the backdrop, away from the dialog itself. It counts as a cancel.
    click_at(item(QStringLiteral("confirm_backdrop")), 5, 5);
    EXPECT_EQ(take(), (Raises{R("confirmAccept"), R("confirmCancel"), R("confirmCancel")}));
}

TEST_F(WindowInput, TabsSwitchByClickWheelAndKeys) {
    QQuickItem* pages = item(QStringLiteral("right_pages"));
    QQuickItem* bar = item(QStringLiteral("right_tab_area"));
    EXPECT_EQ(pages->property("currentIndex").toInt(), 0);
    wheel_at(bar, -120);
    EXPECT_EQ(pages->property("currentIndex").toInt(), 1);
    wheel_at(bar, 1);  // a small turn is not taken
    EXPECT_EQ(pages->property("currentIndex").toInt(), 1);
    wheel_at(bar, 120);
    // One step more than needed: from page 1 to 0, and then it stays there instead of wrapping
    // round.
    wheel_at(bar, 120);
    EXPECT_EQ(pages->property("currentIndex").toInt(), 0);
    click(item(QStringLiteral("tab_4")));
    wheel_at(bar, -120);
    // The same at the other end: page 4 is the last one.
    EXPECT_EQ(pages->property("currentIndex").toInt(), 4);
    // Keyboard: Right moves the focus to the next header, Return selects it.
    item(QStringLiteral("tab_2"))->forceActiveFocus();
    // The focus starts on header 2 although page 4 is open, so the result of 3 proves that Right
    // counts from the focused header and not from the open page.
    key(Qt::Key_Right);
    key(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(pages->property("currentIndex").toInt(), 3);
    // The about sections open and close their settings flags.
    click(item(QStringLiteral("about_bundle_section")));
    // The flag is true after one click, so the section was open at the start. The other section
    // below is tested the opposite way, from the flag to what is shown.
    EXPECT_TRUE(w->about_model().about_bundle_collapsed());
    EXPECT_FALSE(item(QStringLiteral("AboutUpdatesBlock"))->isVisible());
    w->about_model().set_about_license_collapsed(false);
    settle();
    EXPECT_TRUE(item(QStringLiteral("AboutLinksBlock"))->isVisible());
}

TEST_F(WindowInput, SplitterDragKeepsTheRightPanelWithinItsLimits) {
    qw()->resize(1500, 900);
    settle();
    QQuickItem* splitter = item(QStringLiteral("panel_splitter_touch"));
    const QPoint start = center_of(splitter);
    // The button stays down until the end of the test, so the moves below belong to one drag.
    // Their positions are all measured from the start point.
    QTest::mousePress(qw(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(qw(), start - QPoint(100, 0));
    settle();
    // 100 px to the left widens the panel by 100, so it began at 360.
    EXPECT_DOUBLE_EQ(w->view_model().right_panel_width_value(), 460.0);
    // Unlimited, this would give 360 + 600 = 960 and leave 540 px of the 1500 for the left side.
    QTest::mouseMove(qw(), start - QPoint(600, 0));
    settle();
    // The left side keeps what its rows need (more than 760 px).
    const double left_side = w->view_model().left_side_min_width();
    EXPECT_GT(left_side, 760.0);
    // The upper limit is no fixed number but follows the window width and the need of the left
    // side; here it lies below 740.
    EXPECT_DOUBLE_EQ(w->view_model().right_panel_width_value(), qw()->width() - left_side);
    // Unlimited, this would give 360 - 700 = -340, so the lower limit of 260 takes hold.
    QTest::mouseMove(qw(), start + QPoint(700, 0));
    settle();
    EXPECT_DOUBLE_EQ(w->view_model().right_panel_width_value(), 260.0);
    QTest::mouseRelease(qw(), Qt::LeftButton, Qt::NoModifier, start + QPoint(700, 0));
    settle();
    // Checks the panel itself after the release, not just the value in the model.
    EXPECT_DOUBLE_EQ(item(QStringLiteral("right_panel"))->width(), 260.0);
}

}  // namespace
}  // namespace tovu::rec::window::test

// The result becomes the exit code of the process, by which a test runner tells success from
// failure.
int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
