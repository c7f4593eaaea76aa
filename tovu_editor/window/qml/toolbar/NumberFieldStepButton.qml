// One small step button of a number field: a glyph on a 12 × 11 px shade.
// A click raises `clicked`; a wheel turn raises `scrolled` (true upwards).
import QtQuick

Item {
    id: button

    property string text
    property bool enabled: true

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
        onWheel: wheel => {
            if (wheel.angleDelta.y === 0) {
                wheel.accepted = false;
                return;
            }
            button.scrolled(wheel.angleDelta.y > 0);
        }
    }
}
