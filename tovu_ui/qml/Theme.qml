pragma Singleton
import QtQuick
import Tovu.Ui

// Colours and type sizes of the programs' windows, in one place, for both
// colour schemes.
QtObject {
    // The application palette (made to match the scheme by ColorScheme).
    readonly property SystemPalette palette: SystemPalette {
        colorGroup: SystemPalette.Active
    }
    // The desktop's colour scheme (see ColorScheme).
    readonly property bool dark: ColorScheme.dark
    // Text colour of the colour scheme (plain labels).
    readonly property color text: dark ? "#ffffff" : "#e6000000"
    // A fixed colour of a text on the window's own background where it stays
    // readable, its counterpart where the scheme is the other one.
    function onWindow(fixed: color, counterpart: color, fixed_is_for_dark: bool): color {
        return dark === fixed_is_for_dark ? fixed : counterpart
    }

    // ---- the capture window -------------------------------------------------
    readonly property color background: dark ? "#1c1c1c" : "#fafafa"
    // Text on `background`.
    readonly property color backgroundText: dark ? "#ffffff" : "#e6000000"
    // The hints, notes and the free space line: quieter than body text, yet
    // at least 4.5:1 against `background` in both schemes.
    readonly property color hint: dark ? "#a0a0a0" : "#5f5f5f"
    readonly property color faint: dark ? "#959595" : "#666666"
    readonly property color note: dark ? "#9a9a9a" : "#616161"
    readonly property color line: "#cccccc"
    readonly property color ok: "#4caf50"
    readonly property color accent: "#2196f3"
    readonly property color alarm: "#f44336"
    readonly property color alarmText: "#ffffff"
    readonly property color noticeFill: "#5c1a1a"
    readonly property color noticeBorder: "#c62828"
    readonly property color noticeText: "#ffcdd2"
    // The level meter's track: a shade apart from `background` in either scheme.
    readonly property color track: dark ? "#4a4a4a" : "#e0e0e0"
    readonly property color freeSpace: dark ? "#a8a8a8" : "#666666"
    // Level bar colour by band (quiet, loud, too loud).
    readonly property list<color> levelColors: ["#4caf50", "#ff9800", "#f44336"]

    readonly property int titleSize: 20
    readonly property int headingSize: 13
    readonly property int durationSize: 16
    readonly property int bodySize: 12
    readonly property int smallSize: 11
    readonly property int tinySize: 10
    readonly property int badgeSize: 10
    readonly property int bold: Font.Bold
    readonly property int demiBold: Font.DemiBold

    readonly property int spacing: 8
    readonly property int margin: 12
    readonly property int controlHeight: 32

    // ---- the main window's regions ------------------------------------------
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
    // On the fixed dark header bars.
    readonly property color caption: "#cccccc"
    // Texts on the window's background: the fixed colour where it reads, its
    // counterpart in the other scheme.
    readonly property color windowCaption: dark ? "#cccccc" : "#444444"
    readonly property color secondary: dark ? "#888888" : "#5f5f5f"
    readonly property color failure: dark ? "#e57373" : "#c62828"
    readonly property color success: dark ? "#81c784" : "#1b5e20"
    readonly property color busy: dark ? "#ff9800" : "#8a4b00"
    readonly property color idle: dark ? "#888888" : "#5f5f5f"
    readonly property color sectionHeading: dark ? "#7fb3ff" : "#1a5fb4"
    readonly property color meterLabel: dark ? "#aaaaaa" : "#555555"
    readonly property color meterReadout: dark ? "#ff9800" : "#8a4b00"
    // The meter scale's small digits: antialiased, their strokes come out
    // lighter than the colour, so it stands well above 4.5:1.
    readonly property color meterTickText: dark ? "#d0d0d0" : "#404040"
    readonly property color rowNumber: dark ? "#888888" : "#5f5f5f"
    readonly property color rowTime: dark ? "#aaaaaa" : "#555555"
    readonly property color placeholder: dark ? "#9a9a9a" : "#6e6e6e"
    readonly property color splitter: "#333333"
    readonly property color volumeText: dark ? "#bbbbbb" : "#555555"
    readonly property color playbackRunning: "#4caf50"
    readonly property color playbackStopped: "#9e9e9e"
    readonly property color listSelected: "#2d3d5a"
    readonly property color listHovered: "#242424"
    readonly property color listName: "#dddddd"

    // The box of a check box (CheckIndicator): its frame stands out from
    // the window (at least 3:1) in both schemes.
    readonly property color checkFrame: dark ? "#9a9a9a" : "#6e6e6e"
    readonly property color checkFill: palette.base
    readonly property color checkFillDown: dark ? "#3a3a3a" : "#d8d8d8"
    readonly property color checkMark: dark ? "#ffffff" : "#1e1e1e"

    readonly property int smallFontSize: 12
    readonly property int listStatusFontSize: 11
    readonly property int dialogTitleFontSize: 15
}
