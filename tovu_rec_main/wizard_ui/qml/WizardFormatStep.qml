import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovu.Ui

// Second wizard page: active channels, output format with its description,
// mono mixing with its warning.
Item {
    id: page
    objectName: "wizard_format_step"
    required property WizardState wizard
    // The control that has the keys when the page comes.
    readonly property Item firstFocus: channelsField
    // The height its rows need: a lower wizard scrolls the page.
    implicitHeight: stepColumn.implicitHeight + 16

    ColumnLayout {
        id: stepColumn
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: "Kanäle, Format und Mono"
            font.pixelSize: 18
            font.weight: 700
            color: Theme.backgroundText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: "Konfiguriere die Aufnahme-Einstellungen:"
            font.pixelSize: 13
            color: Theme.onWindow("#555555", "#aaaaaa", false)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: "Aktive Kanäle:"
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
                id: channelsField
                objectName: "wizard_channels_field"
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                Layout.minimumHeight: 32
                text: page.wizard.wizardActiveChannels
                Accessible.role: Accessible.EditableText
                onTextEdited: page.wizard.wizardActiveChannels = text
            }
        }
        Text {
            Layout.fillWidth: true
            text: "Komma-getrennte Liste der Kanal-Indizes (z.B. 0,1 für Stereo, 0 für Mono)"
            font.pixelSize: 11
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: "Ausgabeformat:"
            font.pixelSize: 13
            font.weight: 600
            color: Theme.backgroundText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ComboBox {
                objectName: "wizard_format_box"
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                Layout.minimumHeight: 32
                model: page.wizard.wizardOutputFormats
                currentIndex: Math.max(0, page.wizard.wizardOutputFormats.indexOf(page.wizard.wizardOutputFormat))
                Accessible.role: Accessible.ComboBox
                Accessible.name: currentText
                onActivated: (index) => {
                    const picked = page.wizard.wizardOutputFormats[index]
                    if (picked !== page.wizard.wizardOutputFormat)
                        page.wizard.wizardOutputFormat = picked
                }
            }
            Text {
                objectName: "wizard_format_description"
                Layout.alignment: Qt.AlignVCenter
                text: page.wizard.wizardOutputFormat === "RAW" ? "Rohe PCM-Daten (f32)" : "Wave64-Format (RF64)"
                font.pixelSize: 12
                color: Theme.secondary
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            CheckBox {
                id: checkBox
                indicator: CheckIndicator { control: checkBox }
                objectName: "wizard_mono_box"
                checked: page.wizard.wizardMono
                Accessible.role: Accessible.CheckBox
                Accessible.name: ""
                onToggled: page.wizard.wizardMono = checked
            }
            Text {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: "Mono (alle Kanäle auf einen mischen)"
                font.pixelSize: 13
                color: Theme.backgroundText
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Text {
            objectName: "wizard_mono_warning"
            Layout.fillWidth: true
            // Laid out only while mono is on (no spacing otherwise).
            visible: page.wizard.wizardMono
            text: "⚠ Mono aktiv – alle Kanäle werden auf einen Kanal gemischt."
            font.pixelSize: 11
            color: Theme.busy
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
