// Red box with a warning line, wrapped at word boundaries. Its height is
// fixed at `lines` lines of text whatever the text says, so that a warning
// that changes its wording never moves what lies below it; a longer text
// ends in "…" and shows whole in the tooltip. Its owner shows it while the
// text is not empty.
import QtQuick
import QtQuick.Layouts
import TovuRecMain

Rectangle {
    id: root

    property string text: ""
    property int lines: 3

    color: "#5c1a1a"
    radius: 4
    border.width: 1
    border.color: "#c62828"
    implicitHeight: Math.ceil(metrics.lineSpacing) * lines + 12
    Layout.fillWidth: true
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight

    FontMetrics {
        id: metrics
        font: label.font
    }

    Text {
        id: label
        objectName: "health_text"
        x: 10
        y: 6
        width: root.width - 20
        height: root.height - 12
        text: root.text
        textFormat: Text.PlainText
        color: "#ffcdd2"
        font.weight: Font.DemiBold
        wrapMode: Text.WordWrap
        maximumLineCount: root.lines
        elide: Text.ElideRight
        clip: true
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter

        HoverTip {
            objectName: "status_tip"
            text: label.truncated ? label.text : ""
            enabled: label.truncated
        }
    }
}
