import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovu.Editor
import Tovu.Ui as Kit

// Silence detection: threshold, minimum duration and whether the markers
// are replaced; "Erkennen" runs the search on the active document.
ColumnLayout {
    id: root

    required property EditorWindowObject ed

    // One line; a label wider than its column is cut short, never wrapped.
    component FieldLabel: Text {
        Layout.fillHeight: true
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        elide: Text.ElideRight
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font.pixelSize: 12
        color: "#bbbbbb"
        verticalAlignment: Text.AlignVCenter
    }

    Layout.fillWidth: true
    Layout.fillHeight: true
    spacing: 12

    Text {
        Layout.fillWidth: true
        Layout.fillHeight: true
        text: "Stille erkennen"
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font.pixelSize: 14
        color: "#eeeeee"
    }

    GridLayout {
        Layout.fillWidth: true
        Layout.fillHeight: false
        columns: 2
        columnSpacing: 6
        rowSpacing: 6

        FieldLabel { text: "Schwelle (dBFS)" }
        Kit.NumberField {
            id: threshold
            objectName: "SilenceThreshold"
            Layout.alignment: Qt.AlignLeft | Qt.AlignTop
            minimum: -120
            maximum: 0
            step: 1
            fineStep: 0.1
            decimals: 1
            inputWidth: 60
            Binding on value {
                value: root.ed.silenceDialog.silenceDialogThresholdDb
            }
            onChanged: {
                if (Math.fround(threshold.value) !== Math.fround(root.ed.silenceDialog.silenceDialogThresholdDb))
                    root.ed.silenceDialog.silenceDialogThresholdDb = threshold.value;
            }
        }
        FieldLabel { text: "Mindestdauer (ms)" }
        Kit.NumberField {
            id: duration
            objectName: "SilenceMinDuration"
            Layout.alignment: Qt.AlignLeft | Qt.AlignTop
            minimum: 100
            maximum: 60000
            step: 100
            fineStep: 10
            decimals: 0
            inputWidth: 60
            Binding on value {
                value: root.ed.silenceDialog.silenceDialogMinMs
            }
            onChanged: {
                if (Math.fround(duration.value) !== Math.fround(root.ed.silenceDialog.silenceDialogMinMs))
                    root.ed.silenceDialog.silenceDialogMinMs = duration.value;
            }
        }
        CheckBox {
            id: replace
            objectName: "SilenceReplace"
            Layout.columnSpan: 2
            Layout.fillWidth: true
            Layout.minimumHeight: 18
            Layout.minimumWidth: 0
            palette.windowText: "#dddddd"
            Accessible.name: text
            text: "Vorhandene Marker ersetzen"
            Binding on checked {
                value: root.ed.silenceDialog.silenceDialogReplaceMarkers
            }
            Accessible.onToggleAction: {
                replace.toggle();
                replace.toggled();
            }
            onToggled: root.ed.silenceDialog.silenceDialogReplaceMarkers = replace.checked
        }
    }

    Text {
        Layout.fillWidth: true
        Layout.fillHeight: true
        text: "Setzt an Anfang und Ende jedes Stille-Bereichs einen Marker – springen mit , und . bzw. den Marker-Buttons; die mittlere Maustaste wählt den Bereich zwischen zwei Markern aus. Titelanfang und -ende zählen dabei als Marker. Frames gelten als still, wenn alle Kanäle unter der Schwelle liegen; kürzere Ruhephasen als die Mindestdauer werden ignoriert."
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font.pixelSize: 10
        color: "#777777"
        wrapMode: Text.WordWrap
        Layout.minimumWidth: 0
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "SilenceRun"
            focusable: true
            text: "Erkennen"
            active: true
            onClicked: root.ed.silenceDialog.silenceDetectRun()
        }
        ToolButton {
            objectName: "SilenceClose"
            focusable: true
            text: "Schließen"
            onClicked: root.ed.silenceDialog.silenceDialogVisible = false
        }
    }
}
