import QtQuick
import QtQuick.Layouts
import TovuRecMain
import Tovu.Ui

// "Marker-Erstellung": silence threshold, block detection and the silence
// kept at a title's edges. Each line wraps to the panel's width; a caption
// and its field stay together, the notes wrap below them.
ColumnLayout {
    id: page
    objectName: "MarkerCreationSettingsPage"
    required property SettingsGlobal settings
    readonly property SettingsFormModel form: settings.settings_form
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
            formValue: page.form.silence_threshold_db
            onEdited: (v) => page.form.silence_threshold_db = v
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
                formValue: page.form.block_seconds
                onEdited: (v) => page.form.block_seconds = v
            }
        }
        RowLayout {
            spacing: 6
            PlainText { text: "verschmelzen unter (LU)" }
            SettingsNumber {
                objectName: "block_merge_field"
                minimum: 0.5; maximum: 12; step: 1; fineStep: 0.1; decimals: 1
                formValue: page.form.block_merge_lu
                onEdited: (v) => page.form.block_merge_lu = v
            }
        }
        RowLayout {
            spacing: 6
            PlainText { text: "Suchfenster (± s)" }
            SettingsNumber {
                objectName: "block_search_field"
                minimum: 1; maximum: 60; step: 5; fineStep: 1; decimals: 0
                formValue: page.form.block_boundary_search_s
                onEdited: (v) => page.form.block_boundary_search_s = v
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
            formValue: page.form.title_pad_secs
            onEdited: (v) => page.form.title_pad_secs = v
        }
    }
    Note { text: "Stille vor dem ersten / nach dem letzten Signal eines Titels („→ Titelgrenze“)" }
}
