// The overview: a 16 px time ruler over one lane per channel (at most two),
// each with its tiles, silence bands, marker lines and the box that marks the
// detailed view's span. A click asks to move the detailed view there, the
// wheel asks to scroll (always consumed).
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import TovuRecMain.Controls
import Tovu.Ui

Item {
    id: root

    property int channelCount: 1
    property var rulerImage
    property real viewportX: 0
    property real viewportWidth: 0
    // The window's list models of view B: tiles per lane, marker lines, bands.
    property QtObject lane0Tiles
    property QtObject lane1Tiles
    property QtObject marks
    property QtObject bands

    signal overviewClicked(real ratio)
    signal overviewScroll(real delta)

    // Compact: the lanes share a third of the height, where the window is short of
    // room for the detailed view (its owner decides).
    property bool compact: false

    // The height the lanes share.
    readonly property int waveBHeight: root.compact ? 20 : 60
    readonly property real laneHeight: root.waveBHeight / Math.max(root.channelCount, 1) - 1
    // The view's height in either form, for its owner's room sums.
    readonly property real fullHeight: 16 + 2 * (60 / Math.max(root.channelCount, 1) - 1)
    readonly property real compactHeight: 16 + Math.min(Math.max(root.channelCount, 1), 2)
                                                 * (20 / Math.max(root.channelCount, 1) - 1)

    implicitWidth: ruler.naturalWidth
    implicitHeight: root.compact ? root.compactHeight : root.fullHeight
    Layout.fillWidth: true
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight

    component Frame: Rectangle {
        radius: 4
        border.width: 1
        border.color: "#555555"
    }

    component Lane: Frame {
        id: lane
        property QtObject tiles

        width: root.width
        height: root.laneHeight
        color: "#111111"

        WaveLane {
            anchors.fill: parent
            clipInset: 1
            tiles: lane.tiles
            bands: root.bands
            bandOpacity: 0.12
            marks: root.marks
            markWidth: 1
        }
        Item {
            x: 1
            y: 1
            width: Math.max(lane.width - 2, 0)
            height: Math.max(lane.height - 2, 0)
            clip: true

            Rectangle {
                objectName: "viewport_box"
                x: root.viewportX - 1
                y: -1
                width: root.viewportWidth
                height: lane.height
                radius: 2
                color: "#404a9eff"
                border.width: 1
                border.color: "#4a9eff"
            }
        }
        Frame {
            anchors.fill: parent
            color: "transparent"
        }
        MouseArea {
            anchors.fill: parent
            property real pressX: 0
            onPressed: mouse => pressX = mouse.x
            onClicked: root.overviewClicked(pressX / root.width)
            onWheel: wheel => {
                root.overviewScroll(wheel.angleDelta.y);
                wheel.accepted = true;
            }
        }
    }

    Frame {
        objectName: "ruler_frame"
        width: root.width
        height: 16
        color: "#222222"
        clip: true

        PictureItem {
            id: ruler
            anchors.fill: parent
            image: root.rulerImage
        }
    }
    Lane {
        objectName: "lane0"
        y: 16
        tiles: root.lane0Tiles
    }
    Lane {
        objectName: "lane1"
        y: 16 + root.laneHeight
        visible: root.channelCount >= 2
        tiles: root.lane1Tiles
    }
}
