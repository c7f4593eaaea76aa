import QtQuick

// A small icon button for list rows, drawn like the rows' file boxes: a click,
// Return, Enter or Space presses it; a click or Tab gives it the focus, which
// its frame shows. Rows are made by the dozen, so it stays a plain item.
Rectangle {
    id: button
    // The icon, drawn 14 × 14 in the middle.
    property url iconSource
    signal clicked()

    activeFocusOnTab: true
    radius: 3
    border.width: 1
    border.color: button.activeFocus ? "#5fa8e8" : "#555555"
    color: touch.pressed ? "#4a4a4a" : "#333333"
    Accessible.role: Accessible.Button
    Accessible.focusable: true
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()

    Image {
        anchors.centerIn: parent
        width: 14
        height: 14
        sourceSize.width: 14
        sourceSize.height: 14
        source: button.iconSource
        Accessible.ignored: true
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onPressed: button.forceActiveFocus()
        onClicked: button.clicked()
    }
}
