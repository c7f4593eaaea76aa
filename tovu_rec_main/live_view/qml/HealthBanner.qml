// Red box with a warning, wrapped at word boundaries (a long path anywhere).
// It is at least `lines` lines high whatever the text says, so that a short
// warning that changes its wording never moves what lies below it; a longer
// text makes it grow, so that every line of it shows whole. Its owner shows
// it while the text is not empty.
import QtQuick
import QtQuick.Layouts

Rectangle {
    id: root

    property string text: ""
    property int lines: 3

    color: "#5c1a1a"
    radius: 4
    border.width: 1
    border.color: "#c62828"
    implicitHeight: Math.max(Math.ceil(metrics.lineSpacing) * lines, Math.ceil(label.contentHeight)) + 12
    // Its height were it at least one line high: what its text itself needs.
    readonly property real textHeight: Math.max(Math.ceil(metrics.lineSpacing), Math.ceil(label.contentHeight)) + 12
    // Its height for a text of `n` lines.
    function heightOf(n: int): real {
        return Math.ceil(metrics.lineSpacing) * n + 12
    }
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
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
