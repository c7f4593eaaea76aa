import QtQuick
import QtQuick.Layouts
import Tovu.Ui

// Third wizard page: the five choices in a light panel. The panel's lines
// keep the light scheme's text colour (#e6000000) in both schemes, so they
// stay readable on its light background.
Item {
    id: page
    objectName: "wizard_summary_step"
    required property WizardState wizard
    // The height its rows need: a lower wizard scrolls the page.
    implicitHeight: stepColumn.implicitHeight + 16

    ColumnLayout {
        id: stepColumn
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: "Zusammenfassung"
            font.pixelSize: 18
            font.weight: 700
            color: Theme.backgroundText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: "Überprüfe deine Einstellungen:"
            font.pixelSize: 13
            color: Theme.onWindow("#555555", "#aaaaaa", false)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Rectangle {
            objectName: "wizard_summary_panel"
            Layout.fillWidth: true
            implicitHeight: lines.implicitHeight + 24
            color: "#f5f5f5"
            radius: 4

            ColumnLayout {
                id: lines
                anchors.fill: parent
                anchors.margins: 12
                spacing: 6

                Repeater {
                    model: [
                        "Zielverzeichnis:  " + page.wizard.wizardTargetDir,
                        "Export-Verzeichnis:  " + page.wizard.wizardExportDir,
                        "Aktive Kanäle:  " + page.wizard.wizardActiveChannels,
                        "Ausgabeformat:  " + page.wizard.wizardOutputFormat,
                        page.wizard.wizardMono ? "Mono:  Ja (alle Kanäle gemischt)" : "Mono:  Nein"
                    ]
                    delegate: Text {
                        required property string modelData
                        required property int index
                        objectName: "wizard_summary_line_" + index
                        Layout.fillWidth: true
                        text: modelData
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: "#e6000000"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
        Text {
            Layout.fillWidth: true
            text: "Nach dem Klick auf 'Fertigstellen' werden die Einstellungen gespeichert."
            font.pixelSize: 11
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
