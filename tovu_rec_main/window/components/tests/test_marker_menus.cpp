// Marker context menu and marker list row, driven by real clicks and keys:
// every menu entry raises exactly one signal with its code and closes the
// menu; every row action carries the marker id, never the row.
#include "component_scene.hpp"
#include "markers/marker_view_model.hpp"

#include <QSignalSpy>

#include <functional>
#include <memory>

namespace tovu::rec::components::test {
namespace {

// The id 4711 and the sample 96000.5 are there to be recognised again in the signal arguments. The
// half sample makes a position cut to a whole number on its way to addTypedMarker fail the
// comparison.
const char* const menu_qml = R"(
Item {
    width: 600; height: 500
    MarkerMenuPopup { objectName: 'menu'; markerFound: true; markerId: 4711; samplePosition: 96000.5 }
})";

// Members are initialised in declaration order, so scene has to stay ahead of menu, which is
// looked up in it. The menu is held as a plain QObject because the tests only need its properties,
// signals and openAt; its visible parts are fetched as items through entry().
class MarkerMenuTest : public ::testing::Test {
protected:
    Scene scene{QString::fromUtf8(menu_qml), QSize(600, 500)};
    QObject* menu = scene.root()->findChild<QObject*>("menu");

    // openAt is looked up by name and parameter types at run time. After a rename this still
    // compiles, and the menu simply stays closed, which the tests notice through opened().
    void open_at(double x, double y) {
        QMetaObject::invokeMethod(menu, "openAt", Q_ARG(double, x), Q_ARG(double, y));
        scene.settle();
    }
    bool opened() const { return menu->property("opened").toBool(); }
    QQuickItem* entry(const char* name) const { return scene.find(QString::fromUtf8(name)); }
};

TEST_F(MarkerMenuTest, EachTypeEntryRaisesOneChangeWithItsCodeAndCloses) {
    ASSERT_NE(menu, nullptr);
    struct Case {
        const char* entry;
        const char* text;
        int type;
    };
    // Expected codes do not follow from the position: the first five entries count from 1 to 5,
    // while the last one, undetermined, is 0.
    const Case cases[] = {
        {"entry_start", "→ Anfang", 1},
        {"entry_end", "→ Ende", 2},
        {"entry_pause_start", "→ Pause-Anfang", 3},
        {"entry_pause_end", "→ Pause-Ende", 4},
        {"entry_custom", "→ Benutzerdef.", 5},
        {"entry_undetermined", "→ Unbestimmt", 0},
    };
    // All three spies live through the whole test. Only changed is cleared per round; deleted and
    // added keep counting, so one stray signal in any of the six rounds fails the zero checks
    // after the loop.
    QSignalSpy changed(menu, SIGNAL(changeMarkerType(int, int)));
    QSignalSpy deleted(menu, SIGNAL(deleteMarker(int)));
    QSignalSpy added(menu, SIGNAL(addTypedMarker(double, int)));
    for (const Case& c : cases) {
        // The click of the previous round closed the menu, so each round opens it again.
        open_at(40, 30);
        ASSERT_TRUE(opened());
        QQuickItem* item = entry(c.entry);
        ASSERT_NE(item, nullptr) << c.entry;
        EXPECT_EQ(item->property("text").toString(), QString::fromUtf8(c.text));
        // The panel is 190 px wide and its entries start 4 px inside it; the same inset on the
        // right leaves 190 − 4 − 4 = 182.
        EXPECT_DOUBLE_EQ(item->width(), 182.0);
        EXPECT_GE(item->height(), 32.0);
        // Clearing after the opening limits the count below to what the click itself raises.
        changed.clear();
        scene.click(scene.centre_of(item));
        scene.settle();
        ASSERT_EQ(changed.count(), 1) << c.entry;
        EXPECT_EQ(changed.at(0).at(0).toInt(), 4711);
        EXPECT_EQ(changed.at(0).at(1).toInt(), c.type);
        EXPECT_FALSE(opened()) << c.entry;
    }
    EXPECT_EQ(deleted.count(), 0);
    EXPECT_EQ(added.count(), 0);

    // Deleting comes after the zero check on deleted, as it raises that very signal.
    open_at(40, 30);
    scene.click(scene.centre_of(entry("entry_delete")));
    scene.settle();
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).toInt(), 4711);
    EXPECT_FALSE(opened());
}

