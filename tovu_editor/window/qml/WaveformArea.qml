pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Tovu.Editor

// The lanes of the active document (one per channel, at most two) with the
// selection, the marker lines, the cursor and the play position over both,
// and one pointer area over all of it.
Item {
    id: area
    required property EditorWindowObject ed
    // The element that takes the keyboard focus on a click.
    required property Item keyScope
    property real laneHeight: height
    property bool twoLanes: false

    objectName: "WaveformArea"

    // The key scope itself takes the keyboard focus, away from a field or
    // a choice list inside it.
    function takeKeys() {
        keyScope.forceActiveFocus();
        const inner = Window.activeFocusItem;
        if (inner && inner !== keyScope)
            inner.focus = false;
        keyScope.forceActiveFocus();
    }

    PicturePanel {
        objectName: "FirstChannelLane"
        x: 0
        y: 0
        width: area.width
        height: area.laneHeight
        image: area.ed.wave.first_channel_image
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
        visible: area.ed.wave.selection_x >= 0 && area.ed.wave.selection_width > 0
        x: area.ed.wave.selection_x
        width: area.ed.wave.selection_width
        height: area.height
        color: Qt.rgba(0x21 / 255, 0x96 / 255, 0xf3 / 255, 0.22)
        border_color: Qt.rgba(0x21 / 255, 0x96 / 255, 0xf3 / 255, 0.6)
    }

    PositionLines {
        objectName: "MarkerLines"
        width: area.width
        height: area.height
        model: area.ed.wave.marker_positions_model
        color: "#ff9800"
    }

    Rectangle {
        objectName: "CursorLine"
        visible: area.ed.wave.cursor_x >= 0
        x: area.ed.wave.cursor_x
        width: 2
        height: area.height
        color: "#ffeb3b"
    }

    Rectangle {
        objectName: "PlayheadLine"
        visible: area.ed.document.is_playing && area.ed.wave.playhead_x >= 0
        x: area.ed.wave.playhead_x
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
                area.ed.wave.waveform_pressed();
            } else if (mouse.button === Qt.RightButton)
                area.ed.wave.marker_right_clicked(mouse.x);
            else if (mouse.button === Qt.MiddleButton)
                area.ed.wave.select_between_markers(mouse.x);
        }
        onPositionChanged: (mouse) => {
            if (mouse.buttons & Qt.LeftButton)
                area.ed.wave.waveform_dragged(pressX, mouse.x);
        }
        onReleased: (mouse) => {
            if (mouse.button === Qt.LeftButton)
                area.ed.wave.waveform_released();
        }
        onClicked: (mouse) => {
            if (mouse.button !== Qt.LeftButton)
                return;
            area.takeKeys();
            area.ed.wave.waveform_clicked(pressX);
        }
        onDoubleClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton)
                area.ed.wave.play_stop_clicked_2();
        }
        onWheel: (wheel) => {
            const delta = Math.abs(wheel.angleDelta.y) < 1e-6 ? wheel.angleDelta.x : wheel.angleDelta.y;
            area.ed.wave.waveform_wheel(delta, (wheel.modifiers & Qt.ControlModifier) !== 0);
            if (pressedButtons & Qt.LeftButton)
                area.ed.wave.waveform_dragged(pressX, wheel.x);
            wheel.accepted = true;
        }
    }
}
