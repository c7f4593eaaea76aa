pragma ComponentBehavior: Bound
// The editor's number entry: a text entry in a dark frame with a step column
// ("▲"/"▼", ±step) and, while fine_step > 0, a fine column (±fine_step).
// Up/Down step by the fine step (or the step), PageUp/PageDown and the wheel
// by the step (the fine column's wheel by the fine step); the wheel only
// while the entry has the focus, else it scrolls what lies beneath (the
// kit's ValueWheel). Every change made here is rounded to `decimals` and
// bounded; values the owner writes are shown as they are. Typed "." and "," both
// read as the decimal point; shown is always ".". `changed` follows every
// change of `value`, once per pass of the event loop.
import QtQuick
import Tovu.Editor
import Tovu.Ui as Kit

FocusScope {
    id: root

    property real value: 0
    property real minimum: -1000000
    property real maximum: 1000000
    property real step: 1
    property real fine_step: 0
    property int decimals: 1
    property real input_width: 40
    // The field's own flag: off fades it and ignores all input.
    property bool enabled: true
    property string tooltip
    property int tooltip_delay: 500

    signal changed()

    readonly property bool has_fine_column: root.fine_step > 0
    readonly property real arrow_step: root.has_fine_column ? root.fine_step : root.step
    readonly property real field_width: root.input_width + 24 + (root.has_fine_column ? 15 : 0)

    property real seen_value: 0
    property bool watching: false

    implicitWidth: root.field_width
    implicitHeight: 30
    width: root.field_width
    height: 30

    function show_value() {
        entry.writing = true;
        entry.text = FieldNumbers.format(root.value);
        entry.writing = false;
        validator.previous = entry.text;
    }

    function step_by(delta: real) {
        if (!root.enabled)
            return;
        root.value = FieldNumbers.stepped(root.value, delta, root.decimals, root.minimum, root.maximum);
        root.show_value();
    }

    function check_value() {
        if (FieldNumbers.same(root.value, root.seen_value))
            return;
        root.seen_value = root.value;
        if (!entry.activeFocus)
            root.show_value();
        root.changed();
    }

    onValueChanged: {
        if (root.watching)
            watcher.restart();
    }

    // Runs the value watch once per pass of the event loop.
    Timer {
        id: watcher
        interval: 0
        onTriggered: root.check_value()
    }

    Component.onCompleted: {
        root.show_value();
        root.seen_value = root.value;
        root.watching = true;
    }

    function handle_key(event: KeyEvent): bool {
        if (!root.enabled)
            return false;
        switch (event.key) {
        case Qt.Key_Up:
            root.step_by(root.arrow_step);
            return true;
        case Qt.Key_Down:
            root.step_by(-root.arrow_step);
            return true;
        case Qt.Key_PageUp:
            root.step_by(root.step);
            return true;
        case Qt.Key_PageDown:
            root.step_by(-root.step);
            return true;
        }
        return false;
    }

    Keys.onPressed: event => {
        event.accepted = root.handle_key(event);
    }

    Item {
        id: fade
        anchors.fill: parent
        opacity: root.enabled ? 1.0 : 0.4

        Rectangle {
            id: frame
            objectName: "frame"
            width: root.field_width
            height: 30
            color: "#2b2b2b"
            radius: 4
            border.width: 1
            border.color: entry.activeFocus ? "#2d5a8a" : "#444444"

            Kit.ValueWheel {
                objectName: "wheel_area"
                anchors.fill: parent
                takes_turns: root.enabled && entry.activeFocus
                onTurned: up => root.step_by(up ? root.step : -root.step)
            }

            TextInput {
                id: entry
                objectName: "entry"
                property bool writing: false
                x: 6
                y: 3
                width: root.input_width
                height: 24
                clip: true
                enabled: root.enabled
                font.pixelSize: 12
                color: "#dddddd"
                horizontalAlignment: TextInput.AlignRight
                verticalAlignment: TextInput.AlignVCenter
                selectByMouse: true
                selectionColor: palette.highlight
                selectedTextColor: palette.highlightedText
                cursorDelegate: Rectangle {
                    width: 1
                    color: "#dddddd"
                    visible: entry.cursorVisible
                }
                validator: FieldNumberValidator {
                    id: validator
                }
                Accessible.role: Accessible.EditableText

                Keys.priority: Keys.BeforeItem
                Keys.onPressed: event => {
                    event.accepted = root.handle_key(event);
                }
                onTextChanged: {
                    validator.previous = entry.text;
                    if (entry.writing)
                        return;
                    const read = FieldNumbers.read(entry.text);
                    if (read !== undefined)
                        root.value = FieldNumbers.bound(read, root.decimals, root.minimum, root.maximum);
                }
                onActiveFocusChanged: {
                    if (!entry.activeFocus)
                        root.show_value();
                }
            }

            Column {
                objectName: "step_column"
                x: root.input_width + 9
                y: 3
                width: 12
                spacing: 2

                NumberFieldStepButton {
                    objectName: "step_up"
                    takes_turns: entry.activeFocus
                    text: "▲"
                    enabled: root.enabled
                    onClicked: {
                        entry.forceActiveFocus();
                        root.step_by(root.step);
                    }
                    onScrolled: up => root.step_by(up ? root.step : -root.step)
                }
                NumberFieldStepButton {
                    objectName: "step_down"
                    takes_turns: entry.activeFocus
                    text: "▼"
                    enabled: root.enabled
                    onClicked: {
                        entry.forceActiveFocus();
                        root.step_by(-root.step);
                    }
                    onScrolled: up => root.step_by(up ? root.step : -root.step)
                }
            }

            Column {
                    objectName: "fine_column"
                    x: root.input_width + 24
                    y: 3
                    width: 12
                    spacing: 2
                    visible: root.has_fine_column

                    NumberFieldStepButton {
                        objectName: "fine_up"
                        takes_turns: entry.activeFocus
                        text: "▲"
                        enabled: root.enabled
                        onClicked: {
                            entry.forceActiveFocus();
                            root.step_by(root.fine_step);
                        }
                        onScrolled: up => root.step_by(up ? root.fine_step : -root.fine_step)
                    }
                    NumberFieldStepButton {
                        objectName: "fine_down"
                        takes_turns: entry.activeFocus
                        text: "▼"
                        enabled: root.enabled
                        onClicked: {
                            entry.forceActiveFocus();
                            root.step_by(-root.fine_step);
                        }
                        onScrolled: up => root.step_by(up ? root.fine_step : -root.fine_step)
                    }
            }
        }
    }

    HoverHandler {
        id: hover
    }

    TooltipArea {
        objectName: "tooltip_area"
        anchors.fill: parent
        text: root.tooltip
        delay: root.tooltip_delay
        hovered: hover.hovered && root.tooltip !== ""
        pointer: hover.point.position
    }
}