TEST_F(MarkerMenuTest, NewMarkerEntriesPassTheSampleAndNoUndeterminedType) {
    // markerFound decides which group of entries is shown. The entries for an existing marker stay
    // in the item tree, so entry("entry_start") still finds its item and the check has to ask for
    // visibility.
    menu->setProperty("markerFound", false);
    QSignalSpy added(menu, SIGNAL(addTypedMarker(double, int)));
    QSignalSpy changed(menu, SIGNAL(changeMarkerType(int, int)));
    const char* const entries[] = {"new_start", "new_end", "new_pause_start", "new_pause_end", "new_custom"};
    const char* const texts[] = {"Anfang", "Ende", "Pause-Anfang", "Pause-Ende", "Benutzerdefiniert"};
    for (int i = 0; i < 5; ++i) {
        open_at(100, 50);
        EXPECT_FALSE(entry("entry_start")->isVisible());
        QQuickItem* item = entry(entries[i]);
        ASSERT_TRUE(item && item->isVisible());
        EXPECT_EQ(item->property("text").toString(), QString::fromUtf8(texts[i]));
        added.clear();
        scene.click(scene.centre_of(item));
        scene.settle();
        ASSERT_EQ(added.count(), 1) << entries[i];
        EXPECT_DOUBLE_EQ(added.at(0).at(0).toDouble(), 96000.5);
        // The entries stand in the order of the type codes, so index 0 (new_start) gives 1 and
        // index 4 (new_custom) gives 5. Code 0 has no entry in this group.
        EXPECT_EQ(added.at(0).at(1).toInt(), i + 1);
        EXPECT_FALSE(opened());
    }
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(MarkerMenuTest, OpensAt190PxAndClosesOnAPressOutsideWithoutRaising) {
    open_at(120, 80);
    QQuickItem* panel = entry("marker_menu_panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_DOUBLE_EQ(panel->width(), 190.0);
    const QPointF top_left = panel->mapToScene(QPointF(0, 0));
    EXPECT_DOUBLE_EQ(top_left.x(), 120.0);
    EXPECT_DOUBLE_EQ(top_left.y(), 80.0);
    // Entries begin 4 px right of the panel's edge: 120 + 4 = 124.
    EXPECT_DOUBLE_EQ(entry("entry_start")->mapToScene(QPointF(0, 0)).x(), 124.0);
    EXPECT_DOUBLE_EQ(entry("separator")->height(), 1.0);

    QSignalSpy changed(menu, SIGNAL(changeMarkerType(int, int)));
    QSignalSpy deleted(menu, SIGNAL(deleteMarker(int)));
    // A press on the panel outside an entry keeps it open.
    scene.click(panel->mapToScene(QPointF(95, 2)));
    EXPECT_TRUE(opened());
    // The panel covers x from 120 to 310, so x = 500 is outside it whatever its height.
    scene.click(QPointF(500, 450));
    scene.settle();
    EXPECT_FALSE(opened());
    // A second opening while one is open leaves one menu at the new place.
    open_at(10, 10);
    open_at(300, 200);
    EXPECT_TRUE(opened());
    // panel was fetched at the first opening and is still the item on screen after closing and
    // opening again: the menu moves one panel instead of building a new one each time.
    EXPECT_DOUBLE_EQ(panel->mapToScene(QPointF(0, 0)).x(), 300.0);
    EXPECT_EQ(changed.count() + deleted.count(), 0);
}

// Row index and marker id differ in both rows (0 and 17, 1 and 9), so a signal that sent the row
// instead of the id would be noticed. The selected id -1 matches neither row, so both start
// without highlight.
const char* const row_qml = R"(
Column {
    width: 700
    MarkerEditor { objectName: 'row0'; width: 700; rowIndex: 0; markerId: 17; markerType: 2;
                   timeText: '00:03.250'; labelText: 'Chor'; selectedMarkerId: -1 }
    MarkerEditor { objectName: 'row1'; width: 700; rowIndex: 1; markerId: 9; markerType: 6;
                   timeText: '00:07.000'; labelText: ''; selectedMarkerId: -1 }
})";

// Both rows contain cells with the same object names. in_row1 searches below row1 only, as a
// search from the scene root could return the cell of row0.
class MarkerEditorTest : public ::testing::Test {
protected:
    Scene scene{QString::fromUtf8(row_qml), QSize(720, 200)};
    QQuickItem* row1 = scene.find("row1");
    QQuickItem* in_row1(const char* name) const { return row1->findChild<QQuickItem*>(name); }
};

TEST_F(MarkerEditorTest, RowActionsCarryTheMarkerIdNeverTheRow) {
    ASSERT_NE(row1, nullptr);
    QSignalSpy selected(row1, SIGNAL(selected(int)));
    QSignalSpy select_marker(row1, SIGNAL(selectMarker(int)));
    QSignalSpy changed(row1, SIGNAL(changeMarkerType(int, int)));
    QSignalSpy labelled(row1, SIGNAL(setMarkerLabel(int, QString)));
    QSignalSpy deleted(row1, SIGNAL(deleteMarker(int)));

    // A click on the row (the index cell) selects; no other signal.
    scene.click(scene.centre_of(in_row1("index_text")));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 9);
    // A double click on the time selects (first click) and asks to jump once.
    scene.double_click(scene.centre_of(in_row1("time_text")));
    ASSERT_EQ(select_marker.count(), 1);
    EXPECT_EQ(select_marker.at(0).at(0).toInt(), 9);
    // One signal comes from the single click above and at least one more from the double click;
    // whether its second press selects again is left open.
    EXPECT_GE(selected.count(), 2);
    EXPECT_EQ(selected.last().at(0).toInt(), 9);

    // Picking "Blockgrenze" in the type box with the keyboard.
    QQuickItem* box = in_row1("type_box");
    // The focus is given directly, without a click. One Down key then moves from index 6 to 7 and
    // raises the change without a confirming Enter; the index in the box equals the type code.
    box->forceActiveFocus();
    EXPECT_EQ(box->property("currentIndex").toInt(), 6);
    scene.key(Qt::Key_Down);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 9);
    EXPECT_EQ(changed.at(0).at(1).toInt(), 7);

    // Enter in the (empty) label field sends the id and the empty text; typing alone sends nothing.
    scene.click(scene.centre_of(in_row1("label_field")));
    scene.key(Qt::Key_Return);
    ASSERT_EQ(labelled.count(), 1);
    EXPECT_EQ(labelled.at(0).at(0).toInt(), 9);
    EXPECT_EQ(labelled.at(0).at(1).toString(), QString());
    // No click is needed here because Return left the focus in the field. Return and Enter are
    // different key codes (main block and keypad), so the two submissions cover both.
    scene.type(QStringLiteral("Lied 3"));
    EXPECT_EQ(labelled.count(), 1);
    scene.key(Qt::Key_Enter);
    ASSERT_EQ(labelled.count(), 2);
    EXPECT_EQ(labelled.at(1).at(1).toString(), "Lied 3");

    scene.click(scene.centre_of(in_row1("delete_button")));
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).toInt(), 9);
    // Still the one jump from the double click: changing the type, labelling and deleting asked
    // for none.
    EXPECT_EQ(select_marker.count(), 1);
}

