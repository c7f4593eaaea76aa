pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Settings
import Tovu.Ui

// "Titel-Schema": one block per title part: the heading with move and remove
// on its first line, spell check, Bible, list and ID3 field below, wrapping
// to the panel's width; "+ Titelteil" at the end.
ColumnLayout {
    id: page
    objectName: "TitleSchemeSettingsPage"

    // The text of a choice box: cut with "…" where the box is too narrow,
    // whole in its tooltip.
    component ElidedChoiceText: Text {
        id: shown
        required property ComboBox choice
        objectName: "title_part_list_text"
        leftPadding: 6
        rightPadding: (shown.choice.indicator ? shown.choice.indicator.width : 0) + shown.choice.spacing
        text: shown.choice.displayText
        textFormat: Text.PlainText
        font: shown.choice.font
        color: shown.choice.palette.buttonText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        HoverTip {
            objectName: "list_name_tip"
            text: shown.truncated ? shown.text : ""
            enabled: shown.truncated
        }
    }

    required property TitleSchemeSettingsModel scheme
    spacing: 8

    Repeater {
        model: page.scheme.titleParts
        delegate: ColumnLayout {
            id: row
            required property int index
            required property string heading
            required property string id3Label
            required property string listName
            required property bool bible
            required property bool spellcheck
            objectName: "title_part_row_" + index
            Layout.fillWidth: true
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                TextField {
                    objectName: "title_part_heading"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 60
                    implicitWidth: 160
                    text: row.heading
                    placeholderText: "Überschrift"
                    placeholderTextColor: Theme.placeholder
                    Accessible.name: "Überschrift"
                    onTextEdited: page.scheme.setTitlePartHeading(row.index, text)
                }
                PushButton {
                    objectName: "title_part_up"
                    text: "▲"
                    leftPadding: 2
                    rightPadding: 2
                    Layout.preferredWidth: 28
                    Layout.maximumWidth: 28
                    onClicked: page.scheme.moveTitlePartUp(row.index)
                }
                PushButton {
                    objectName: "title_part_down"
                    text: "▼"
                    leftPadding: 2
                    rightPadding: 2
                    Layout.preferredWidth: 28
                    Layout.maximumWidth: 28
                    onClicked: page.scheme.moveTitlePartDown(row.index)
                }
                PushButton {
                    objectName: "title_part_remove"
                    iconName: "bin"
                    leftPadding: 2
                    rightPadding: 2
                    Layout.preferredWidth: 28
                    Layout.maximumWidth: 28
                    Accessible.name: "Titelteil entfernen"
                    onClicked: page.scheme.removeTitlePart(row.index)
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                CheckBox {
                    id: checkBox
                    indicator: CheckIndicator { control: checkBox }
                    objectName: "title_part_spellcheck"
                    text: "Rechtschr."
                    checked: row.spellcheck
                    onToggled: page.scheme.setTitlePartSpellcheck(row.index, checked)
                }
                CheckBox {
                    id: checkBox2
                    indicator: CheckIndicator { control: checkBox2 }
                    objectName: "title_part_bible"
                    text: "Bibel"
                    checked: row.bible
                    onToggled: page.scheme.setTitlePartBible(row.index, checked)
                }
                RowLayout {
                    spacing: 6
                    PlainText { text: "Liste"; font.pixelSize: 11 }
                    ComboBox {
                        id: listBox
                        objectName: "title_part_list"
                        Layout.preferredWidth: 130
                        model: page.scheme.listNames
                        delegate: PlainChoiceDelegate { choice: listBox }
                        displayText: row.listName === "" ? "(keine)" : row.listName
                        onActivated: page.scheme.setTitlePartList(row.index, currentText === "(keine)" ? "" : currentText)
                        // A long list name ends in "…" and shows whole in the tooltip.
                        contentItem: ElidedChoiceText {
                            choice: listBox
                        }
                    }
                }
                RowLayout {
                    spacing: 6
                    PlainText { text: "ID3-Tag"; font.pixelSize: 11 }
                    ComboBox {
                        objectName: "title_part_id3"
                        Layout.preferredWidth: 110
                        model: ["(kein)", "Titel", "Interpret", "Album", "Genre", "Kommentar"]
                        displayText: row.id3Label === "" ? "(kein)" : row.id3Label
                        onActivated: page.scheme.setTitlePartId3Field(row.index, currentText === "(kein)" ? "" : currentText)
                    }
                }
            }
        }
    }
    PushButton {
        objectName: "add_title_part"
        Layout.fillWidth: true
        Layout.fillHeight: false
        text: "+ Titelteil"
        onClicked: page.scheme.addTitlePart()
    }
}
