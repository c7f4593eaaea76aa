// A check box of the toolbar; its width is its own.
import QtQuick
import QtQuick.Controls

CheckBox {
    id: option
    readonly property bool flexible: true
    readonly property var cell: ({ minimum: option.implicitWidth, preferred: option.implicitWidth, stretch: 0 })
    height: 30
    focusPolicy: Qt.NoFocus
    // Readable on the window's dark background.
    palette.windowText: "#dddddd"
}
