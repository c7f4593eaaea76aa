// A caption, a drop-down of names and a refresh button beside it. Keeps no
// data of its own: the list, the current row and both actions are bound to
// the window by whoever places the panel. An optional note is shown below the
// row while the list is empty.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: panel

    property var devices: []
    property int current_index: -1
    property string caption: ""
    property string refresh_tooltip: ""
    property string empty_note: ""
    property color text_color: "black"

    // A pick in the drop-down, with the entry's text (and its row).
    signal device_selected(string name, int index)
    signal refresh_clicked()

    spacing: 6

    LineText {
        objectName: "selector_caption"
        text: panel.caption
        color: panel.text_color
        font.pixelSize: 13
        font.weight: 600
        verticalAlignment: Text.AlignTop
        Layout.fillWidth: true
    }

    RowLayout {
        objectName: "selector_row"
        spacing: 8
        Layout.fillWidth: true

        ComboBox {
            id: combo
            objectName: "selector_combo"
            model: panel.devices
            currentIndex: panel.current_index
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 160
            Layout.minimumHeight: 32
            onActivated: (index) => panel.device_selected(combo.textAt(index), index)
            // A new list may move the combo box's own row; the window's row
            // stays the one to show.
            onModelChanged: currentIndex = Qt.binding(() => panel.current_index)
        }

        Button {
            id: refresh
            objectName: "selector_refresh"
            display: AbstractButton.IconOnly
            icon.source: "qrc:/verazed/assets/refresh.svg"
            icon.width: 20
            icon.height: 20
            icon.color: "transparent"
            Layout.preferredWidth: 54
            Layout.minimumWidth: 54
            Layout.maximumWidth: 54
            Layout.fillHeight: true
            Layout.minimumHeight: 32
            Accessible.role: Accessible.Button
            Accessible.name: ""
            onClicked: panel.refresh_clicked()

            HoverHandler {
                id: hover
            }
            ToolTip {
                objectName: "selector_tooltip"
                parent: refresh
                text: panel.refresh_tooltip
                delay: 500
                visible: refresh.hovered && text.length > 0
                x: hover.point.position.x
                y: hover.point.position.y + 8
            }
        }
    }

    Loader {
        objectName: "selector_note_slot"
        active: panel.empty_note.length > 0 && panel.devices.length === 0
        visible: active
        Layout.fillWidth: true
        Layout.minimumWidth: item ? item.Layout.minimumWidth : 0
        Layout.preferredHeight: item ? item.implicitHeight : 0
        sourceComponent: LineText {
            objectName: "selector_note"
            text: panel.empty_note
            color: "#666666"
            font.pixelSize: 11
            verticalAlignment: Text.AlignTop
        }
    }
}
