import QtQuick
import TovuRecMain.Controls

// A small icon button for list rows, drawn like the rows' file boxes: Return,
// Enter or Space presses it, Tab gives it the focus, which its frame shows.
// Rows are made by the dozen, so it stays a plain item: the row's pointer area
// presses it (setting `down` while the pointer holds it) and gives it the focus.
RowBox {
    id: button
    // The icon (a RowIcon name), drawn 14 × 14 in the middle.
    property string iconName
    property bool down: false
    signal clicked()

    activeFocusOnTab: true
    borderColor: button.activeFocus ? "#5fa8e8" : "#555555"
    color: button.down ? "#4a4a4a" : "#333333"
    icon: button.iconName
    iconSize: 14
    iconTop: (button.height - 14) / 2
    lead: 14
    Accessible.role: Accessible.Button
    Accessible.focusable: true
    Accessible.onPressAction: button.clicked()
    // One handler for the three keys: rows are made by the dozen.
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space) return
        event.accepted = true
        button.clicked()
    }
}
