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
    property alias entries: combo.model
    property int currentIndex: -1
    property string caption
    property string refreshTooltip
    property string emptyNote
    // Whether its drop-down list is open.
    readonly property bool listOpen: combo.popup.visible

    // A pick in the drop-down, with the entry's text (and its row).
    signal deviceSelected(string name, int index)
    signal refreshClicked()

    spacing: 6

    LineText {
        objectName: "selector_caption"
        text: panel.caption
        font.pixelSize: Theme.headingSize
        font.weight: Theme.demiBold
    }

    RowLayout {
        objectName: "selector_row"
        spacing: Theme.spacing
        Layout.fillWidth: true
        // The row is as tall as its controls: the button fills the row, and
        // without this the row would ask for the window's spare height too
        // (after a banner above it goes) and the button would grow with it.
        Layout.fillHeight: false

        ComboBox {
            id: combo
            objectName: "selector_combo"
            currentIndex: panel.currentIndex
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.minimumHeight: Theme.controlHeight
            onActivated: function(index) { panel.deviceSelected(combo.textAt(index), index) }
            // A new list may move the combo box's own row; the window's row
            // stays the one to show.
            onModelChanged: currentIndex = Qt.binding(function() { return panel.currentIndex })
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
            Layout.minimumHeight: Theme.controlHeight
            Layout.fillHeight: true
            Accessible.role: Accessible.Button
            Accessible.name: panel.refreshTooltip
            ToolTip.text: panel.refreshTooltip
            ToolTip.delay: 500
            ToolTip.visible: hovered && panel.refreshTooltip.length > 0
            onClicked: panel.refreshClicked()
        }
    }

    LineText {
        objectName: "selector_note"
        visible: panel.emptyNote.length > 0 && combo.count === 0
        text: panel.emptyNote
        color: Theme.freeSpace
        font.pixelSize: Theme.smallSize
    }
}
