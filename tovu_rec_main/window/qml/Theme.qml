pragma Singleton
import QtQuick

// Colours, sizes and icons shared by the window's regions.
QtObject {
    // Text colour of the colour scheme (plain labels of the window).
    readonly property SystemPalette palette: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property color text: palette.windowText

    readonly property color stripBackground: "#222222"
    readonly property color laneBackground: "#1a1a1a"
    readonly property color labelStripBackground: "#161616"
    readonly property color frameBorder: "#555555"
    readonly property color positionLineA: "#ff5252"
    readonly property color cursorLine: "#ffeb3b"
    readonly property color playheadLine: "#4caf50"
    readonly property color listBackground: "#1a1a1a"
    readonly property color headerBar: "#333333"
    readonly property color separator: "#444444"
    readonly property color caption: "#cccccc"
    readonly property color secondary: "#888888"
    readonly property color failure: "#e57373"
    readonly property color success: "#81c784"
    readonly property color busy: "#ff9800"
    readonly property color idle: "#888888"
    readonly property color splitter: "#333333"
    readonly property color volumeText: "#bbbbbb"
    readonly property color playbackRunning: "#4caf50"
    readonly property color playbackStopped: "#9e9e9e"
    readonly property color listSelected: "#2d3d5a"
    readonly property color listHovered: "#242424"
    readonly property color listName: "#dddddd"

    readonly property int smallFontSize: 12
    readonly property int listStatusFontSize: 11
    readonly property int dialogTitleFontSize: 15

    // URL of one of the window's 16 × 16 icons.
    function icon(name: string): url {
        return Qt.resolvedUrl("icons/" + name + ".svg")
    }
}