TEST_F(MarkerEditorTest, HighlightsTheSelectedIdAndLaysOutTheCells) {
    QQuickItem* row0 = scene.find("row0");
    EXPECT_DOUBLE_EQ(row0->height(), 36.0);
    // Only the alpha is compared, because an unselected row is fully transparent and its other
    // channels do not show.
    EXPECT_EQ(row0->property("color").value<QColor>().alpha(), 0);
    // Both rows are told the same selected id, and each compares it with its own: 17 highlights
    // row0, while row1 (id 9) stays transparent.
    row0->setProperty("selectedMarkerId", 17);
    row1->setProperty("selectedMarkerId", 17);
    scene.settle();
    EXPECT_EQ(row0->property("color").value<QColor>(), QColor("#2a4a6a"));
    EXPECT_EQ(row1->property("color").value<QColor>().alpha(), 0);

    // Each x is the previous x plus width plus 8: 4 + 24 + 8 = 36, then 60, 198 and 326. The label
    // takes what is left, 334 px, and ends at 660, 8 px before the delete button at 668.
    struct Cell {
        const char* name;
        double x;
        double width;
    };
    // padding 4, spacing 8: 24, 16, 130, 120, label, 28.
    const Cell cells[] = {{"index_text", 4, 24},
                          {"type_icon", 36, 16},
                          {"type_box", 60, 130},
                          {"time_cell", 198, 120},
                          {"label_field", 326, 700 - 4 - 28 - 8 - 326},
                          {"delete_button", 700 - 4 - 28, 28}};
    for (const Cell& c : cells) {
        QQuickItem* item = row0->findChild<QQuickItem*>(c.name);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_DOUBLE_EQ(item->mapToItem(row0, QPointF(0, 0)).x(), c.x) << c.name;
        EXPECT_DOUBLE_EQ(item->width(), c.width) << c.name;
        EXPECT_DOUBLE_EQ(item->mapToItem(row0, QPointF(0, 0)).y(), 2.0) << c.name;
    }
    // The index cell shows rowIndex counted from 0, not the marker id 17.
    EXPECT_EQ(row0->findChild<QQuickItem*>("index_text")->property("text").toString(), "0");
    EXPECT_EQ(row0->findChild<QQuickItem*>("time_text")->property("text").toString(), "00:03.250");
    EXPECT_EQ(row0->findChild<QQuickItem*>("type_box")->property("currentIndex").toInt(), 2);
}

