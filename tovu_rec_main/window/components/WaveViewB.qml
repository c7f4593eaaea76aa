// The overview: a 16 px time ruler over one lane per channel (at most two),
// each with its tiles, silence bands, marker lines and the box that marks the
// detailed view's span. A click asks to move the detailed view there, the
// wheel asks to scroll (always consumed).
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import TovuRecMain
import Tovu.Ui

Item {
    id: root

    property int channel_count: 1
    property var ruler_image
    property real viewport_x: 0
    property real viewport_width: 0
    // The window's list models of view B: tiles per lane, marker lines, bands.
    property QtObject lane0_tiles
    property QtObject lane1_tiles
    property QtObject marks
    property QtObject bands

    signal overviewClicked(real ratio)
    signal overviewScroll(real delta)

    // Compact: the lanes share a third of the height, where the window is short of
    // room for the detailed view (its owner decides).
    property bool compact: false

    // The height the lanes share.
    readonly property int wave_b_height: root.compact ? 20 : 60
    readonly property real lane_height: root.wave_b_height / Math.max(root.channel_count, 1) - 1
    // The view's height in either form, for its owner's room sums.
    readonly property real full_height: 16 + 2 * (60 / Math.max(root.channel_count, 1) - 1)
    readonly property real compact_height: 16 + Math.min(Math.max(root.channel_count, 1), 2)
                                                 * (20 / Math.max(root.channel_count, 1) - 1)

    implicitWidth: ruler.natural_width
    implicitHeight: root.compact ? root.compact_height : root.full_height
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
        height: root.lane_height
        color: "#111111"

        WaveLane {
            anchors.fill: parent
            clip_inset: 1
            tiles: lane.tiles
            bands: root.bands
            band_opacity: 0.12
            marks: root.marks
            mark_width: 1
        }
        Item {
            x: 1
            y: 1
            width: Math.max(lane.width - 2, 0)
            height: Math.max(lane.height - 2, 0)
            clip: true

            Rectangle {
                objectName: "viewport_box"
                x: root.viewport_x - 1
                y: -1
                width: root.viewport_width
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
            property real press_x: 0
            onPressed: mouse => press_x = mouse.x
            onClicked: root.overviewClicked(press_x / root.width)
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
            image: root.ruler_image
        }
    }
    Lane {
        objectName: "lane0"
        y: 16
        tiles: root.lane0_tiles
    }
    Lane {
        objectName: "lane1"
        y: 16 + root.lane_height
        visible: root.channel_count >= 2
        tiles: root.lane1_tiles
    }
}
