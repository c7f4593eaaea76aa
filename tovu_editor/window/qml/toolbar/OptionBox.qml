// A check box of the toolbar; its width is its own. Tab reaches it (a
// click leaves the keys where they are) and Space toggles it.
import QtQuick
import QtQuick.Controls

CheckBox {
    id: option
    readonly property bool flexible: true
    readonly property var cell: ({ minimum: option.implicitWidth, preferred: option.implicitWidth, stretch: 0 })
    height: 30
    focusPolicy: Qt.TabFocus
    readonly property bool pressedBySpace: true
    // Readable on the window's dark background.
    palette.windowText: "#dddddd"
}