TEST_F(MarkerEditorTest, TintsOnlyTheOneColourIcons) {
    // Type 2 (End) keeps its colours; type 6 (Silence) is drawn in the foreground colour.
    const QString end = scene.find("row0")->findChild<QQuickItem*>("type_icon")->property("source").toString();
    const QString silence = in_row1("type_icon")->property("source").toString();
    EXPECT_EQ(end, "image://tovuicons/end");
    EXPECT_TRUE(silence.startsWith("image://tovuicons/silence/")) << silence.toStdString();
    // The colour is written as alpha, red, green, blue: black at alpha e6. The icon address
    // carries the same eight digits without the hash, so a new foreground leads to a new image.
    row1->setProperty("foreground", QColor("#e6000000"));
    EXPECT_EQ(in_row1("type_icon")->property("source").toString(), "image://tovuicons/silence/e6000000");
    const QImage frame = scene.grab();
    const QPointF icon = scene.centre_of(in_row1("type_icon"));
    const QColor drawn = pixel(frame, int(icon.x()), int(icon.y()));
    // The limit is 192 for the sum of the three channels. Black at alpha 230 of 255 lets at most
    // 25 per channel through, 75 in all, even over white.
    EXPECT_LT(drawn.red() + drawn.green() + drawn.blue(), 3 * 0x40) << drawn.name().toStdString();
}

// The marker page's rows while the markers change under a label being typed:
// one show adds a marker above the row and changes another one below it; Enter
// gives the typed label to the row's own marker.
TEST(MarkerPageRows, ATypedLabelStaysWithItsMarkerWhileRowsChange) {
    Scene scene{QString()};
    scene.window().resize(720, 320);
    // Declared before page and so destroyed after it, since the page works on this model through a
    // pointer. The unique_ptr owns the page; setParentItem only places it in the window.
    MarkerModel markers;
    const QList<int> ids{1, 2, 3, 4, 5};
    const QStringList none(5, QString());
    const QStringList times{"00:01", "00:02", "00:03", "00:04", "00:05"};
    markers.rows_model()->replace(5, ids, {1, 2, 1, 2, 0}, none, times, none);
    QQmlComponent component(&scene.engine());
    component.setData("import TovuRecMain.Markers\nMarkerPage { width: 700; height: 300 }",
                      QUrl(QStringLiteral("qrc:/test/Page.qml")));
    std::unique_ptr<QObject> page(
        component.createWithInitialProperties({{QStringLiteral("markers"), QVariant::fromValue(&markers)}}));
    ASSERT_NE(page, nullptr) << component.errorString().toStdString();
    qobject_cast<QQuickItem*>(page.get())->setParentItem(scene.window().contentItem());
    scene.settle();

    QQuickItem* row = nullptr;
    // Walks the visual tree, because rows made by a view need not be QObject children of the page.
    // All rows share one object name, so the marker id picks the right one. A std::function lets
    // the lambda call itself.
    std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == "MarkerEditor" && child->property("markerId").toInt() == 2) row = child;
            look(child);
        }
    };
    look(qobject_cast<QQuickItem*>(page.get()));
    ASSERT_NE(row, nullptr);
    QQuickItem* field = find_item(row, QStringLiteral("label_field"));
    ASSERT_NE(field, nullptr);
    QSignalSpy labelled(row, SIGNAL(setMarkerLabel(int, QString)));
    scene.click(scene.centre_of(field));
    scene.type(QStringLiteral("Lied 3"));

    // Three rows from index 1 (ids 2, 3, 4) give way to four (6, 2, 3, 4), so the ids become 1, 6,
    // 2, 3, 4, 5. Marker 2 moves from index 1 to 2, and marker 4 below it gets a label. The
    // pointers row and field stay in use, so the row's item has to survive this.
    ASSERT_TRUE(markers.rows_model()->splice(1, 3, {6, 2, 3, 4}, {6, 2, 1, 2}, {"", "", "", "Predigt"},
                                             {"00:01.5", "00:02", "00:03", "00:04"}, {"", "", "", ""}));
    scene.settle();
    EXPECT_EQ(row->property("markerId").toInt(), 2);
    // A row that had kept its index instead of its marker would now show 00:01.5.
    EXPECT_EQ(row->property("timeText").toString(), "00:02");
    // The model still holds an empty label for marker 2, so the update must not write it over the
    // text being typed.
    EXPECT_EQ(field->property("text").toString(), "Lied 3");
    // Sent without another click: the field must have kept the focus through the change of rows.
    scene.key(Qt::Key_Return);
    ASSERT_EQ(labelled.count(), 1);
    EXPECT_EQ(labelled.at(0).at(0).toInt(), 2);
    EXPECT_EQ(labelled.at(0).at(1).toString(), "Lied 3");
}

}  // namespace
}  // namespace tovu::rec::components::test

int main(int argc, char** argv) {
    return tovu::rec::components::test::run_component_tests(argc, argv);
}
