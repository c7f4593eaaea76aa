// Lane 1 of the detailed view (second channel): its frame, tiles, marker
// lines, bands and its own cursor and play-position lines.
import QtQuick
import TovuRecMain

Rectangle {
    id: root

    // The window's list models of view C: lane 1's tiles, the markers and the bands.
    property QtObject tiles
    property QtObject markers
    property QtObject bands
    property real view_start: 0
    property real view_span: 0
    property real cursor_position: 0
    property real playback_position: 0
    property bool playback_running: false

    color: "#1a1a1a"
    radius: 4
    border.width: 1
    border.color: "#555555"

    WaveLane {
        objectName: "lane1_content"
        anchors.fill: parent
        clip_inset: 1
        bands_over_marks: true
        tiles: root.tiles
        marks: root.markers
        bands: root.bands
        position_lines_shown: true
        view_start: root.view_start
        view_span: root.view_span
        cursor_position: root.cursor_position
        playback_position: root.playback_position
        playback_running: root.playback_running
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: 4
        border.width: 1
        border.color: "#555555"
    }
}
