// The title rows with real input: clicks on the row and its cells, the
// colours by state, the MP3 box while its export runs, keys on the buttons
// and the hover tooltips.
#include "window/tests/callback_recorder.hpp"
#include "window/tests/window_fixture.hpp"

#include <QAccessible>
#include <QCursor>
#include <QTest>

namespace tovu::rec::window::test {
namespace {

using Raises = std::vector<Raise>;
// Builds one expected callback. Arguments are compared as text, so a row index is written "0", not
// 0.
Raise R(const char* name, QStringList args = {}) {
    return Raise{name, std::move(args)};
}

// Only the end is compared with the start to choose the duration text: 48000 to 96000 gives
// "0:10", while -1 to -1 gives "geplant". Both texts and the start text are fixed and not computed
// from the samples, so tests can expect them literally.
view_kit::TitleRowData row_data(const char* number, const char* title, std::int64_t start, std::int64_t end,
                                int end_id) {
    view_kit::TitleRowData r;
    r.number = QString::fromUtf8(number);
    r.title = QString::fromUtf8(title);
    r.start_text = QStringLiteral("0:01");
    r.duration_text = end > start ? QStringLiteral("0:10") : QStringLiteral("geplant");
    r.start_sample = start;
    r.end_sample = end;
    r.end_marker_id = end_id;
    return r;
}

// Shows three titles: two with a range and an end marker (7 and 9), and a planned one with
// neither. Tests change the models through `w`, let the window settle, and read the result from
// the items or from the recorder.
class TitleRows : public WindowFixture {
protected:
    std::unique_ptr<CallbackRecorder> recorder;
    void SetUp() override {
        WindowFixture::SetUp();
        // The recorder attaches to the window, so the base setup has to create that window first.
        recorder = std::make_unique<CallbackRecorder>(*w);
        w->title_model().set_title_rows({row_data("1", "Predigt", 48000, 96000, 7),
                                         row_data("2", "Lied", 200000, 300000, 9),
                                         row_data("3", "Geplant", -1, -1, 0)});
        settle();
        // take() returns what was raised since the last call and empties the list. Calling it here
        // drops whatever the setup raised, so each test starts with an empty record.
        recorder->take();
    }
    // Finds the i-th title row by walking the whole item tree below the list. Returns null when
    // fewer rows are visible.
    QQuickItem* row(int i) {
        QQuickItem* list = item(QStringLiteral("title_list"));
        std::vector<QQuickItem*> rows;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
            for (QQuickItem* c : it->childItems()) {
                // Hidden rows are left out, so an item that the list keeps but does not show
                // cannot take a visible row's position.
                if (c->objectName() == QStringLiteral("TitleRow") && c->isVisible()) rows.push_back(c);
                walk(c);
            }
        };
        walk(list);
        // The order of child items need not be the order on screen, so the rows are sorted by
        // their model index.
        std::ranges::sort(rows, {}, [](QQuickItem* r) { return r->property("index").toInt(); });
        return i < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(i)] : nullptr;
    }
    // Looks the row up again at each call, so the result fits the rows as they are now. Gives null
    // when the row is missing.
    QQuickItem* in_row(int i, const char* name) {
        QQuickItem* r = row(i);
        return r ? find_item(r, QString::fromUtf8(name)) : nullptr;
    }
    QColor color_of(QQuickItem* it) { return it->property("color").value<QColor>(); }
};

