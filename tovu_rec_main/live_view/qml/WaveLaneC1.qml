// Lane 1 of the detailed view (second channel): its frame, tiles, marker
// lines, bands and its own cursor and play-position lines.
import QtQuick
import TovuRecMain.Controls

Rectangle {
    id: root

    // The window's list models of view C: lane 1's tiles, the markers and the bands.
    property QtObject tiles
    property QtObject markers
    property QtObject bands
    property real viewStart: 0
    property real viewSpan: 0
    property real cursorPosition: 0
    property real playbackPosition: 0
    property bool playbackRunning: false

    color: "#1a1a1a"
    radius: 4
    border.width: 1
    border.color: "#555555"

    WaveLane {
        objectName: "lane1_content"
        anchors.fill: parent
        clipInset: 1
        bandsOverMarks: true
        tiles: root.tiles
        marks: root.markers
        bands: root.bands
        positionLinesShown: true
        viewStart: root.viewStart
        viewSpan: root.viewSpan
        cursorPosition: root.cursorPosition
        playbackPosition: root.playbackPosition
        playbackRunning: root.playbackRunning
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: 4
        border.width: 1
        border.color: "#555555"
    }
}
