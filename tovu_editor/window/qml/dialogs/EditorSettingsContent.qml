import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovu.Editor
import Tovu.Ui as Kit

// The editor settings: six number fields and two switches over the
// settings record, an error line while the last save failed, and the
// buttons. Each control shows its field of the record and writes back only
// what the operator changed.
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

    // A number field over one field of the settings record; it replaces
    // that field when the operator changes the value.
    component SettingField: Kit.NumberField {
        id: field
        required property EditorWindowObject ed
        required property string key
        objectName: "Setting_" + key
        inputWidth: 60
        Layout.alignment: Qt.AlignLeft | Qt.AlignTop
        Binding on value {
            value: field.ed.settingsDialog.editorSettings[field.key]
        }
        onChanged: {
            const values = field.ed.settingsDialog.editorSettings;
            if (Math.fround(values[field.key]) === Math.fround(field.value))
                return;
            values[field.key] = field.value;
            field.ed.settingsDialog.editorSettings = values;
        }
    }

    component SettingBox: CheckBox {
        id: box
        required property EditorWindowObject ed
        required property string key
        Layout.columnSpan: 2
        Layout.fillWidth: true
        Layout.minimumHeight: 18
        Layout.minimumWidth: 0
        palette.windowText: "#dddddd"
        Accessible.name: text
        Binding on checked {
            value: box.ed.settingsDialog.editorSettings[box.key]
        }
        // An assistive tool's toggle counts as the operator's click.
        Accessible.onToggleAction: {
            box.toggle();
            box.toggled();
        }
        onToggled: {
            const values = box.ed.settingsDialog.editorSettings;
            values[box.key] = box.checked;
            box.ed.settingsDialog.editorSettings = values;
        }
    }

    Layout.fillWidth: true
    Layout.fillHeight: true
    spacing: 12

    Text {
        objectName: "SettingsTitle"
        Layout.fillWidth: true
        Layout.fillHeight: true
        text: "Editor-Einstellungen"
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

        FieldLabel { text: "Stille-Schwelle (dBFS)" }
        SettingField { ed: root.ed; key: "silenceThresholdDb"; minimum: -120; maximum: 0; step: 1; fineStep: 0.1; decimals: 1 }
        FieldLabel { text: "Zielzeit Anfang/Ende (ms)" }
        SettingField { ed: root.ed; key: "padTargetMs"; minimum: 0; maximum: 600000; step: 100; fineStep: 10; decimals: 0 }
        FieldLabel { text: "Mikro-Crossfade an Schnittkanten (ms, 0 = aus)" }
        SettingField { ed: root.ed; key: "crossfadeMs"; minimum: 0; maximum: 1000; step: 1; fineStep: 0.1; decimals: 1 }
        FieldLabel { text: "Peak-Normalisierung: Ziel (dBFS)" }
        SettingField { ed: root.ed; key: "targetPeakDb"; minimum: -40; maximum: 0; step: 1; fineStep: 0.1; decimals: 1 }
        FieldLabel { text: "True-Peak-Normalisierung: Ziel (dBTP)" }
        SettingField { ed: root.ed; key: "targetTruePeakDb"; minimum: -40; maximum: 0; step: 1; fineStep: 0.1; decimals: 1 }
        FieldLabel { text: "Auto-Sicherung (Sekunden, 0 = aus)" }
        SettingField { ed: root.ed; key: "autosaveSecs"; minimum: 0; maximum: 3600; step: 10; fineStep: 1; decimals: 0 }
        SettingBox { ed: root.ed; key: "snapZeroCrossing"; text: "Auswahlkanten an Nulldurchgängen einrasten" }
        SettingBox { ed: root.ed; key: "undoDisk"; objectName: "SettingsUndoDisk"; text: "Undo-Verlauf darf die Festplatte nutzen (ab 1 GiB RAM)" }
    }

    Text {
        objectName: "SettingsHelp"
        Layout.fillWidth: true
        Layout.fillHeight: true
        text: "Die Stille-Schwelle gilt für „Cursor zu erstem/letztem Signal“ und das Auffüllen/Beschneiden auf die Zielzeit. Die Auto-Sicherung legt Schnappschüsse geänderter Dateien ab und bietet nach einem Absturz die Wiederherstellung an."
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font.pixelSize: 11
        // 7:1 on the dialog's ground: small text thins out on the screen.
        color: "#b0b0b0"
        wrapMode: Text.Wrap
        Layout.minimumWidth: 0
    }

    Text {
        objectName: "SettingsErrorLine"
        visible: root.ed.settingsDialog.settingsMessageText !== ""
        Layout.fillWidth: true
        Layout.fillHeight: true
        text: root.ed.settingsDialog.settingsMessageText
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font.pixelSize: 12
        color: "#ff6666"
        wrapMode: Text.Wrap
        Layout.minimumWidth: 0
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "SettingsApply"
            focusable: true
            text: "Übernehmen"
            active: true
            onClicked: root.ed.settingsDialog.editorSettingsApplied()
        }
        ToolButton {
            objectName: "SettingsClose"
            focusable: true
            text: "Schließen"
            onClicked: root.ed.settingsDialog.settingsDialogVisible = false
        }
    }
}