TEST_F(TitleRows, ClicksRaiseTheirCallbacksInOrder) {
    ASSERT_NE(row(2), nullptr);
    click_at(in_row(0, "row_touch"), 60, 10);
    EXPECT_EQ(recorder->take(), (Raises{R("openTitleEditor", {"0"})}));
    EXPECT_EQ(w->title_model().title_editor_index(), 0);

    // The end cell: the editor opens, then the end marker is selected.
    click(in_row(1, "end_label"));
    // The lists are compared in order, so this also fails if the marker were selected before the
    // editor opened.
    EXPECT_EQ(recorder->take(), (Raises{R("openTitleEditor", {"1"}), R("selectMarker", {"9"})}));
    EXPECT_EQ(w->title_model().title_editor_index(), 1);
    // Without an end marker nothing is selected.
    click(in_row(2, "end_label"));
    EXPECT_EQ(recorder->take(), (Raises{R("openTitleEditor", {"2"})}));

    click(in_row(0, "wav_box"));
    click(in_row(0, "mp3_box"));
    click(in_row(0, "editor_button"));
    click(in_row(0, "rename_button"));
    // One take() covers the four clicks. It therefore also proves that none of these cells opens
    // the title editor on the way, as a click on the row itself does.
    EXPECT_EQ(recorder->take(), (Raises{R("saveTitleWav", {"0"}), R("exportTitleMp3", {"0"}),
                                        R("openTitleInEditor", {"0"}), R("retagTitle", {"0"})}));
    // A press on a button gives it the focus.
    EXPECT_TRUE(in_row(0, "rename_button")->hasActiveFocus());

    // A press released over another cell clicks neither.
    for (auto [from, to] : {std::pair{"wav_box", "editor_button"}, std::pair{"rename_button", "mp3_box"},
                            std::pair{"end_label", "wav_box"}}) {
        SCOPED_TRACE(std::string(from) + " to " + to);
        // Press, move and release are sent one by one because click() acts on a single cell. The
        // empty record also shows that a press begun on the end label does not open the editor.
        QTest::mousePress(qw(), Qt::LeftButton, Qt::NoModifier, center_of(in_row(0, from)));
        QTest::mouseMove(qw(), center_of(in_row(0, to)));
        QTest::mouseRelease(qw(), Qt::LeftButton, Qt::NoModifier, center_of(in_row(0, to)));
        settle();
        EXPECT_EQ(recorder->take(), Raises{});
    }

    // Space and Return on a focused button act as a click.
    tovu::test::ui::press_on(qw(), in_row(1, "rename_button"), Qt::Key_Space, QStringLiteral(" "));
    // Each key goes to a different button of row 1, so the two callbacks below show which key
    // worked.
    tovu::test::ui::press_on(qw(), in_row(1, "editor_button"), Qt::Key_Return);
    settle();
    EXPECT_EQ(recorder->take(), (Raises{R("retagTitle", {"1"}), R("openTitleInEditor", {"1"})}));
}

TEST_F(TitleRows, WhileTheMp3ExportRunsAClickOnItsBoxOpensTheTitle) {
    // Marks row 1 as exporting. Row 0 stays idle and serves as the comparison below.
    ASSERT_TRUE(w->begin_mp3_export(1));
    settle();
    ASSERT_NE(in_row(1, "TitleRowSpinner"), nullptr);
    EXPECT_TRUE(in_row(1, "TitleRowSpinner")->isVisible());
    ASSERT_TRUE(in_row(0, "TitleRowMp3Indicator") && in_row(1, "TitleRowMp3Indicator"));
    EXPECT_EQ(in_row(1, "TitleRowMp3Indicator")->property("name").toString(), QString());  // no speaker
    EXPECT_EQ(in_row(0, "TitleRowSpinner"), nullptr);                                      // made only for an export
    EXPECT_EQ(in_row(0, "TitleRowMp3Indicator")->property("name").toString(), QStringLiteral("speaker"));
    // The same click raised exportTitleMp3 on an idle row; here it must open the title and must
    // not start a second export.
    click(in_row(1, "mp3_box"));
    EXPECT_EQ(recorder->take(), (Raises{R("openTitleEditor", {"1"})}));
}

