// The tooltip box: the text as written (never markup) with 9 px padding at
// the sides and 6 px above and below, in the colours of the desktop's scheme.
import QtQuick

Rectangle {
    id: box

    property string text
    property bool darkScheme: true
    // The widest the box may be (the window's width); longer texts wrap.
    property real maximumWidth: 1e9

    readonly property real naturalWidth: label.implicitWidth + 18

    width: Math.max(0, Math.min(naturalWidth, maximumWidth))
    height: Math.max(0, label.height + 12)
    radius: 4
    border.width: 1
    color: box.darkScheme ? "#2c2c2c" : "#f0f0f0"
    border.color: box.darkScheme ? Qt.rgba(1, 1, 1, 20 / 255) : Qt.rgba(0, 0, 0, 115 / 255)

    Text {
        id: label
        objectName: "tooltip_text"
        x: 9
        y: 6
        width: box.width - 18
        text: box.text
        textFormat: Text.PlainText
        wrapMode: box.naturalWidth > box.maximumWidth ? Text.Wrap : Text.NoWrap
        color: box.darkScheme ? "#ffffff" : Qt.rgba(0, 0, 0, 230 / 255)
    }
}
