pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import TovuRecMain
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

    readonly property int lanes_shown: area.view.second_lane_shown ? 2 : 1
    readonly property real full_lane_height: area.view.lane_height_a
    readonly property real compact_lane_height: Math.max(8, area.full_lane_height - 40 / area.lanes_shown)
    readonly property real lane_height: area.compact ? area.compact_lane_height : area.full_lane_height
    // The view's height in either form, for its owner's room sums.
    readonly property real full_height: 24 + area.lanes_shown * area.full_lane_height
    readonly property real compact_height: 24 + area.lanes_shown * area.compact_lane_height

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
            image: area.waveA.wave_a_extra
            Accessible.role: Accessible.Graphic
        }
    }

    component Lane: FrameBox {
        id: lane
        required property CountedListModel tiles
        color: Theme.laneBackground
        Layout.fillWidth: true
        Layout.minimumHeight: area.lane_height
        Layout.maximumHeight: area.lane_height
        Layout.preferredHeight: area.lane_height

        WaveLane {
            anchors.fill: parent
            clip_inset: 1
            tiles: lane.tiles
            bands: area.waveA.bands
            marks: area.waveA.marks
        }
        Rectangle {
            objectName: "position_line"
            x: area.waveA.wave_a_content_width
            width: 1
            height: lane.height
            color: Theme.positionLineA
        }
        MouseArea {
            objectName: "lane_touch"
            anchors.fill: parent
            onClicked: (mouse) => area.markers.click_wave_a(mouse.x, width)
        }
    }

    Lane {
        objectName: "wave_a_lane0"
        tiles: area.waveA.lane0_tiles
    }
    Lane {
        objectName: "wave_a_lane1"
        tiles: area.waveA.lane1_tiles
        // Hidden, the lane takes no room (one channel: the one lane has the
        // height of both), draws nothing and takes no input.
        visible: area.view.second_lane_shown
    }
}