TEST_F(TitleRows, ColoursFollowTheStateTable) {
    // The view now covers 40000 to 96000. Title 0 (48000 to 96000) lies inside with both ends, the
    // second one exactly on the bound; title 1 starts at 200000 and the planned one has -1, so
    // their labels stay grey.
    w->wave_c_model().set_wave_c_range_start(40000);
    w->wave_c_model().set_wave_c_range_end(96000);
    // No title may be open here, because an open title has its own row colour that would hide the
    // two plain ones checked next.
    w->title_model().set_title_editor_index(-1);
    settle();
    EXPECT_EQ(color_of(row(0)), QColor("#1e1e1e"));
    EXPECT_EQ(color_of(row(1)), QColor("#242424"));
    EXPECT_EQ(color_of(in_row(0, "start_label")), QColor("#6cd96c"));
    EXPECT_EQ(color_of(in_row(0, "end_label")), QColor("#6cd96c"));  // inclusive bound
    EXPECT_EQ(color_of(in_row(1, "start_label")), QColor("#aaaaaa"));
    EXPECT_EQ(color_of(in_row(2, "start_label")), QColor("#aaaaaa"));

    // A view inside one title: its row is green, its labels grey.
    w->wave_c_model().set_wave_c_range_start(210000);
    // 210000 to 250000 lies within title 1 (200000 to 300000), but neither of its ends is in view.
    // That is why the row turns green while its start label stays grey.
    w->wave_c_model().set_wave_c_range_end(250000);
    settle();
    EXPECT_EQ(color_of(row(1)), QColor("#24402a"));
    EXPECT_EQ(color_of(in_row(1, "start_label")), QColor("#aaaaaa"));
    w->title_model().set_title_editor_index(1);
    settle();
    // The view is still inside this title, so the colour of the open title takes precedence over
    // the green.
    EXPECT_EQ(color_of(row(1)), QColor("#1a4a6e"));

    struct Case {
        bool saved, renamable;
        const char* color;
    };
    // Saved wins over renamable: both set gives red, only renamable gives yellow, neither gives
    // grey. The grey case has to come last, because the hover check after the loop needs a grey
    // box.
    for (auto [saved, renamable, color] :
         {Case{true, true, "#c0392b"}, Case{false, true, "#c9a227"}, Case{false, false, "#333333"}}) {
        // The model hands out its rows as a list; the copy is changed and set again as a whole,
        // which is what makes the window update.
        auto rows = w->title_model().title_rows();
        rows[0].wav_saved = saved;
        rows[0].wav_renamable = renamable;
        rows[0].mp3_exported = saved;
        rows[0].mp3_renamable = renamable;
        w->title_model().set_title_rows(rows);
        settle();
        EXPECT_EQ(color_of(in_row(0, "wav_box")), QColor(color));
        EXPECT_EQ(color_of(in_row(0, "mp3_box")), QColor(color));
    }
    // Under the pointer a grey box lightens.
    QTest::mouseMove(qw(), center_of(in_row(0, "wav_box")) + QPoint(1, 0));
    QTest::mouseMove(qw(), center_of(in_row(0, "wav_box")));
    settle();
    EXPECT_EQ(color_of(in_row(0, "wav_box")), QColor("#4a4a4a"));
}

TEST_F(TitleRows, TooltipsShowAfterTheRestAndStayOnClicks) {
    // The tip's state is read from the row's touch area and not from the box under the pointer,
    // since that area holds the tip for its cells.
    QQuickItem* tip_area = in_row(0, "row_touch");
    ASSERT_NE(tip_area, nullptr);
    QTest::mouseMove(qw(), center_of(in_row(0, "wav_box")) + QPoint(1, 0));
    QTest::mouseMove(qw(), center_of(in_row(0, "wav_box")));
    EXPECT_FALSE(tip_area->property("shown").toBool());  // not before the rest
    // Runs the event loop until the tip is shown instead of sleeping for a fixed time, so the test
    // does not depend on the exact delay.
    ASSERT_TRUE(tovu::test::ui::process_until([&] { return tip_area->property("shown").toBool(); }));
    EXPECT_EQ(tip_area->property("text").toString(),
              QStringLiteral("WAV-Datei speichern\n(rot = gespeichert, gelb = umbenennbar)"));
    // 8 px below the pointer (sideways it keeps inside the window).
    EXPECT_EQ(tip_area->property("tipAt").toPointF().y(), tip_area->property("restAt").toPointF().y() + 8);
    click(in_row(0, "wav_box"));
    EXPECT_TRUE(tip_area->property("shown").toBool());
    // This point lies outside the row, so the tip has to close without waiting for another rest.
    QTest::mouseMove(qw(), QPoint(5, 5));
    settle();
    EXPECT_FALSE(tip_area->property("shown").toBool());
}

