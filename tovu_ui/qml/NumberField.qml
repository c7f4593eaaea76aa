// Numeric entry with step buttons, keys and wheel. Text and number rules are
// NumberText's: every stored value is rounded to `decimals` and clamped; the
// entry keeps what the operator types until it loses focus; a step rewrites
// the entry at once. The wheel steps only while the entry has the focus;
// otherwise it scrolls what lies beneath (ValueWheel). `value_changed` is
// raised once per update cycle after `value` changed from either side
// (creation raises none).
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tovu.Ui

Item {
    id: root

    property real value: 0
    property real minimum: -1000000
    property real maximum: 1000000
    property real step: 1
    property real small_step: 0
    property int decimals: 1
    property real field_width: 40
    signal value_changed()

    readonly property real fine_step: small_step > 0 ? small_step : step
    readonly property real frame_width: field_width + 24 + (small_step > 0 ? 15 : 0)

    // The value last seen by the change watcher.
    property real seen_value: 0
    property bool watching: false
    // True while the field itself writes the entry text (no edit rule then).
    property bool writing_text: false

    implicitWidth: frame_width
    implicitHeight: 30
    Layout.minimumWidth: frame_width
    Layout.maximumWidth: frame_width
    Layout.minimumHeight: 30
    Layout.maximumHeight: 30

    function show_value() {
        root.writing_text = true;
        entry.text = NumberText.format(root.value);
        root.writing_text = false;
    }

    function step_by(delta: real) {
        root.value = NumberText.stepped(root.value, delta, root.decimals, root.minimum, root.maximum);
        root.show_value();
    }

    function check_value() {
        if (NumberText.same_value(root.value, root.seen_value))
            return;
        root.seen_value = root.value;
        if (!entry.activeFocus)
            root.show_value();
        root.value_changed();
    }

    onValueChanged: {
        if (root.watching)
            watcher.restart();
    }

    // Runs the value watcher once per pass of the event loop.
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

    Rectangle {
        id: frame
        objectName: "frame"
        width: root.frame_width
        height: 30
        color: "#2b2b2b"
        radius: 4
        border.width: 1
        border.color: entry.activeFocus ? "#2d5a8a" : "#444444"

        ValueWheel {
            objectName: "wheel_area"
            anchors.fill: parent
            takes_turns: entry.activeFocus
            onTurned: up => root.step_by(up ? root.step : -root.step)
        }

        TextInput {
            id: entry
            objectName: "entry"
            x: 6
            y: 3
            width: root.field_width
            height: 24
            clip: true
            font.pixelSize: 12
            color: "#dddddd"
            horizontalAlignment: TextInput.AlignRight
            verticalAlignment: TextInput.AlignVCenter
            selectByMouse: true
            selectionColor: palette.highlight
            selectedTextColor: palette.highlightedText
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            Accessible.role: Accessible.EditableText

            Keys.priority: Keys.BeforeItem
            Keys.onPressed: event => {
                switch (event.key) {
                case Qt.Key_Up:
                    root.step_by(root.fine_step);
                    break;
                case Qt.Key_Down:
                    root.step_by(-root.fine_step);
                    break;
                case Qt.Key_PageUp:
                    root.step_by(root.step);
                    break;
                case Qt.Key_PageDown:
                    root.step_by(-root.step);
                    break;
                default:
                    return;
                }
                event.accepted = true;
            }
            // Every change the operator makes (typing, or a set-value request
            // of an assistive tool) is read as a number.
            onTextChanged: {
                if (root.writing_text)
                    return;
                const parsed = NumberText.parse(entry.text);
                if (parsed !== undefined)
                    root.value = NumberText.normalise(parsed, root.decimals, root.minimum, root.maximum);
            }
            onActiveFocusChanged: {
                if (!entry.activeFocus)
                    root.show_value();
            }
        }

        Column {
            objectName: "main_column"
            x: 6 + root.field_width + 3
            y: 3
            width: 12
            height: 24
            spacing: 2
            visible: root.step > 0

            NumberFieldStepButton {
                objectName: "step_up"
                takes_turns: entry.activeFocus
                glyph: "▲"
                width: 12
                height: 11
                onClicked: {
                    entry.forceActiveFocus();
                    root.step_by(root.step);
                }
                onScrolled: up => root.step_by(up ? root.step : -root.step)
            }
            NumberFieldStepButton {
                objectName: "step_down"
                takes_turns: entry.activeFocus
                glyph: "▼"
                width: 12
                height: 11
                onClicked: {
                    entry.forceActiveFocus();
                    root.step_by(-root.step);
                }
                onScrolled: up => root.step_by(up ? root.step : -root.step)
            }
        }

        Column {
            objectName: "fine_column"
            x: 6 + root.field_width + 3 + 12 + 3
            y: 3
            width: 12
            height: 24
            spacing: 2
            visible: root.small_step > 0

            NumberFieldStepButton {
                objectName: "fine_up"
                takes_turns: entry.activeFocus
                glyph: "▲"
                width: 12
                height: 11
                onClicked: {
                    entry.forceActiveFocus();
                    root.step_by(root.small_step);
                }
                onScrolled: up => root.step_by(up ? root.small_step : -root.small_step)
            }
            NumberFieldStepButton {
                objectName: "fine_down"
                takes_turns: entry.activeFocus
                glyph: "▼"
                width: 12
                height: 11
                onClicked: {
                    entry.forceActiveFocus();
                    root.step_by(-root.small_step);
                }
                onScrolled: up => root.step_by(up ? root.small_step : -root.small_step)
            }
        }
    }
}
