// A caption, a drop-down of names and a refresh button beside it. Keeps no
// data of its own: the list, the current row and both actions are bound by
// whoever places the panel. An optional note is shown below the row while
// the list is empty.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovu.Ui

ColumnLayout {
    id: panel

    // The names in the drop-down (bound to a list of texts).
    property alias devices: combo.model
    property int current_index: -1
    property string caption
    property string refresh_tooltip
    property string empty_note

    // A pick in the drop-down, with the entry's text (and its row).
    signal device_selected(string name, int index)
    signal refresh_clicked()

    spacing: 6

    LineText {
        objectName: "selector_caption"
        text: panel.caption
        font.pixelSize: Theme.heading_size
        font.weight: Theme.demi_bold
    }

    RowLayout {
        objectName: "selector_row"
        spacing: Theme.spacing
        Layout.fillWidth: true

        ComboBox {
            id: combo
            objectName: "selector_combo"
            currentIndex: panel.current_index
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.minimumHeight: Theme.control_height
            onActivated: function(index) { panel.device_selected(combo.textAt(index), index) }
            // A new list may move the combo box's own row; the window's row
            // stays the one to show.
            onModelChanged: currentIndex = Qt.binding(function() { return panel.current_index })
        }

        Button {
            id: refresh
            objectName: "selector_refresh"
            display: AbstractButton.IconOnly
            icon.source: "assets/refresh.svg"
            icon.width: 20
            icon.height: 20
            icon.color: "transparent"
            Layout.preferredWidth: 54
            Layout.minimumHeight: Theme.control_height
            Layout.fillHeight: true
            Accessible.role: Accessible.Button
            Accessible.name: panel.refresh_tooltip
            ToolTip.text: panel.refresh_tooltip
            ToolTip.delay: 500
            ToolTip.visible: hovered && panel.refresh_tooltip.length > 0
            onClicked: panel.refresh_clicked()
        }
    }

    LineText {
        objectName: "selector_note"
        visible: panel.empty_note.length > 0 && combo.count === 0
        text: panel.empty_note
        color: Theme.free_space
        font.pixelSize: Theme.small_size
    }
}
