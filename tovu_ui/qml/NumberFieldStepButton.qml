// A 12 px glyph cell of a number field's step column: lights up under the
// pointer, reports clicks and, while the field has the focus, wheel turns
// (ValueWheel); the field decides what they do. Disabled, it shows a dimmed
// glyph and takes no clicks or turns.
import QtQuick
import Tovu.Ui

Item {
    id: root

    property string glyph: ""
    // Drawn for a light window.
    property bool light: false
    // Whether the field has the keyboard focus (the wheel steps only then).
    property bool takesTurns: false
    signal clicked()
    signal scrolled(bool up)

    implicitWidth: glyphText.implicitWidth
    implicitHeight: glyphText.implicitHeight

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: 2
        color: root.light ? (area.containsMouse && root.enabled ? "#dcdcdc" : "#e8e8e8")
                          : (area.containsMouse && root.enabled ? "#3a3a3a" : "#333333")
    }
    Text {
        id: glyphText
        x: (root.width - implicitWidth) / 2
        y: (root.height - implicitHeight) / 2
        text: root.glyph
        font.pixelSize: 8
        color: root.light ? (root.enabled ? "#333333" : "#9a9a9a") : (root.enabled ? "#cccccc" : "#666666")
        Accessible.role: Accessible.StaticText
        Accessible.name: root.glyph
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
    ValueWheel {
        anchors.fill: parent
        takesTurns: root.takesTurns
        onTurned: up => root.scrolled(up)
    }
}
