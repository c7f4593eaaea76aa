pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Settings
import Tovu.Ui

// "Tageszeit": the daytime segments (sort helper, name, start), each change
// stored at once; "+ Tageszeit" appends one.
ColumnLayout {
    id: page
    objectName: "DaytimeSettingsPage"
    required property DaytimeSettingsModel daytimes
    spacing: 4

    Text {
        Layout.fillWidth: true
        text: "Segmente ({daytime} / {sorthelper} in Pfad-Vorlagen)"
        font.weight: 600
        color: Theme.text
        wrapMode: Text.Wrap
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Text { Layout.preferredWidth: 40; text: "Sort"; font.pixelSize: 11; color: Theme.text }
        Text { Layout.fillWidth: true; Layout.minimumWidth: 0; text: "Name"; font.pixelSize: 11; color: Theme.text; elide: Text.ElideRight }
        Text { Layout.preferredWidth: 56; text: "Start"; font.pixelSize: 11; color: Theme.text }
        Item { Layout.preferredWidth: 28 }
    }
    Repeater {
        model: page.daytimes.segments
        // An edit changes its row in place: the field being typed in keeps
        // its focus and caret.
        delegate: RowLayout {
            id: row
            required property int index
            required property string name
            required property string sort
            required property string start
            objectName: "daytime_row_" + index
            Layout.fillWidth: true
            spacing: 6

            TextField {
                id: sortField
                objectName: "daytime_sort"
                Layout.preferredWidth: 40
                text: row.sort
                onTextEdited: page.daytimes.updateDaytimeSegment(row.index, text, nameField.text, startField.text)
            }
            TextField {
                id: nameField
                objectName: "daytime_name"
                Layout.fillWidth: true
                Layout.minimumWidth: 40
                implicitWidth: 120
                text: row.name
                onTextEdited: page.daytimes.updateDaytimeSegment(row.index, sortField.text, text, startField.text)
            }
            TextField {
                id: startField
                objectName: "daytime_start"
                Layout.preferredWidth: 56
                text: row.start
                onTextEdited: page.daytimes.updateDaytimeSegment(row.index, sortField.text, nameField.text, text)
            }
            PushButton {
                objectName: "daytime_remove"
                iconName: "bin"
                leftPadding: 2
                rightPadding: 2
                Layout.preferredWidth: 28
                Layout.maximumWidth: 28
                onClicked: page.daytimes.removeDaytimeSegment(row.index)
            }
        }
    }
    PushButton {
        objectName: "add_daytime_segment"
        Layout.fillWidth: true
        Layout.fillHeight: false
        text: "+ Tageszeit"
        onClicked: page.daytimes.addDaytimeSegment()
    }
}
