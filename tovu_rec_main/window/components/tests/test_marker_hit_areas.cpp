// Marker hit areas over a pointer area: right press asks for the menu of the
// marker under it, a left drag moves the marker it started on for its whole
// length (also when the lists are re-sorted during the drag), a click without
// movement does nothing, and everything outside the strips passes through.
#include "component_scene.hpp"

#include <QSignalSpy>

namespace tovu::rec::components::test {
namespace {

// 400 px showing samples 1000 … 5000 (10 samples per px); a pointer area
// under the hit areas counts what reaches it.
const char* const view_qml = R"(
import QtQuick
import TovuRecMain.Controls
Item {
    width: 400; height: 150
    property int below_presses: 0
    property int below_wheels: 0
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: parent.below_presses += 1
        onWheel: wheel => parent.below_wheels += 1
    }
    MarkerHitAreas { objectName: 'hits'; anchors.fill: parent; markers: test_markers; viewStart: 1000; viewSpan: 4000 }
})";

class MarkerHitAreasTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_unique<Scene>(QString(), QSize(400, 150));
        scene->engine().rootContext()->setContextProperty("test_markers", markers.get());
        set_rows(*markers, {{100.0, 11}, {200.0, 22}, {204.0, 33}});
        QQmlComponent component(&scene->engine());
        component.setData(view_qml, QUrl("qrc:/test/Hits.qml"));
        root.reset(qobject_cast<QQuickItem*>(component.create(scene->engine().rootContext())));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        root->setParentItem(scene->window().contentItem());
        scene->settle();
        hits = find_item(root.get(), "hits");
        menu = std::make_unique<QSignalSpy>(hits, SIGNAL(menuRequested(int, double, double, double)));
        started = std::make_unique<QSignalSpy>(hits, SIGNAL(dragStarted(int)));
        moved = std::make_unique<QSignalSpy>(hits, SIGNAL(dragMoved(int, double)));
        finished = std::make_unique<QSignalSpy>(hits, SIGNAL(dragFinished(int)));
    }
    void TearDown() override { root.reset(); }

    int below_presses() const { return root->property("below_presses").toInt(); }

    std::unique_ptr<QStandardItemModel> markers = make_model({"markerX", "markerId"});
    std::unique_ptr<Scene> scene;
    std::unique_ptr<QQuickItem> root;
    QQuickItem* hits = nullptr;
    std::unique_ptr<QSignalSpy> menu, started, moved, finished;
};

TEST_F(MarkerHitAreasTest, RightPressOnAStripAsksForThatMarkersMenu) {
    scene->click(QPointF(103, 70), Qt::RightButton);
    ASSERT_EQ(menu->count(), 1);
    EXPECT_EQ(menu->at(0).at(0).toInt(), 11);
    EXPECT_DOUBLE_EQ(menu->at(0).at(1).toDouble(), 103.0);
    EXPECT_DOUBLE_EQ(menu->at(0).at(2).toDouble(), 70.0);
    EXPECT_DOUBLE_EQ(menu->at(0).at(3).toDouble(), 2030.0);
    // Where strips overlap (200 ± 4 and 204 ± 4) the later marker takes the press.
    scene->click(QPointF(202, 5), Qt::RightButton);
    ASSERT_EQ(menu->count(), 2);
    EXPECT_EQ(menu->at(1).at(0).toInt(), 33);
    EXPECT_EQ(below_presses(), 0);
    // Outside every strip the press reaches the area below.
    scene->click(QPointF(150, 70), Qt::RightButton);
    scene->click(QPointF(95, 70));
    EXPECT_EQ(below_presses(), 2);
    EXPECT_EQ(menu->count(), 2);
}

TEST_F(MarkerHitAreasTest, ClickWithoutMovementDoesNothing) {
    scene->click(QPointF(101, 40));
    EXPECT_EQ(started->count() + moved->count() + finished->count() + menu->count(), 0);
    EXPECT_EQ(below_presses(), 0);
}

TEST_F(MarkerHitAreasTest, DragKeepsTheMarkerAndGrabOffsetTakenAtThePress) {
    scene->press(QPointF(98, 40));  // grabbed 2 px left of marker 11
    EXPECT_TRUE(hits->property("pressed").toBool());
    scene->move(QPointF(150, 40), Qt::LeftButton);
    ASSERT_EQ(started->count(), 1);
    EXPECT_EQ(started->at(0).at(0).toInt(), 11);
    ASSERT_EQ(moved->count(), 1);
    EXPECT_EQ(moved->at(0).at(0).toInt(), 11);
    EXPECT_DOUBLE_EQ(moved->at(0).at(1).toDouble(), 1000 + 152 * 10.0);

    // The program moved the marker and re-sorted: index 0 is now another marker.
    set_rows(*markers, {{200.0, 22}, {204.0, 33}, {152.0, 11}});
    scene->move(QPointF(230, 40), Qt::LeftButton);
    ASSERT_EQ(moved->count(), 2);
    EXPECT_EQ(moved->at(1).at(0).toInt(), 11);
    EXPECT_DOUBLE_EQ(moved->at(1).at(1).toDouble(), 1000 + 232 * 10.0);
    // Past the left edge the sample falls below the view start (the handler clamps).
    scene->move(QPointF(-20, 40), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(moved->at(2).at(1).toDouble(), 1000 - 18 * 10.0);
    EXPECT_EQ(finished->count(), 0);
    scene->release(QPointF(-20, 40));
    ASSERT_EQ(finished->count(), 1);
    EXPECT_EQ(finished->at(0).at(0).toInt(), 11);
    EXPECT_EQ(started->count(), 1);
    EXPECT_FALSE(hits->property("pressed").toBool());
    EXPECT_EQ(below_presses(), 0);
}

TEST_F(MarkerHitAreasTest, WheelAndHoverOutsideStripsPassThrough) {
    EXPECT_TRUE(scene->wheel(QPointF(100, 40), QPoint(0, 120)));
    EXPECT_TRUE(scene->wheel(QPointF(300, 40), QPoint(0, 120)));
    EXPECT_EQ(root->property("below_wheels").toInt(), 2);
    scene->move(QPointF(101, 40));
    EXPECT_EQ(hits->cursor().shape(), Qt::SizeHorCursor);
    scene->move(QPointF(300, 40));
    EXPECT_EQ(hits->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace tovu::rec::components::test

int main(int argc, char** argv) {
    return tovu::rec::components::test::run_component_tests(argc, argv);
}
