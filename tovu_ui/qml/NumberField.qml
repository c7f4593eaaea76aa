// Numeric entry with step buttons, keys and wheel: a text entry in a dark
// frame with a step column ("▲"/"▼", ±step, while step > 0) and, while
// fineStep > 0 and fineButtons is set, a fine column (±fineStep). Up/Down step by the fine step (or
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
// typing. The defaults are the point rules; `localeSeparator`,
// `nanIsNumber`, `negativeZero` and `checksTyping` change them.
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
    property real fineStep: 0
    property int decimals: 1
    property real inputWidth: 40
    property bool enabled: true
    property bool localeSeparator: false
    property bool nanIsNumber: true
    property bool negativeZero: true
    property bool checksTyping: true
    // Whether the fine step has its own column of buttons; without it the
    // fine step is reached by Up/Down alone.
    property bool fineButtons: true
    // Drawn for a light window (a white box with dark digits, as text fields
    // are there); else for a dark one.
    property bool light: false
    // Whether Tab reaches the entry (while the field is enabled).
    property bool tabStop: false
    // The field's number text (NumberEntryRules), for its owner too.
    readonly property NumberEntryRules rules: textRules

    signal changed()

    readonly property bool hasFineColumn: root.fineStep > 0 && root.fineButtons
    readonly property real arrowStep: root.fineStep > 0 ? root.fineStep : root.step
    readonly property real fieldWidth: root.inputWidth + 24 + (root.hasFineColumn ? 15 : 0)

    // The value last seen by the change watcher.
    property real seenValue: 0
    property bool watching: false

    implicitWidth: root.fieldWidth
    implicitHeight: 30
    Layout.minimumWidth: root.fieldWidth
    Layout.maximumWidth: root.fieldWidth
    Layout.minimumHeight: 30
    Layout.maximumHeight: 30

    function showValue() {
        entry.writing = true;
        entry.text = textRules.format(root.value);
        entry.writing = false;
        textRules.previous = entry.text;
    }

    function stepBy(delta: real) {
        if (!root.enabled)
            return;
        root.value = textRules.stepped(root.value, delta, root.decimals, root.minimum, root.maximum);
        root.showValue();
    }

    function checkValue() {
        if (textRules.same(root.value, root.seenValue))
            return;
        root.seenValue = root.value;
        if (!entry.activeFocus)
            root.showValue();
        root.changed();
    }

    function handleKey(event: KeyEvent): bool {
        if (!root.enabled)
            return false;
        switch (event.key) {
        case Qt.Key_Up:
            root.stepBy(root.arrowStep);
            return true;
        case Qt.Key_Down:
            root.stepBy(-root.arrowStep);
            return true;
        case Qt.Key_PageUp:
            root.stepBy(root.step);
            return true;
        case Qt.Key_PageDown:
            root.stepBy(-root.step);
            return true;
        }
        return false;
    }

    onValueChanged: {
        if (root.watching)
            watcher.restart();
    }

    NumberEntryRules {
        id: textRules
        localeSeparator: root.localeSeparator
        nanIsNumber: root.nanIsNumber
        negativeZero: root.negativeZero
    }

    // Runs the value watcher once per pass of the event loop.
    Timer {
        id: watcher
        interval: 0
        onTriggered: root.checkValue()
    }

    Component.onCompleted: {
        root.showValue();
        root.seenValue = root.value;
        root.watching = true;
    }

    Keys.onPressed: event => {
        event.accepted = root.handleKey(event);
    }

    Item {
        id: fade
        anchors.fill: parent
        opacity: root.enabled ? 1.0 : 0.4

        Rectangle {
            id: frame
            objectName: "frame"
            width: root.fieldWidth
            height: 30
            color: root.light ? "#ffffff" : "#2b2b2b"
            radius: 4
            border.width: 1
            border.color: entry.activeFocus ? (root.light ? "#1a5fb4" : "#2d5a8a") : (root.light ? "#8c8c8c" : "#444444")

            ValueWheel {
                objectName: "wheel_area"
                anchors.fill: parent
                takesTurns: root.enabled && entry.activeFocus
                onTurned: up => root.stepBy(up ? root.step : -root.step)
            }

            TextInput {
                id: entry
                objectName: "entry"
                // True while the field itself writes the text (no edit rule then).
                property bool writing: false
                x: 6
                y: 3
                width: root.inputWidth
                height: 24
                clip: true
                enabled: root.enabled
                activeFocusOnTab: root.tabStop && root.enabled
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
                validator: root.checksTyping ? textRules : null
                Accessible.role: Accessible.EditableText

                Keys.priority: Keys.BeforeItem
                Keys.onPressed: event => {
                    event.accepted = root.handleKey(event);
                }
                // Every change the operator makes (typing, or a set-value
                // request of an assistive tool) is read as a number.
                onTextChanged: {
                    textRules.previous = entry.text;
                    if (entry.writing)
                        return;
                    const parsed = textRules.parse(entry.text);
                    if (parsed !== undefined)
                        root.value = textRules.normalise(parsed, root.decimals, root.minimum, root.maximum);
                }
                onActiveFocusChanged: {
                    if (!entry.activeFocus)
                        root.showValue();
                }
            }

            Column {
                objectName: "step_column"
                x: 6 + root.inputWidth + 3
                y: 3
                width: 12
                height: 24
                spacing: 2
                visible: root.step > 0

                NumberFieldStepButton {
                    objectName: "step_up"
                    takesTurns: entry.activeFocus
                    glyph: "▲"
                    light: root.light
                    enabled: root.enabled
                    width: 12
                    height: 11
                    onClicked: {
                        entry.forceActiveFocus();
                        root.stepBy(root.step);
                    }
                    onScrolled: up => root.stepBy(up ? root.step : -root.step)
                }
                NumberFieldStepButton {
                    objectName: "step_down"
                    takesTurns: entry.activeFocus
                    glyph: "▼"
                    light: root.light
                    enabled: root.enabled
                    width: 12
                    height: 11
                    onClicked: {
                        entry.forceActiveFocus();
                        root.stepBy(-root.step);
                    }
                    onScrolled: up => root.stepBy(up ? root.step : -root.step)
                }
            }

            Column {
                objectName: "fine_column"
                x: 6 + root.inputWidth + 3 + 12 + 3
                y: 3
                width: 12
                height: 24
                spacing: 2
                visible: root.hasFineColumn

                NumberFieldStepButton {
                    objectName: "fine_up"
                    takesTurns: entry.activeFocus
                    glyph: "▲"
                    light: root.light
                    enabled: root.enabled
                    width: 12
                    height: 11
                    onClicked: {
                        entry.forceActiveFocus();
                        root.stepBy(root.fineStep);
                    }
                    onScrolled: up => root.stepBy(up ? root.fineStep : -root.fineStep)
                }
                NumberFieldStepButton {
                    objectName: "fine_down"
                    takesTurns: entry.activeFocus
                    glyph: "▼"
                    light: root.light
                    enabled: root.enabled
                    width: 12
                    height: 11
                    onClicked: {
                        entry.forceActiveFocus();
                        root.stepBy(-root.fineStep);
                    }
                    onScrolled: up => root.stepBy(up ? root.fineStep : -root.fineStep)
                }
            }
        }
    }
}
