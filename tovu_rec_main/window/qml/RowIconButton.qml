import QtQuick

// A small icon button for list rows, drawn like the rows' file boxes: Return,
// Enter or Space presses it, Tab gives it the focus, which its frame shows.
// Rows are made by the dozen, so it stays a plain item: the row's pointer area
// presses it (setting `down` while the pointer holds it) and gives it the focus.
Rectangle {
    id: button
    // The icon, drawn 14 × 14 in the middle.
    property url iconSource
    property bool down: false
    signal clicked()

    activeFocusOnTab: true
    radius: 3
    border.width: 1
    border.color: button.activeFocus ? "#5fa8e8" : "#555555"
    color: button.down ? "#4a4a4a" : "#333333"
    Accessible.role: Accessible.Button
    Accessible.focusable: true
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()

    Image {
        x: (button.width - 14) / 2
        y: (button.height - 14) / 2
        width: 14
        height: 14
        sourceSize.width: 14
        sourceSize.height: 14
        source: button.iconSource
        Accessible.ignored: true
    }
}