// One area serves the whole row: moving onto another cell closes the tip at
// once, and the next rest shows that cell's text; a title shown whole and
// the plain cells have none.
TEST_F(TitleRows, EachCellShowsItsOwnTipAfterItsOwnRest) {
    QQuickItem* tip_area = in_row(1, "row_touch");
    ASSERT_NE(tip_area, nullptr);
    // Moves the pointer to a cell of row 1 and leaves it there. The step from one pixel beside
    // makes sure that the window sees a movement; waiting for the tip is left to the caller.
    auto rest_on = [&](const char* cell) {
        QTest::mouseMove(qw(), center_of(in_row(1, cell)) + QPoint(1, 0));
        QTest::mouseMove(qw(), center_of(in_row(1, cell)));
    };
    struct Case {
        const char* cell;
        const char* text;
    };
    // Neighbouring entries are different cells, so from the second round on a tip is still open
    // when the pointer arrives, and the first check in the loop proves that it closes.
    for (auto [cell, text] : {Case{"editor_button", "In externem Editor bearbeiten"},
                              Case{"mp3_box", "MP3 exportieren\n(rot = exportiert, gelb = umbenennbar)"},
                              Case{"rename_button",
                                   "Benennung und ID3-Tag anpassen\n(vorhandene Datei umbenennen + ID3 neu schreiben, "
                                   "ohne Neu-Encoding)"},
                              Case{"wav_box", "WAV-Datei speichern\n(rot = gespeichert, gelb = umbenennbar)"}}) {
        SCOPED_TRACE(cell);
        rest_on(cell);
        EXPECT_FALSE(tip_area->property("shown").toBool());  // the last cell's tip closed
        ASSERT_TRUE(tovu::test::ui::process_until([&] { return tip_area->property("shown").toBool(); }));
        EXPECT_EQ(tip_area->property("text").toString(), QString::fromUtf8(text));
    }
    // The tip of wav_box is still open when this loop starts, so the first cell also checks that
    // moving onto a cell without a tip closes the old one.
    for (const char* cell : {"title_label", "start_label", "end_label"}) {
        SCOPED_TRACE(cell);
        rest_on(cell);
        settle();
        EXPECT_FALSE(tip_area->property("shown").toBool());
        // This wait has to be longer than the rest before a tip. If that delay grows past 700 ms,
        // the check below would pass without proving anything.
        QTest::qWait(700);  // past the rest: still none
        EXPECT_FALSE(tip_area->property("shown").toBool());
    }
    // A cut title shows whole.
    auto rows = w->title_model().title_rows();
    // Five characters sixty times make 300, far more than the cell can show. The tip must then
    // hold the full text, not the shortened one.
    rows[1].title = QString(QStringLiteral("Lied ")).repeated(60);
    w->title_model().set_title_rows(rows);
    settle();
    // `tip_area` was fetched before the rows were set again, so from here on the test counts on
    // the row keeping its item when only its title changes.
    rest_on("title_label");
    ASSERT_TRUE(tovu::test::ui::process_until([&] { return tip_area->property("shown").toBool(); }));
    EXPECT_EQ(tip_area->property("text").toString(), rows[1].title);
}

