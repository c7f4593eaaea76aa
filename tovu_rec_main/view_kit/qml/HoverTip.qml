pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

// The window's hover tooltip: shown once the pointer rests 500 ms over its
// parent (every move starts the wait again), 8 px below and right of the
// pointer, hidden when the pointer leaves. A click does not close it. The text
// is plain text. The tooltip itself is made the first time it is to show
// (most never do), and the wait is kept by one clock for all tooltips, so a
// list of rows with tips stays cheap to create. An area over several cells
// sets `text` to the cell's tip and calls restAgain() when the cell changes.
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
        if (!area.shown) HoverRest.restart(area, area.delay)
    }
    onEntered: HoverRest.restart(area, area.delay)
    onExited: {
        HoverRest.stop(area)
        if (area.tip !== null) area.tip.close()
    }

    // The pointer now shows something else (one area over several cells):
    // the tooltip closes and the rest starts again.
    function restAgain() {
        if (area.tip !== null) area.tip.close()
        HoverRest.restart(area, area.delay)
    }

    // The pointer has rested long enough; an empty text shows no tooltip.
    function restDone() {
        if (!area.containsMouse || area.text === "") return
        if (area.tip === null) area.tip = HoverRest.tipMaker.createObject(area, {area: area}) as ToolTip
        area.tip.open()
    }
}
