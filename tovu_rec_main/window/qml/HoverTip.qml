pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

// The window's hover tooltip: shown once the pointer rests 500 ms over its
// parent (every move starts the wait again), 8 px below and right of the
// pointer, hidden when the pointer leaves. A click does not close it. The text
// is plain text. The tooltip itself is made the first time it is to show
// (most never do), so a list of rows with tips stays cheap to create.
MouseArea {
    id: area
    property string text: ""
    property int delay: 500

    anchors.fill: parent
    hoverEnabled: true
    acceptedButtons: Qt.NoButton

    property point restAt: Qt.point(0, 0)
    property ToolTip tip: null
    // Whether the tooltip shows, and where (for tests and layouts).
    readonly property bool shown: area.tip !== null && area.tip.visible
    readonly property point tipAt: area.tip !== null ? Qt.point(area.tip.x, area.tip.y) : Qt.point(0, 0)
    onPositionChanged: (mouse) => {
        restAt = Qt.point(mouse.x, mouse.y)
        if (!area.shown) rest.restart()
    }
    onEntered: rest.restart()
    onExited: {
        rest.stop()
        if (area.tip !== null) area.tip.close()
    }

    Timer {
        id: rest
        interval: area.delay
        onTriggered: {
            if (!area.containsMouse) return
            if (area.tip === null) area.tip = tipMaker.createObject(area)
            area.tip.open()
        }
    }
    Component {
        id: tipMaker
        ToolTip {
            id: made
            objectName: "hover_tip"
            x: area.restAt.x + 8
            y: area.restAt.y + 8
            closePolicy: Popup.NoAutoClose
            contentItem: Text {
                text: area.text
                textFormat: Text.PlainText
                color: made.palette.toolTipText
            }
        }
    }
}