// What assistive technology reads from a row: its cells as text, its file
// boxes and icon buttons as named buttons whose press action raises their
// callback.
TEST_F(TitleRows, CellsAndButtonsHaveTheirAccessibleRolesAndNames) {
    // Switched on before the first query, because Qt may skip accessibility work while no
    // assistive tool is in use.
    QAccessible::setActive(true);
    struct Case {
        const char* element;
        QAccessible::Role role;
        const char* name;
    };
    // The names of the four buttons are their tooltips without the hint in brackets. The end cell
    // reads "0:10" because row_data() puts the duration there for a title whose end lies after its
    // start.
    for (const Case& c :
         {Case{"number_label", QAccessible::StaticText, "2"}, Case{"title_label", QAccessible::StaticText, "Lied"},
          Case{"start_label", QAccessible::StaticText, "0:01"}, Case{"end_label", QAccessible::StaticText, "0:10"},
          Case{"wav_box", QAccessible::Button, "WAV-Datei speichern"},
          Case{"mp3_box", QAccessible::Button, "MP3 exportieren"},
          Case{"editor_button", QAccessible::Button, "In externem Editor bearbeiten"},
          Case{"rename_button", QAccessible::Button, "Benennung und ID3-Tag anpassen"}}) {
        SCOPED_TRACE(c.element);
        QQuickItem* it = in_row(1, c.element);
        ASSERT_NE(it, nullptr);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(it);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), c.role);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(c.name));
    }
    for (const char* button : {"wav_box", "editor_button", "mp3_box", "rename_button"}) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(in_row(1, button));
        ASSERT_NE(iface->actionInterface(), nullptr) << button;
        // Triggers the button through its accessible interface, with no pointer or key involved,
        // and must raise the same callback as a click.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    settle();
    EXPECT_EQ(recorder->take(), (Raises{R("saveTitleWav", {"1"}), R("openTitleInEditor", {"1"}),
                                        R("exportTitleMp3", {"1"}), R("retagTitle", {"1"})}));
}

// Adds an open editor for title 0 with two parts, "Beitragsart" holding "Pre" and an empty
// "Titel", and three start markers to choose from.
class TitleEditorInput : public TitleRows {
protected:
    void SetUp() override {
        TitleRows::SetUp();
        w->title_model().set_editor_parts_model(
            {{{}, QStringLiteral("Beitragsart"), QStringLiteral("Pre"), false, true, false},
             {{}, QStringLiteral("Titel"), QString(), false, false, true}});
        w->title_model().set_start_marker_choices(
            {QStringLiteral("(kein)"), QStringLiteral("0:01"), QStringLiteral("0:04")});
        // Runs parallel to the choices above, entry by entry: "(kein)" has 0, "0:01" has 5 and
        // "0:04" has 6. Both lists must keep the same length and order.
        w->title_model().set_start_marker_choice_ids({0, 5, 6});
        // The editor is opened after its parts and choices are in place, and the take() below
        // removes what opening it raised.
        w->title_model().set_title_editor_index(0);
        settle();
        recorder->take();
    }
    // Returns the input field of a part by its place in the tree walk. Unlike row() it does not
    // sort, so it relies on the fields being created in part order; null when there are fewer.
    QQuickItem* part_edit(int row) {
        std::vector<QQuickItem*> found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
            for (QQuickItem* c : it->childItems()) {
                if (c->objectName() == QStringLiteral("part_edit")) found.push_back(c);
                walk(c);
            }
        };
        walk(item(QStringLiteral("title_editor")));
        return row < static_cast<int>(found.size()) ? found[static_cast<std::size_t>(row)] : nullptr;
    }
};

