pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Markers
import TovuRecMain.LiveView
import Tovu.Ui

// Wave view A, the live view: time-ruler strip and one lane per channel, two
// at most, of fixed height together. A click on a lane adds a
// marker at the click's fraction of the lane width. Compact, where the window
// is short of room, its lanes give up 40 px together and show the same
// pictures lower.
ColumnLayout {
    id: area
    objectName: "wave_area"
    required property ViewModel view
    required property WaveAModel waveA
    required property MarkerModel markers
    property bool compact: false
    spacing: 0

    readonly property int lanesShown: area.view.secondLaneShown ? 2 : 1
    readonly property real fullLaneHeight: area.view.laneHeightA
    readonly property real compactLaneHeight: Math.max(8, area.fullLaneHeight - 40 / area.lanesShown)
    readonly property real laneHeight: area.compact ? area.compactLaneHeight : area.fullLaneHeight
    // The view's height in either form, for its owner's room sums.
    readonly property real fullHeight: 24 + area.lanesShown * area.fullLaneHeight
    readonly property real compactHeight: 24 + area.lanesShown * area.compactLaneHeight

    FrameBox {
        objectName: "wave_a_overview"
        color: Theme.stripBackground
        Layout.fillWidth: true
        Layout.minimumHeight: 24
        Layout.maximumHeight: 24
        Layout.preferredHeight: 24
        PictureItem {
            objectName: "wave_a_ruler"
            anchors.fill: parent
            image: area.waveA.waveAExtra
            Accessible.role: Accessible.Graphic
        }
    }

    component Lane: FrameBox {
        id: lane
        required property CountedListModel tiles
        color: Theme.laneBackground
        Layout.fillWidth: true
        Layout.minimumHeight: area.laneHeight
        Layout.maximumHeight: area.laneHeight
        Layout.preferredHeight: area.laneHeight

        WaveLane {
            anchors.fill: parent
            clipInset: 1
            tiles: lane.tiles
            bands: area.waveA.bands
            marks: area.waveA.marks
        }
        Rectangle {
            objectName: "position_line"
            x: area.waveA.waveAContentWidth
            width: 1
            height: lane.height
            color: Theme.positionLineA
        }
        MouseArea {
            objectName: "lane_touch"
            anchors.fill: parent
            onClicked: (mouse) => area.markers.clickWaveA(mouse.x, width)
        }
    }

    Lane {
        objectName: "wave_a_lane0"
        tiles: area.waveA.lane0Tiles
    }
    Lane {
        objectName: "wave_a_lane1"
        tiles: area.waveA.lane1Tiles
        // Hidden, the lane takes no room (one channel: the one lane has the
        // height of both), draws nothing and takes no input.
        visible: area.view.secondLaneShown
    }
}
