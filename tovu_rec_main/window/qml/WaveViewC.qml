import QtQuick
import QtQuick.Layouts
import TovuRecMain
import Tovu.Ui

// Wave view C, the detailed view: ruler strip, lane box (with the cursor and
// playback lines), the second lane while the recording has two channels, and
// the title-label strip. A touch area over all of it sets the cursor, moves an
// armed marker, plays, stops, scrolls, zooms and opens the marker menu.
Item {
    id: viewC
    objectName: "marker_wave_view"
    required property ViewModel view
    required property WaveCModel waveC
    required property PlaybackModel playback
    required property MarkerModel markers
    required property TitleModel titles

    implicitHeight: stack.implicitHeight
    implicitWidth: stack.implicitWidth

    ColumnLayout {
        id: stack
        anchors.fill: parent
        spacing: 0

        FrameBox {
            objectName: "wave_c_overview"
            color: Theme.stripBackground
            Layout.fillWidth: true
            Layout.minimumHeight: 24
            Layout.maximumHeight: 24
            Layout.preferredHeight: 24
            PictureItem {
                objectName: "wave_c_strip_image"
                anchors.fill: parent
                image: viewC.waveC.wave_c_extra
                Accessible.role: Accessible.Graphic
            }
            RulerMarkers {
                anchors.fill: parent
                markers: viewC.waveC.markers
            }
        }
        FrameBox {
            id: lane0
            objectName: "wave_c_lane0"
            color: Theme.laneBackground
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0

            WaveLane {
                anchors.fill: parent
                clip_inset: 1
                bands_over_marks: true
                flags_shown: true
                tiles: viewC.waveC.lane0_tiles
                marks: viewC.waveC.markers
                bands: viewC.waveC.bands
            }
            Rectangle {
                objectName: "cursor_line"
                visible: viewC.waveC.cursor_line_shown
                x: viewC.waveC.cursor_line_x
                width: 2
                height: lane0.height
                color: Theme.cursorLine
            }
            Rectangle {
                objectName: "playback_line"
                visible: viewC.waveC.playhead_line_shown
                x: viewC.waveC.playhead_line_x
                width: 2
                height: lane0.height
                color: Theme.playheadLine
            }
        }
        WaveLaneC1 {
            objectName: "wave_lane_c1"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: viewC.view.second_lane_shown
            tiles: viewC.waveC.lane1_tiles
            markers: viewC.waveC.markers
            bands: viewC.waveC.bands
            view_start: viewC.view.view_start
            view_span: viewC.view.total_samples
            cursor_position: viewC.view.cursor_position
            playback_position: viewC.playback.playback_position
            playback_running: viewC.playback.playback_running
        }
        FrameBox {
            objectName: "wave_c_label_strip"
            color: Theme.labelStripBackground
            Layout.fillWidth: true
            Layout.minimumHeight: 22
            Layout.maximumHeight: 22
            Layout.preferredHeight: 22
            TitleStrip {
                anchors.fill: parent
                titles: viewC.titles.rows
                range_start: viewC.waveC.wave_c_range_start
                range_end: viewC.waveC.wave_c_range_end
            }
        }
    }

    Binding {
        target: viewC.waveC
        property: "lane_width"
        value: lane0.width
    }
    // Only a changed lane height reaches the program, once per event-loop pass.
    Binding {
        target: viewC.waveC
        property: "wave_c_lane_height"
        value: lane0.height
        when: lane0.height > 0
        delayed: true
    }

    MouseArea {
        objectName: "wave_c_touch"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton) viewC.waveC.click(mouse.x)
        }
        onDoubleClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton) viewC.waveC.double_click()
        }
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton) viewC.waveC.right_press(mouse.x, mouse.y)
        }
        onWheel: (wheel) => {
            viewC.waveC.wheel(wheel.angleDelta.y, (wheel.modifiers & Qt.ControlModifier) !== 0)
            wheel.accepted = true
        }
    }

    // While a marker move is armed the cursor follows the pointer.
    HoverHandler {
        onPointChanged: viewC.waveC.hover(point.position.x)
    }

    MarkerHitAreas {
        objectName: "marker_hit_areas"
        anchors.fill: parent
        markers: viewC.waveC.markers
        view_start: viewC.view.view_start
        view_span: viewC.view.total_samples
        onMenuRequested: (marker_id, x, y, sample_position) => {
            viewC.markers.context_marker_found = true
            viewC.markers.context_marker_id = marker_id
            viewC.markers.open_context_at(x, y, sample_position)
        }
        onDragStarted: (marker_id) => viewC.markers.markerDragBegin(marker_id)
        onDragMoved: (marker_id, position) => viewC.markers.placeMarkerAt(marker_id, position)
        onDragFinished: (marker_id) => viewC.markers.markerDragEnd(marker_id)
    }

    MarkerMenuSlot {
        markers: viewC.markers
    }
}
