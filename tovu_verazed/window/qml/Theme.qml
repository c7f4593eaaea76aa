// Colours and type sizes of the capture window, in one place.
pragma Singleton
import QtQuick

QtObject {
    readonly property SystemPalette palette: SystemPalette {
        colorGroup: SystemPalette.Active
    }
    readonly property bool dark: palette.window.hslLightness < 0.5

    readonly property color background: dark ? "#1c1c1c" : "#fafafa"
    readonly property color text: dark ? "#ffffff" : "#e6000000"
    readonly property color hint: "#888888"
    readonly property color faint: "#777777"
    readonly property color note: "#808080"
    readonly property color line: "#cccccc"
    readonly property color ok: "#4caf50"
    readonly property color accent: "#2196f3"
    readonly property color alarm: "#f44336"
    readonly property color alarm_text: "#ffffff"
    readonly property color notice_fill: "#5c1a1a"
    readonly property color notice_border: "#c62828"
    readonly property color notice_text: "#ffcdd2"
    readonly property color track: "#e0e0e0"
    readonly property color free_space: "#666666"
    // Level bar colour by band (quiet, loud, too loud).
    readonly property list<color> level_colors: ["#4caf50", "#ff9800", "#f44336"]

    readonly property int title_size: 20
    readonly property int heading_size: 13
    readonly property int duration_size: 16
    readonly property int body_size: 12
    readonly property int small_size: 11
    readonly property int tiny_size: 10
    readonly property int badge_size: 10
    readonly property int bold: Font.Bold
    readonly property int demi_bold: Font.DemiBold

    readonly property int spacing: 8
    readonly property int margin: 12
    readonly property int control_height: 32
}
