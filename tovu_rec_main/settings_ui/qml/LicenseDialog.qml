pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Settings
import Tovu.Ui

// "Lizenz anzeigen": the licences that ship with the program, shown in the
// window itself (no browser needed): a section per licence, the files they
// come from, and the buttons to open the file on the desktop and to close.
// It holds the keyboard while shown; Escape and Return close it.
ModalLayer {
    id: slot
    objectName: "license_dialog"
    required property AboutModel about
    visible: about.licenseVisible
    z: 1000
    firstFocus: closeButton
    onCancelled: slot.about.closeLicense()
    onAccepted: slot.about.closeLicense()

    Rectangle {
        objectName: "license_backdrop"
        anchors.fill: parent
        color: "#8c000000"
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
        }
    }
    Rectangle {
        objectName: "license_box"
        anchors.fill: parent
        anchors.margins: 40
        radius: 8
        color: Theme.palette.window
        border.width: 1
        border.color: Theme.frameBorder
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
        }
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8
            Text {
                objectName: "license_title"
                text: "Lizenzen"
                font.pixelSize: Theme.dialogTitleFontSize
                font.weight: 700
                color: Theme.text
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.fillHeight: false
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "license_file_text"
                Layout.fillHeight: false
                text: slot.about.licenseFileText
                color: Theme.secondary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Rectangle {
                color: Theme.palette.base
                border.width: 1
                border.color: Theme.frameBorder
                Layout.fillWidth: true
                Layout.fillHeight: true
                ListView {
                    id: sections
                    objectName: "license_list"
                    anchors.fill: parent
                    anchors.margins: 1
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: slot.about.licenseNamesModel
                    ScrollBar.vertical: NeededScrollBar {}
                    delegate: ColumnLayout {
                        id: section
                        required property string modelData
                        required property int index
                        width: sections.width - 16
                        x: 8
                        spacing: 4
                        Text {
                            objectName: "license_section_name"
                            text: section.modelData
                            font.weight: 700
                            color: Theme.text
                            textFormat: Text.PlainText
                            topPadding: 8
                            Layout.fillWidth: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Text {
                            objectName: "license_section_text"
                            text: slot.about.licenseTextsModel[section.index] ?? ""
                            font.family: "monospace"
                            font.pixelSize: Theme.smallFontSize
                            color: Theme.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: section.modelData
                        }
                    }
                }
            }
            Text {
                objectName: "license_status"
                text: slot.about.licenseStatusText
                color: Theme.failure
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                visible: text.length > 0
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            RowLayout {
                spacing: 12
                Layout.fillWidth: true
                Layout.fillHeight: false
                Item {
                    Layout.fillWidth: true
                }
                PushButton {
                    objectName: "license_open_button"
                    Layout.fillHeight: false
                    text: "Datei öffnen"
                    onClicked: slot.about.openLicenseFile()
                }
                PushButton {
                    id: closeButton
                    objectName: "license_close_button"
                    Layout.fillHeight: false
                    text: "Schließen"
                    onClicked: slot.about.closeLicense()
                }
            }
        }
    }
}
