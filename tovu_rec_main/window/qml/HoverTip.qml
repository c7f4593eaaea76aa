import QtQuick
import QtQuick.Controls

// The window's hover tooltip: shown once the pointer rests 500 ms over its
// parent (every move starts the wait again), 8 px below and right of the
// pointer, hidden when the pointer leaves. A click does not close it. The text
// is plain text.
MouseArea {
    id: area
    property string text: ""
    property int delay: 500

    anchors.fill: parent
    hoverEnabled: true
    acceptedButtons: Qt.NoButton

    property point restAt: Qt.point(0, 0)
    // Whether the tooltip shows, and where (for tests and layouts).
    readonly property bool shown: tip.visible
    readonly property point tipAt: Qt.point(tip.x, tip.y)
    onPositionChanged: (mouse) => {
        restAt = Qt.point(mouse.x, mouse.y)
        if (!tip.visible) rest.restart()
    }
    onEntered: rest.restart()
    onExited: {
        rest.stop()
        tip.close()
    }

    Timer {
        id: rest
        interval: area.delay
        onTriggered: if (area.containsMouse) tip.open()
    }
    ToolTip {
        id: tip
        objectName: "hover_tip"
        x: area.restAt.x + 8
        y: area.restAt.y + 8
        closePolicy: Popup.NoAutoClose
        contentItem: Text {
            text: area.text
            textFormat: Text.PlainText
            color: tip.palette.toolTipText
        }
    }
}
