// One small step button of a number field: a glyph on a 12 × 11 px shade.
// A click raises `clicked`; a wheel turn, while the field has the focus,
// raises `scrolled` (true upwards; the kit's ValueWheel).
import QtQuick
import Tovu.Ui as Kit

Item {
    id: button

    property string text
    property bool enabled: true
    // Whether the field has the keyboard focus (the wheel steps only then).
    property bool takes_turns: false

    signal clicked()
    signal scrolled(bool up)

    width: 12
    height: 11

    Rectangle {
        anchors.fill: parent
        radius: 2
        color: touch.containsMouse && button.enabled ? "#3a3a3a" : "#333333"
    }
    Text {
        x: (12 - width) / 2
        y: (button.height - height) / 2
        text: button.text
        font.pixelSize: 8
        color: button.enabled ? "#cccccc" : "#666666"
        Accessible.role: Accessible.StaticText
        Accessible.name: button.text
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        onClicked: button.clicked()
    }
    Kit.ValueWheel {
        anchors.fill: parent
        takes_turns: button.enabled && button.takes_turns
        onTurned: up => button.scrolled(up)
    }
}
