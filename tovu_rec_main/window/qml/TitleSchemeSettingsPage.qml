pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain
import Tovu.Ui

// "Titel-Schema": one row per title part (heading, spell check, Bible,
// list, ID3 field, move and remove) and "+ Titelteil".
ColumnLayout {
    id: page
    objectName: "TitleSchemeSettingsPage"
    required property SettingsGlobal settings
    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Text { Layout.fillWidth: true; text: "Überschrift"; font.pixelSize: 11; color: Theme.text }
        Text { Layout.preferredWidth: 72; text: "Rechtschr."; font.pixelSize: 11; color: Theme.text }
        Text { Layout.preferredWidth: 50; text: "Bibel"; font.pixelSize: 11; color: Theme.text }
        Text { Layout.preferredWidth: 100; text: "Liste"; font.pixelSize: 11; color: Theme.text }
        Text { Layout.preferredWidth: 110; text: "ID3-Tag"; font.pixelSize: 11; color: Theme.text }
        Item { Layout.preferredWidth: 96 }
    }
    Repeater {
        model: page.settings.title_parts
        delegate: RowLayout {
            id: row
            required property int index
            required property string heading
            required property string id3_label
            required property string list_name
            required property bool bible
            required property bool spellcheck
            objectName: "title_part_row_" + index
            Layout.fillWidth: true
            spacing: 6

            TextField {
                objectName: "title_part_heading"
                Layout.fillWidth: true
                Layout.minimumWidth: 120
                implicitWidth: 160
                text: row.heading
                onTextEdited: page.settings.setTitlePartHeading(row.index, text)
            }
            CheckBox {
                objectName: "title_part_spellcheck"
                Layout.preferredWidth: 72
                checked: row.spellcheck
                onToggled: page.settings.setTitlePartSpellcheck(row.index, checked)
            }
            CheckBox {
                objectName: "title_part_bible"
                Layout.preferredWidth: 50
                checked: row.bible
                onToggled: page.settings.setTitlePartBible(row.index, checked)
            }
            ComboBox {
                objectName: "title_part_list"
                Layout.preferredWidth: 100
                model: page.settings.list_names_model
                displayText: row.list_name === "" ? "(keine)" : row.list_name
                onActivated: page.settings.setTitlePartList(row.index, currentText === "(keine)" ? "" : currentText)
            }
            ComboBox {
                objectName: "title_part_id3"
                Layout.preferredWidth: 110
                model: ["(kein)", "Titel", "Interpret", "Album", "Genre", "Kommentar"]
                displayText: row.id3_label === "" ? "(kein)" : row.id3_label
                onActivated: page.settings.setTitlePartId3Field(row.index, currentText === "(kein)" ? "" : currentText)
            }
            PushButton {
                objectName: "title_part_up"
                text: "▲"
                leftPadding: 2
                rightPadding: 2
                Layout.preferredWidth: 28
                Layout.maximumWidth: 28
                onClicked: page.settings.moveTitlePartUp(row.index)
            }
            PushButton {
                objectName: "title_part_down"
                text: "▼"
                leftPadding: 2
                rightPadding: 2
                Layout.preferredWidth: 28
                Layout.maximumWidth: 28
                onClicked: page.settings.moveTitlePartDown(row.index)
            }
            PushButton {
                objectName: "title_part_remove"
                iconName: "bin"
                leftPadding: 2
                rightPadding: 2
                Layout.preferredWidth: 28
                Layout.maximumWidth: 28
                onClicked: page.settings.removeTitlePart(row.index)
            }
        }
    }
    PushButton {
        objectName: "add_title_part"
        Layout.fillWidth: true
        Layout.fillHeight: false
        text: "+ Titelteil"
        iconName: "plus"
        onClicked: page.settings.addTitlePart()
    }
}
