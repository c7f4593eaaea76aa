import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Settings
import Tovu.Ui

// "Export": title WAV format, MP3 bit rate, ffmpeg, marker sidecars,
// normalising, silence skipping, the external export and the external editor.
// Each line wraps to the panel's width; a caption and its control stay
// together.
ColumnLayout {
    id: page
    objectName: "ExportSettingsPage"
    required property ExportSettingsModel form
    // The ffmpeg state and its install (the "Aktualisierung" page's).
    required property AboutModel about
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
            readonly property list<string> choices: page.form.wavFormatChoices
            model: choices
            displayText: page.form.wavExportFormat
            currentIndex: choices.indexOf(page.form.wavExportFormat)
            onActivated: page.form.wavExportFormat = currentText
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
            value: page.form.mp3Bitrate
            onValueModified: page.form.mp3Bitrate = value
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
            enabled: !page.about.ffmpegBusy
            onClicked: page.about.installFfmpeg()
        }
    }
    Text {
        objectName: "ffmpeg_status_line"
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        text: page.about.ffmpegStatusText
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
            displayText: page.form.markerExportFormatRecording
            currentIndex: choices.indexOf(page.form.markerExportFormatRecording)
            onActivated: page.form.markerExportFormatRecording = currentText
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
            displayText: page.form.markerExportFormatExport
            currentIndex: choices.indexOf(page.form.markerExportFormatExport)
            onActivated: page.form.markerExportFormatExport = currentText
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
            checked: page.form.normalizeOnExport
            onToggled: page.form.normalizeOnExport = checked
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
                formValue: page.form.normalizePeakDb
                onEdited: (v) => page.form.normalizePeakDb = v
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
            checked: page.form.skipSilenceOnExport
            onToggled: page.form.skipSilenceOnExport = checked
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
            displayText: page.form.externalExportFormat
            currentIndex: choices.indexOf(page.form.externalExportFormat)
            onActivated: page.form.externalExportFormat = currentText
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
            text: page.form.externalExportFilename
            onTextEdited: page.form.externalExportFilename = text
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
            text: page.form.externalExportFullDir
            onTextEdited: page.form.externalExportFullDir = text
        }
        PushButton {
            objectName: "pick_full_export_dir"
            iconName: "folder"
            Layout.minimumWidth: 36
            onClicked: page.form.pickFullExportDir()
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
            text: page.form.externalEditor
            onTextEdited: page.form.externalEditor = text
        }
        PushButton {
            objectName: "pick_external_editor"
            iconName: "folder"
            Layout.minimumWidth: 36
            onClicked: page.form.pickExternalEditor()
        }
    }
}
