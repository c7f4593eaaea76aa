import QtQuick
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Markers
import TovuRecMain.Titles
import TovuRecMain.Playback
import TovuRecMain.LiveView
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
                image: viewC.waveC.waveCExtra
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
                clipInset: 1
                bandsOverMarks: true
                flagsShown: true
                tiles: viewC.waveC.lane0Tiles
                marks: viewC.waveC.markers
                bands: viewC.waveC.bands
            }
            Rectangle {
                objectName: "cursor_line"
                visible: viewC.waveC.cursorLineShown
                x: viewC.waveC.cursorLineX
                width: 2
                height: lane0.height
                color: Theme.cursorLine
            }
            Rectangle {
                objectName: "playback_line"
                visible: viewC.waveC.playheadLineShown
                x: viewC.waveC.playheadLineX
                width: 2
                height: lane0.height
                color: Theme.playheadLine
            }
        }
        WaveLaneC1 {
            objectName: "wave_lane_c1"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: viewC.view.secondLaneShown
            tiles: viewC.waveC.lane1Tiles
            markers: viewC.waveC.markers
            bands: viewC.waveC.bands
            viewStart: viewC.view.viewStart
            viewSpan: viewC.view.totalSamples
            cursorPosition: viewC.view.cursorPosition
            playbackPosition: viewC.playback.playbackPosition
            playbackRunning: viewC.playback.playbackRunning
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
                rangeStart: viewC.waveC.waveCRangeStart
                rangeEnd: viewC.waveC.waveCRangeEnd
            }
        }
    }

    Binding {
        target: viewC.waveC
        property: "laneWidth"
        value: lane0.width
    }
    // Only a changed lane height reaches the program, once per event-loop pass.
    Binding {
        target: viewC.waveC
        property: "waveCLaneHeight"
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
            if (mouse.button === Qt.LeftButton) viewC.waveC.doubleClick()
        }
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton) viewC.waveC.rightPress(mouse.x, mouse.y)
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
        viewStart: viewC.view.viewStart
        viewSpan: viewC.view.totalSamples
        onMenuRequested: (markerId, x, y, samplePosition) => {
            viewC.markers.contextMarkerFound = true
            viewC.markers.contextMarkerId = markerId
            viewC.markers.openContextAt(x, y, samplePosition)
        }
        onDragStarted: (markerId) => viewC.markers.markerDragBegin(markerId)
        onDragMoved: (markerId, position) => viewC.markers.placeMarkerAt(markerId, position)
        onDragFinished: (markerId) => viewC.markers.markerDragEnd(markerId)
    }

    MarkerMenuSlot {
        markers: viewC.markers
    }
}
