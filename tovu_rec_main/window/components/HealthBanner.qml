// Red box with the recording health line, wrapped at word boundaries; grows
// with the text. Its owner shows it while the line is not empty.
import QtQuick
import QtQuick.Layouts

Rectangle {
    id: root

    property string text: ""

    color: "#5c1a1a"
    radius: 4
    border.width: 1
    border.color: "#c62828"
    implicitHeight: label.implicitHeight + 12
    Layout.fillWidth: true
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight

    Text {
        id: label
        objectName: "health_text"
        x: 10
        width: root.width - 20
        y: (root.height - height) / 2
        text: root.text
        textFormat: Text.PlainText
        color: "#ffcdd2"
        font.weight: Font.DemiBold
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
    }
}
