pragma ComponentBehavior: Bound
import QtQuick
import Tovu.Editor
import Tovu.Ui

// The whole file with the visible range, the cursor and the play position;
// a press or a drag on it scrolls the view.
Rectangle {
    id: strip
    required property EditorWindowObject ed

    objectName: "OverviewStrip"
    color: "#1a1a1a"
    border.width: 1
    border.color: "#555555"
    radius: 4
    clip: true

    PictureItem {
        objectName: "OverviewPicture"
        // Rendered at the item's size; while a resize waits for the new
        // picture the old one keeps its pixel size (a plain copy to draw).
        stretch: false
        width: strip.width
        height: strip.height
        image: strip.ed.wave.overviewImage
        Accessible.role: Accessible.Graphic
    }

    PositionLines {
        objectName: "OverviewMarkerTicks"
        width: strip.width
        height: strip.height
        model: strip.ed.wave.overviewMarkerPositionsModel
        color: "#ff9800"
    }

    Rectangle {
        objectName: "OverviewViewBox"
        x: strip.ed.wave.overviewViewX
        y: 0
        width: Math.max(strip.ed.wave.overviewViewWidth, 2)
        height: strip.height
        color: Qt.rgba(1, 1, 1, 0.12)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.5)
    }

    Rectangle {
        objectName: "OverviewCursor"
        visible: strip.ed.wave.overviewCursorX >= 0
        x: strip.ed.wave.overviewCursorX
        width: 1
        height: strip.height
        color: "#ffeb3b"
    }

    Rectangle {
        objectName: "OverviewPlayhead"
        visible: strip.ed.document.isPlaying && strip.ed.wave.overviewPlayheadX >= 0
        x: strip.ed.wave.overviewPlayheadX
        width: 1
        height: strip.height
        color: "#4caf50"
    }

    // Press and every move while held: the x as a share of the strip's
    // width, unclamped (the program clamps).
    MouseArea {
        objectName: "OverviewTouchArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: (mouse) => strip.ed.wave.scrollbarMoved(mouse.x / strip.width)
        onPositionChanged: (mouse) => {
            if (pressed)
                strip.ed.wave.scrollbarMoved(mouse.x / strip.width);
        }
    }
}
