import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import Tovu.Ui

// First wizard page: recordings and export folder, each with a
// "Durchsuchen…" button, and the free space while the program knows it.
Item {
    id: page
    objectName: "wizard_folder_step"
    required property WizardState wizard
    // The control that has the keys when the page comes.
    readonly property Item firstFocus: targetField
    // The height its rows need: a lower wizard scrolls the page.
    implicitHeight: stepColumn.implicitHeight + 16

    ColumnLayout {
        id: stepColumn
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: "Ziel- und Export-Verzeichnis"
            font.pixelSize: 18
            font.weight: 700
            color: Theme.backgroundText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: "Lege fest, wo Aufnahmen und Exporte gespeichert werden:"
            font.pixelSize: 13
            color: Theme.onWindow("#555555", "#aaaaaa", false)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: "Zielverzeichnis (Aufnahmen):"
            font.pixelSize: 13
            font.weight: 600
            color: Theme.backgroundText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextField {
                id: targetField
                objectName: "wizard_target_dir_field"
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                Layout.minimumHeight: 32
                text: page.wizard.wizardTargetDir
                Accessible.role: Accessible.EditableText
                onTextEdited: page.wizard.wizardTargetDir = text
            }
            Button {
                objectName: "wizard_browse_target_dir"
                text: "Durchsuchen…"
                icon.source: Icons.source("folder")
                icon.color: palette.buttonText
                Layout.minimumWidth: 32
                Layout.minimumHeight: 32
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: clicked()
                // Return and Enter press the button that has the focus, as Space does.
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: page.wizard.wizardBrowseTargetDir()
            }
        }
        Text {
            Layout.fillWidth: true
            text: "Hier werden die aufgenommenen Dateien gespeichert."
            font.pixelSize: 11
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: "Export-Verzeichnis (z.B. MP3):"
            font.pixelSize: 13
            font.weight: 600
            color: Theme.backgroundText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextField {
                objectName: "wizard_export_dir_field"
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                Layout.minimumHeight: 32
                text: page.wizard.wizardExportDir
                Accessible.role: Accessible.EditableText
                onTextEdited: page.wizard.wizardExportDir = text
            }
            Button {
                objectName: "wizard_browse_export_dir"
                text: "Durchsuchen…"
                icon.source: Icons.source("folder")
                icon.color: palette.buttonText
                Layout.minimumWidth: 32
                Layout.minimumHeight: 32
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: clicked()
                // Return and Enter press the button that has the focus, as Space does.
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: page.wizard.wizardBrowseExportDir()
            }
        }
        Text {
            Layout.fillWidth: true
            text: "Hier werden exportierte Dateien (z.B. MP3) gespeichert."
            font.pixelSize: 11
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "wizard_chooser_problem"
            Layout.fillWidth: true
            // Laid out only while there is a text (no spacing otherwise).
            visible: page.wizard.wizardChooserProblem !== ""
            text: page.wizard.wizardChooserProblem
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            font.pixelSize: 12
            color: Theme.onWindow("#ff8a80", "#c62828", true)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            objectName: "wizard_free_space_line"
            Layout.fillWidth: true
            spacing: 8
            // Laid out only while there is a text (no spacing otherwise).
            visible: page.wizard.wizardFreeSpaceText !== ""
            Text {
                text: "Freier Speicher:"
                font.pixelSize: 12
                font.weight: 600
                color: Theme.backgroundText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "wizard_free_space_value"
                Layout.fillWidth: true
                text: page.wizard.wizardFreeSpaceText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.onWindow("#666666", "#aaaaaa", false)
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
