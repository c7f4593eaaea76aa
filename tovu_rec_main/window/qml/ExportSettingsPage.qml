import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain
import Tovu.Ui

// "Export": title WAV format, MP3 bit rate, ffmpeg, marker sidecars,
// normalising, silence skipping, the external export and the external editor.
// Each line wraps to the panel's width; a caption and its control stay
// together.
ColumnLayout {
    id: page
    objectName: "ExportSettingsPage"
    required property SettingsGlobal settings
    readonly property SettingsFormModel form: settings.settings_form
    spacing: 6

    Flow {
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: "Titel-WAV-Format"
            font.weight: 600
            color: Theme.text
            height: 32
            verticalAlignment: Text.AlignVCenter
        }
        ComboBox {
            objectName: "wav_format_combo"
            width: 180
            readonly property list<string> choices: ["16-bit PCM", "24-bit PCM", "32-bit Float"]
            model: choices
            displayText: page.form.wav_export_format
            currentIndex: choices.indexOf(page.form.wav_export_format)
            onActivated: page.form.wav_export_format = currentText
        }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: "MP3-Bitrate (kbps)"
            font.weight: 600
            color: Theme.text
            height: 32
            verticalAlignment: Text.AlignVCenter
        }
        SpinBox {
            objectName: "mp3_bitrate_spin"
            from: 32
            to: 320
            editable: true
            value: page.form.mp3_bitrate
            onValueModified: page.form.mp3_bitrate = value
        }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: "ffmpeg (für MP3-Export)"
            font.weight: 600
            color: Theme.text
            height: 32
            verticalAlignment: Text.AlignVCenter
        }
        PushButton {
            objectName: "ffmpeg_install_button"
            text: "ffmpeg installieren"
            enabled: !page.settings.ffmpeg_busy
            onClicked: page.settings.installFfmpeg()
        }
    }
    Text {
        objectName: "ffmpeg_status_line"
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        text: page.settings.ffmpeg_status_text
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: Theme.secondary
        wrapMode: Text.Wrap
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: "Marker-Sidecar Aufnahmeordner"
            font.weight: 600
            color: Theme.text
            height: 32
            verticalAlignment: Text.AlignVCenter
        }
        ComboBox {
            objectName: "sidecar_recording_combo"
            width: 180
            readonly property list<string> choices: ["Aus", "Audacity (.txt)", "JSON", "XML", "WaveLab (.mrk)"]
            model: choices
            displayText: page.form.marker_export_format_recording
            currentIndex: choices.indexOf(page.form.marker_export_format_recording)
            onActivated: page.form.marker_export_format_recording = currentText
        }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: "Marker-Sidecar Exportordner"
            font.weight: 600
            color: Theme.text
            height: 32
            verticalAlignment: Text.AlignVCenter
        }
        ComboBox {
            objectName: "sidecar_export_combo"
            width: 180
            readonly property list<string> choices: ["Aus", "Audacity (.txt)", "JSON", "XML", "WaveLab (.mrk)"]
            model: choices
            displayText: page.form.marker_export_format_export
            currentIndex: choices.indexOf(page.form.marker_export_format_export)
            onActivated: page.form.marker_export_format_export = currentText
        }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        CheckBox {
            id: checkBox
            indicator: CheckIndicator { control: checkBox }
            objectName: "normalize_check"
            text: "Beim Export normalisieren"
            checked: page.form.normalize_on_export
            onToggled: page.form.normalize_on_export = checked
        }
        RowLayout {
            spacing: 6
            Text {
                text: "Ziel-Peak (dBTP)"
                color: Theme.text
                Layout.fillHeight: true
                verticalAlignment: Text.AlignVCenter
            }
            SettingsNumber {
                objectName: "peak_target_field"
                minimum: -24
                maximum: 0
                step: 1
                fineStep: 0.1
                decimals: 1
                formValue: page.form.normalize_peak_db
                onEdited: (v) => page.form.normalize_peak_db = v
            }
        }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        CheckBox {
            id: checkBox2
            indicator: CheckIndicator { control: checkBox2 }
            objectName: "skip_silence_check"
            text: "Stille-Regionen beim Export überspringen"
            checked: page.form.skip_silence_on_export
            onToggled: page.form.skip_silence_on_export = checked
        }
        Text {
            text: "(Schwelle unter „Marker-Erstellung“)"
            color: Theme.secondary
            height: 32
            verticalAlignment: Text.AlignVCenter
        }
    }
    Text {
        objectName: "external_export_heading"
        text: "Externer Export (Titel-Tab)"
        font.weight: 600
        color: Theme.text
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: "Format"
            color: Theme.text
            width: 70
            height: 32
            verticalAlignment: Text.AlignVCenter
        }
        ComboBox {
            objectName: "external_format_combo"
            width: 160
            readonly property list<string> choices: ["JSON-Playlist", "Textdatei"]
            model: choices
            displayText: page.form.external_export_format
            currentIndex: choices.indexOf(page.form.external_export_format)
            onActivated: page.form.external_export_format = currentText
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        PlainText {
            text: "Dateiname"
            Layout.preferredWidth: 70
        }
        TextField {
            objectName: "external_filename_edit"
            Layout.fillWidth: true
            Layout.minimumWidth: 60
            text: page.form.external_export_filename
            onTextEdited: page.form.external_export_filename = text
        }
    }
    Text {
        text: "Komplettexport-Pfad"
        color: Theme.text
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        TextField {
            objectName: "full_export_dir_edit"
            Layout.fillWidth: true
            text: page.form.external_export_full_dir
            onTextEdited: page.form.external_export_full_dir = text
        }
        PushButton {
            objectName: "pick_full_export_dir"
            iconName: "folder"
            Layout.minimumWidth: 36
            onClicked: page.settings.pickFullExportDir()
        }
    }
    Text {
        objectName: "external_editor_heading"
        text: "Externes Programm (WAV-Bearbeitung)"
        font.weight: 600
        color: Theme.text
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        TextField {
            objectName: "external_editor_edit"
            Layout.fillWidth: true
            text: page.form.external_editor
            onTextEdited: page.form.external_editor = text
        }
        PushButton {
            objectName: "pick_external_editor"
            iconName: "folder"
            Layout.minimumWidth: 36
            onClicked: page.settings.pickExternalEditor()
        }
    }
}
