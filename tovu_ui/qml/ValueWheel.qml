import QtQuick

// The wheel over a value control (a number field and its step buttons).
// A turn steps the value only while the control has the keyboard focus;
// without it the turn passes on to what lies beneath, so the page or dialog
// around it scrolls and no value changes on the way.
MouseArea {
    id: area

    // Whether the control has the keyboard focus and takes input.
    property bool takesTurns: false
    // One notch: up (true) or down.
    signal turned(bool up)

    acceptedButtons: Qt.NoButton
    onWheel: wheel => {
        if (!area.takesTurns || wheel.angleDelta.y === 0) {
            wheel.accepted = false;
            return;
        }
        area.turned(wheel.angleDelta.y > 0);
    }
}