TEST_F(TitleEditorInput, PartRowsAskForSuggestionsAndReturnTriesBibleListSpellingThenApply) {
    QQuickItem* edit = part_edit(0);
    ASSERT_NE(edit, nullptr);
    click(edit);
    // Drops what the click and the new focus raised, so that only the typed key counts below.
    recorder->take();
    tovu::test::ui::send_key(qw(), Qt::Key_D, QStringLiteral("d"));
    settle();
    // The field starts with "Pre", so the typed "d" makes "Pred". The callback carries the whole
    // text of the part, not just the new letter.
    EXPECT_EQ(recorder->take(), (Raises{R("suggestPartEntries", {"0", "Pred"})}));

    w->suggestion_model().set_suggestion_field_index(0);
    w->suggestion_model().set_list_suggestions_model({QStringLiteral("Predigt"), QStringLiteral("Predigtreihe")});
    // The list has two entries, so 5 is limited to the last index, 1, and Return takes
    // "Predigtreihe".
    w->suggestion_model().set_suggestion_highlight_index(5);  // beyond the end: the last entry
    tovu::test::ui::send_key(qw(), Qt::Key_Return);
    settle();
    EXPECT_EQ(recorder->take(), (Raises{R("takeListEntry", {"0", "Predigtreihe"})}));

    // With -1 the list suggestions belong to no part, and the Bible suggestions are set for part 1
    // while part 0 has the focus. Nothing is left for Return to take, so it applies the title.
    w->suggestion_model().set_suggestion_field_index(-1);
    w->suggestion_model().set_part_suggestions_index(1);  // another row's suggestions do not count
    w->suggestion_model().set_part_suggestions_model({QStringLiteral("Psalm 23")});
    tovu::test::ui::send_key(qw(), Qt::Key_Return);
    settle();
    EXPECT_EQ(recorder->take(), (Raises{R("applyTitleEditor", {"0"})}));

    // The program's new text replaces what was typed.
    auto parts = w->title_model().editor_parts_model();
    // The field still holds the typed "Pred" and has the focus; a changed model text has to reach
    // it all the same.
    parts[0].text = QStringLiteral("Predigt");
    w->title_model().set_editor_parts_model(parts);
    settle();
    EXPECT_EQ(edit->property("text").toString(), QStringLiteral("Predigt"));
}

TEST_F(TitleEditorInput, AutoStoresTheListPositionBeyondTheSpinBoxRange) {
    // The index is set far beyond the three titles shown, as only the number matters here: the
    // button stores index plus one, 1199 + 1 = 1200, while the callback still gets the index 1199.
    w->title_model().set_title_editor_index(1199);
    settle();
    recorder->take();
    click(item(QStringLiteral("auto_button")));
    EXPECT_EQ(w->title_model().editor_number_field(), 1200);
    EXPECT_EQ(recorder->take(), (Raises{R("applyTitleEditor", {"1199"})}));
}

TEST_F(TitleEditorInput, AStartChoiceMovesTheCursorAtOnceAndLinksWhenAnotherRowIsPressed) {
    QQuickItem* combo = item(QStringLiteral("start_combo"));
    ASSERT_NE(combo, nullptr);
    // The choice is linked only when the combo box loses the focus, so it needs to have it first.
    combo->forceActiveFocus();
    settle();
    recorder->take();
    // Raises the signal that a choice by the user would raise, without opening the list. Index 2
    // is "0:04" with marker id 6.
    QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, 2));
    settle();
    EXPECT_EQ(w->title_model().editor_start_marker_row(), 2);
    // Only the selection is raised at this point. titleEditorStartMarker must not be in the record
    // yet, since the link waits for the focus to leave.
    EXPECT_EQ(recorder->take(), (Raises{R("selectMarker", {"6"})}));
    // The press on another row takes the focus first: the choice links to
    // the title that was open, then the other title opens.
    click_at(in_row(1, "row_touch"), 60, 10);
    EXPECT_EQ(recorder->take(), (Raises{R("titleEditorStartMarker", {"0", "2"}), R("openTitleEditor", {"1"})}));
}

