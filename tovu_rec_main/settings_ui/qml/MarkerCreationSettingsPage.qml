import QtQuick
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Settings
import Tovu.Ui

// "Marker-Erstellung": silence threshold, block detection and the silence
// kept at a title's edges. Each line wraps to the panel's width; a caption
// and its field stay together, the notes wrap below them.
ColumnLayout {
    id: page
    objectName: "MarkerCreationSettingsPage"
    required property MarkerCreationSettingsModel form
    spacing: 6

    component Note: Text {
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        font.pixelSize: 11
        color: Theme.secondary
        wrapMode: Text.Wrap
    }

    Flow {
        Layout.fillWidth: true
        spacing: 6
        PlainText { text: "Stille-Schwelle (dBFS)"; font.weight: 600; height: silenceField.height }
        SettingsNumber {
            id: silenceField
            objectName: "silence_threshold_field"
            minimum: -90; maximum: 0; step: 1; fineStep: 0.1; decimals: 1
            formValue: page.form.silenceThresholdDb
            onEdited: (v) => page.form.silenceThresholdDb = v
        }
    }
    Note { text: "leiser gilt als Stille (Stille-Marker)" }
    PlainText { text: "Blöcke erkennen"; font.weight: 600 }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        RowLayout {
            spacing: 6
            PlainText { text: "Blocklänge (s)" }
            SettingsNumber {
                objectName: "block_seconds_field"
                minimum: 5; maximum: 120; step: 5; fineStep: 1; decimals: 0
                formValue: page.form.blockSeconds
                onEdited: (v) => page.form.blockSeconds = v
            }
        }
        RowLayout {
            spacing: 6
            PlainText { text: "verschmelzen unter (LU)" }
            SettingsNumber {
                objectName: "block_merge_field"
                minimum: 0.5; maximum: 12; step: 1; fineStep: 0.1; decimals: 1
                formValue: page.form.blockMergeLu
                onEdited: (v) => page.form.blockMergeLu = v
            }
        }
        RowLayout {
            spacing: 6
            PlainText { text: "Suchfenster (± s)" }
            SettingsNumber {
                objectName: "block_search_field"
                minimum: 1; maximum: 60; step: 5; fineStep: 1; decimals: 0
                formValue: page.form.blockBoundarySearchS
                onEdited: (v) => page.form.blockBoundarySearchS = v
            }
        }
    }
    Note {
        text: "Blockgrenzen werden als Unbestimmt-Marker gesetzt und mit Lautheit sowie erkannter Art (Sprache/Lied/Musik) beschriftet."
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        PlainText { text: "Titel-Randstille (s)"; font.weight: 600; height: padField.height }
        SettingsNumber {
            id: padField
            objectName: "title_pad_field"
            minimum: 0; maximum: 10; step: 0.5; fineStep: 0.1; decimals: 1
            formValue: page.form.titlePadSecs
            onEdited: (v) => page.form.titlePadSecs = v
        }
    }
    Note { text: "Stille vor dem ersten / nach dem letzten Signal eines Titels („→ Titelgrenze“)" }
}
