import QtQuick
import QtQuick.Layouts
import TovuRecMain.LiveView
import Tovu.Ui

// The 6 px strip between the left column and the right panel; dragging it
// resizes the right panel.
Rectangle {
    id: splitter
    objectName: "panel_splitter"
    required property ViewModel view
    color: Theme.splitter
    Layout.preferredWidth: 6
    Layout.minimumWidth: 6
    Layout.maximumWidth: 6

    MouseArea {
        id: touch
        objectName: "panel_splitter_touch"
        property real pressX: 0
        anchors.fill: parent
        cursorShape: Qt.SizeHorCursor
        onPressed: (mouse) => { pressX = mouse.x }
        onPositionChanged: (mouse) => {
            if (pressed) splitter.view.dragSplitter(pressX, mouse.x)
        }
    }
}