TEST_F(TitleEditorInput, ThePopupShowsItsSectionsInOrderAndRaisesTheirChoices) {
    click(part_edit(1));  // the spell-checked part gains the focus
    QQuickItem* popup = item(QStringLiteral("suggestion_popup"));
    EXPECT_FALSE(popup->isVisible());
    auto parts = w->title_model().editor_parts_model();
    parts[1].errors = {QStringLiteral("Predigtt")};
    w->title_model().set_editor_parts_model(parts);
    settle();
    ASSERT_TRUE(popup->isVisible());
    // Collects the names of the visible sections in tree order, which the test takes as their
    // order in the popup. It does not descend into a section, whether shown or hidden, so nothing
    // inside one is listed.
    auto visible_sections = [&] {
        QStringList names;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
            for (QQuickItem* c : it->childItems()) {
                if (c->objectName().endsWith(QStringLiteral("Section")) ||
                    c->objectName().endsWith(QStringLiteral("Section2"))) {
                    if (c->isVisible()) names.push_back(c->objectName());
                } else {
                    walk(c);
                }
            }
        };
        walk(popup);
        return names;
    };
    // Only the misspelled word is known so far and no suggestions are loaded, so its section
    // stands alone.
    EXPECT_EQ(visible_sections(), QStringList{"ErrorSuggestionSection2"});
    const QRectF field = scene_rect(part_edit(1));
    // 2 px below the part row, left-aligned with the field.
    EXPECT_EQ(scene_rect(popup).y(), field.y() + scene_rect(part_edit(1)->parentItem()).height() + 2);
    EXPECT_EQ(scene_rect(popup).x(), field.x());
    EXPECT_GE(scene_rect(popup).width(), field.width());

    // A click on the misspelled word asks for its suggestions.
    QQuickItem* word = find_item(popup, QStringLiteral("SuggestionRow"));
    ASSERT_NE(word, nullptr);
    click(word);
    EXPECT_EQ(recorder->take(), (Raises{R("requestSpellingSuggestions", {"1", "Predigtt"})}));

    // Loaded suggestions, Bible and list completions: Bible, word, list.
    w->suggestion_model().set_spelling_field_index(1);
    w->suggestion_model().set_spelling_word(QStringLiteral("Predigtt"));
    w->suggestion_model().set_spelling_suggestions_model({QStringLiteral("Predigt")});
    w->suggestion_model().set_part_suggestions_index(1);
    w->suggestion_model().set_part_suggestions_model({QStringLiteral("Psalm 23")});
    w->suggestion_model().set_suggestion_field_index(1);
    w->suggestion_model().set_list_suggestions_model({QStringLiteral("Schulz")});
    settle();
    EXPECT_EQ(visible_sections(),
              (QStringList{"BibleSuggestionSection", "WordSuggestionSection", "ListSuggestionSection"}));
    // Entries have the same name in every section, so the section is found first and the entry
    // within it. The clicks go list, Bible, word, unlike the order on screen, so the record shows
    // that each click reached its own section.
    click(find_item(find_item(popup, QStringLiteral("ListSuggestionSection")), QStringLiteral("SuggestionRow")));
    click(find_item(find_item(popup, QStringLiteral("BibleSuggestionSection")), QStringLiteral("SuggestionRow")));
    click(find_item(find_item(popup, QStringLiteral("WordSuggestionSection")), QStringLiteral("SuggestionRow")));
    // The argument order differs: the spelling callback names the wrong word first, then the part
    // and the replacement, while the other two start with the part.
    EXPECT_EQ(recorder->take(),
              (Raises{R("takeListEntry", {"1", "Schulz"}), R("takeBibleCompletion", {"1", "Psalm 23"}),
                      R("applySpellingSuggestion", {"Predigtt", "1", "Predigt"})}));
    // The field kept the focus through the clicks.
    EXPECT_TRUE(part_edit(1)->hasActiveFocus());
}

}  // namespace
}  // namespace tovu::rec::window::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
