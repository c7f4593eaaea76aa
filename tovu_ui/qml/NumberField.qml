// Numeric entry with step buttons, keys and wheel: a text entry in a dark
// frame with a step column ("▲"/"▼", ±step, while step > 0) and, while
// fine_step > 0 and fine_buttons is set, a fine column (±fine_step). Up/Down step by the fine step (or
// the step), PageUp/PageDown and the wheel by the step (the fine column's
// wheel by the fine step); the wheel only while the entry has the focus, else
// it scrolls what lies beneath (ValueWheel). Every change made here is rounded
// to `decimals` and clamped; values the owner writes are shown as they are.
// The entry keeps what the operator types until it loses focus; a step
// rewrites the entry at once.
//
// How numbers are written and read is NumberEntryRules': with the locale's
// separator or with a point (reading a comma too), NaN a number or not, "-0"
// shown or not, and whether the entry takes only starts of numbers while
// typing. The defaults are the point rules; `locale_separator`,
// `nan_is_number`, `negative_zero` and `checks_typing` change them.
//
// `changed` is raised once per pass of the event loop after `value` changed
// from either side (creation raises none). `enabled` is the field's own flag:
// off fades the field and ignores all input, while children an owner adds (a
// tooltip) keep working.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tovu.Ui

FocusScope {
    id: root

    property real value: 0
    property real minimum: -1000000
    property real maximum: 1000000
    property real step: 1
    property real fine_step: 0
    property int decimals: 1
    property real input_width: 40
    property bool enabled: true
    property bool locale_separator: false
    property bool nan_is_number: true
    property bool negative_zero: true
    property bool checks_typing: true
    // Whether the fine step has its own column of buttons; without it the
    // fine step is reached by Up/Down alone.
    property bool fine_buttons: true
    // Drawn for a light window (a white box with dark digits, as text fields
    // are there); else for a dark one.
    property bool light: false
    // Whether Tab reaches the entry (while the field is enabled).
    property bool tab_stop: false
    // The field's number text (NumberEntryRules), for its owner too.
    readonly property NumberEntryRules rules: text_rules

    signal changed()

    readonly property bool has_fine_column: root.fine_step > 0 && root.fine_buttons
    readonly property real arrow_step: root.fine_step > 0 ? root.fine_step : root.step
    readonly property real field_width: root.input_width + 24 + (root.has_fine_column ? 15 : 0)

    // The value last seen by the change watcher.
    property real seen_value: 0
    property bool watching: false

    implicitWidth: root.field_width
    implicitHeight: 30
    Layout.minimumWidth: root.field_width
    Layout.maximumWidth: root.field_width
    Layout.minimumHeight: 30
    Layout.maximumHeight: 30

    function show_value() {
        entry.writing = true;
        entry.text = text_rules.format(root.value);
        entry.writing = false;
        text_rules.previous = entry.text;
    }

    function step_by(delta: real) {
        if (!root.enabled)
            return;
        root.value = text_rules.stepped(root.value, delta, root.decimals, root.minimum, root.maximum);
        root.show_value();
    }

    function check_value() {
        if (text_rules.same(root.value, root.seen_value))
            return;
        root.seen_value = root.value;
        if (!entry.activeFocus)
            root.show_value();
        root.changed();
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

    onValueChanged: {
        if (root.watching)
            watcher.restart();
    }

    NumberEntryRules {
        id: text_rules
        locale_separator: root.locale_separator
        nan_is_number: root.nan_is_number
        negative_zero: root.negative_zero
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
            color: root.light ? "#ffffff" : "#2b2b2b"
            radius: 4
            border.width: 1
            border.color: entry.activeFocus ? (root.light ? "#1a5fb4" : "#2d5a8a") : (root.light ? "#8c8c8c" : "#444444")

            ValueWheel {
                objectName: "wheel_area"
                anchors.fill: parent
                takes_turns: root.enabled && entry.activeFocus
                onTurned: up => root.step_by(up ? root.step : -root.step)
            }

            TextInput {
                id: entry
                objectName: "entry"
                // True while the field itself writes the text (no edit rule then).
                property bool writing: false
                x: 6
                y: 3
                width: root.input_width
                height: 24
                clip: true
                enabled: root.enabled
                activeFocusOnTab: root.tab_stop && root.enabled
                font.pixelSize: 12
                color: root.light ? "#1a1a1a" : "#dddddd"
                horizontalAlignment: TextInput.AlignRight
                verticalAlignment: TextInput.AlignVCenter
                selectByMouse: true
                selectionColor: palette.highlight
                selectedTextColor: palette.highlightedText
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                cursorDelegate: Rectangle {
                    width: 1
                    color: entry.color
                    visible: entry.cursorVisible
                }
                validator: root.checks_typing ? text_rules : null
                Accessible.role: Accessible.EditableText

                Keys.priority: Keys.BeforeItem
                Keys.onPressed: event => {
                    event.accepted = root.handle_key(event);
                }
                // Every change the operator makes (typing, or a set-value
                // request of an assistive tool) is read as a number.
                onTextChanged: {
                    text_rules.previous = entry.text;
                    if (entry.writing)
                        return;
                    const parsed = text_rules.parse(entry.text);
                    if (parsed !== undefined)
                        root.value = text_rules.normalise(parsed, root.decimals, root.minimum, root.maximum);
                }
                onActiveFocusChanged: {
                    if (!entry.activeFocus)
                        root.show_value();
                }
            }

            Column {
                objectName: "step_column"
                x: 6 + root.input_width + 3
                y: 3
                width: 12
                height: 24
                spacing: 2
                visible: root.step > 0

                NumberFieldStepButton {
                    objectName: "step_up"
                    takes_turns: entry.activeFocus
                    glyph: "▲"
                    light: root.light
                    enabled: root.enabled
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
                    light: root.light
                    enabled: root.enabled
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
                x: 6 + root.input_width + 3 + 12 + 3
                y: 3
                width: 12
                height: 24
                spacing: 2
                visible: root.has_fine_column

                NumberFieldStepButton {
                    objectName: "fine_up"
                    takes_turns: entry.activeFocus
                    glyph: "▲"
                    light: root.light
                    enabled: root.enabled
                    width: 12
                    height: 11
                    onClicked: {
                        entry.forceActiveFocus();
                        root.step_by(root.fine_step);
                    }
                    onScrolled: up => root.step_by(up ? root.fine_step : -root.fine_step)
                }
                NumberFieldStepButton {
                    objectName: "fine_down"
                    takes_turns: entry.activeFocus
                    glyph: "▼"
                    light: root.light
                    enabled: root.enabled
                    width: 12
                    height: 11
                    onClicked: {
                        entry.forceActiveFocus();
                        root.step_by(-root.fine_step);
                    }
                    onScrolled: up => root.step_by(up ? root.fine_step : -root.fine_step)
                }
            }
        }
    }
}
