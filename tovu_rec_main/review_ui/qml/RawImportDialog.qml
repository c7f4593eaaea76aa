import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import Tovu.Ui

// The question for the format of a foreign raw file: three fields and two
// buttons. The program reads the fields when "Importieren" is pressed.
Window {
    id: dialog
    objectName: "raw_import_dialog"
    title: "Raw-Datei importieren"
    width: 460
    height: column.implicitHeight + 40
    // The widest row (a form row is 8 + 130 + 12 + 140 + 8 wide) and the padding.
    minimumWidth: Math.max(298, buttons.implicitWidth, heading.implicitWidth) + 40
    minimumHeight: column.implicitHeight + 40
    color: palette.window

    property string importInfoText: ""
    // What the program knows of the file's format.
    property string noteText: ""
    property alias sampleRateText: rateField.text
    property alias channelsText: channelsField.text
    property alias sampleFormatText: formatBox.currentText

    signal importConfirm()
    signal importCancel()

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        Text {
            id: heading
            objectName: "raw_import_heading"
            Layout.fillWidth: true
            text: "Format der Roh-Datei angeben"
            font.pixelSize: 15
            font.weight: 700
            color: dialog.palette.windowText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "raw_import_info"
            Layout.fillWidth: true
            text: dialog.importInfoText
            textFormat: Text.PlainText
            // The window's text colour, a little lighter: readable in both schemes.
            color: dialog.palette.windowText
            opacity: 0.8
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "raw_import_note"
            Layout.fillWidth: true
            text: dialog.noteText
            font.pixelSize: 12
            color: dialog.palette.windowText
            opacity: 0.7
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            id: rateRow
            Layout.margins: 8
            Layout.alignment: Qt.AlignLeft
            spacing: 12
            Text {
                objectName: "raw_import_rate_label"
                text: "Samplerate (Hz):"
                color: dialog.palette.windowText
                verticalAlignment: Text.AlignVCenter
                Layout.preferredWidth: 130
                Layout.minimumWidth: 130
                Layout.maximumWidth: 130
                Layout.fillHeight: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            TextField {
                placeholderTextColor: Theme.placeholder
                id: rateField
                Accessible.role: Accessible.EditableText
                objectName: "raw_import_rate"
                text: "48000"
                inputMethodHints: Qt.ImhDigitsOnly
                Layout.preferredWidth: 140
                Layout.minimumWidth: 140
                Layout.maximumWidth: 140
            }
        }
        RowLayout {
            id: channelsRow
            Layout.margins: 8
            Layout.alignment: Qt.AlignLeft
            spacing: 12
            Text {
                objectName: "raw_import_channels_label"
                text: "Kanäle:"
                color: dialog.palette.windowText
                verticalAlignment: Text.AlignVCenter
                Layout.preferredWidth: 130
                Layout.minimumWidth: 130
                Layout.maximumWidth: 130
                Layout.fillHeight: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            TextField {
                placeholderTextColor: Theme.placeholder
                id: channelsField
                Accessible.role: Accessible.EditableText
                objectName: "raw_import_channels"
                text: "2"
                inputMethodHints: Qt.ImhDigitsOnly
                Layout.preferredWidth: 140
                Layout.minimumWidth: 140
                Layout.maximumWidth: 140
            }
        }
        RowLayout {
            id: formatRow
            Layout.margins: 8
            Layout.alignment: Qt.AlignLeft
            spacing: 12
            Text {
                objectName: "raw_import_format_label"
                text: "Sample-Format:"
                color: dialog.palette.windowText
                verticalAlignment: Text.AlignVCenter
                Layout.preferredWidth: 130
                Layout.minimumWidth: 130
                Layout.maximumWidth: 130
                Layout.fillHeight: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            ComboBox {
                id: formatBox
                Accessible.role: Accessible.ComboBox
                Accessible.name: currentText
                objectName: "raw_import_format"
                model: ["f32", "i16", "i24", "i32"]
                currentIndex: 0
                Layout.preferredWidth: 140
                Layout.minimumWidth: 140
                Layout.maximumWidth: 140
            }
        }
        RowLayout {
            id: buttons
            Layout.alignment: Qt.AlignRight
            spacing: 12
            Button {
                objectName: "raw_import_cancel"
                text: "Abbrechen"
                Layout.fillHeight: true
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: dialog.importCancel()
                onClicked: dialog.importCancel()
            }
            Button {
                objectName: "raw_import_confirm"
                text: "Importieren"
                highlighted: true
                icon.source: Icons.source("folder")
                // Only the folder's silhouette, in the button's text colour.
                icon.color: palette.buttonText
                Layout.fillHeight: true
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: dialog.importConfirm()
                onClicked: dialog.importConfirm()
            }
        }
    }
}
