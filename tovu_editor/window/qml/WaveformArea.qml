pragma ComponentBehavior: Bound
import QtQuick
import Tovu.Editor

// The lanes of the active document (one per channel, at most two) with the
// selection, the marker lines, the cursor and the play position over both,
// and one pointer area over all of it. It takes the editor's keys (they go
// on to the key scope around it), is the last Tab stop of the window and
// shows a frame while it has the keys (none while it took them by a click,
// which keeps the frame off the pictures under the pointer).
Item {
    id: area
    required property EditorWindowObject ed
    property real laneHeight: height
    property bool twoLanes: false

    objectName: "WaveformArea"

    activeFocusOnTab: true
    // Whether the keys came by a click.
    property bool pointerFocus: false
    onActiveFocusChanged: if (!activeFocus) pointerFocus = false

    // The area takes the keyboard focus, away from a field or a choice list.
    function takeKeys() {
        area.forceActiveFocus(Qt.OtherFocusReason);
    }

    PicturePanel {
        objectName: "FirstChannelLane"
        x: 0
        y: 0
        width: area.width
        height: area.laneHeight
        image: area.ed.wave.firstChannelImage
    }

    Loader {
        objectName: "SecondChannelSlot"
        active: area.twoLanes
        x: 0
        y: area.laneHeight + 4
        width: area.width
        height: area.laneHeight
        Component.onCompleted: setSource("SecondChannelLane.qml", { ed: area.ed })
    }

    ShadeBox {
        objectName: "SelectionBox"
        visible: area.ed.wave.selectionX >= 0 && area.ed.wave.selectionWidth > 0
        x: area.ed.wave.selectionX
        width: area.ed.wave.selectionWidth
        height: area.height
        color: Qt.rgba(0x21 / 255, 0x96 / 255, 0xf3 / 255, 0.22)
        borderColor: Qt.rgba(0x21 / 255, 0x96 / 255, 0xf3 / 255, 0.6)
    }

    PositionLines {
        objectName: "MarkerLines"
        width: area.width
        height: area.height
        model: area.ed.wave.markerPositionsModel
        color: "#ff9800"
    }

    Rectangle {
        objectName: "CursorLine"
        visible: area.ed.wave.cursorX >= 0
        x: area.ed.wave.cursorX
        width: 2
        height: area.height
        color: "#ffeb3b"
    }

    Rectangle {
        objectName: "PlayheadLine"
        visible: area.ed.document.isPlaying && area.ed.wave.playheadX >= 0
        x: area.ed.wave.playheadX
        width: 2
        height: area.height
        color: "#4caf50"
    }

    MouseArea {
        id: touch
        objectName: "WaveformTouchArea"
        property real pressX: 0

        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
        onPressed: (mouse) => {
            if (mouse.button === Qt.LeftButton) {
                pressX = mouse.x;
                area.ed.wave.waveformPressed();
            } else if (mouse.button === Qt.RightButton)
                area.ed.wave.markerRightClicked(mouse.x);
            else if (mouse.button === Qt.MiddleButton)
                area.ed.wave.selectBetweenMarkers(mouse.x);
        }
        onPositionChanged: (mouse) => {
            if (mouse.buttons & Qt.LeftButton)
                area.ed.wave.waveformDragged(pressX, mouse.x);
        }
        onReleased: (mouse) => {
            if (mouse.button === Qt.LeftButton)
                area.ed.wave.waveformReleased();
        }
        onClicked: (mouse) => {
            if (mouse.button !== Qt.LeftButton)
                return;
            area.takeKeys();
            area.pointerFocus = true;
            area.ed.wave.waveformClicked(pressX);
        }
        onDoubleClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton)
                area.ed.wave.playStopClicked2();
        }
        onWheel: (wheel) => {
            const delta = Math.abs(wheel.angleDelta.y) < 1e-6 ? wheel.angleDelta.x : wheel.angleDelta.y;
            area.ed.wave.waveformWheel(delta, (wheel.modifiers & Qt.ControlModifier) !== 0);
            if (pressedButtons & Qt.LeftButton)
                area.ed.wave.waveformDragged(pressX, wheel.x);
            wheel.accepted = true;
        }
    }

    Rectangle {
        objectName: "WaveformFocusFrame"
        anchors.fill: parent
        visible: area.activeFocus && !area.pointerFocus
        color: "transparent"
        border.width: 2
        border.color: "#5fa8e8"
    }
}
