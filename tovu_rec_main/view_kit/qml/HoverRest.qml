pragma Singleton

import QtQuick
import QtQuick.Controls

// The one rest clock of the window's hover tooltips and the maker of their
// tips: the pointer rests on one HoverTip at a time, so the many tooltip
// areas of a list share them instead of each carrying its own.
QtObject {
    id: clock

    // The area the pointer rests on (null when none, also once that area is
    // destroyed).
    property HoverTip resting: null

    property Timer timer: Timer {
        onTriggered: if (clock.resting !== null) clock.resting.restDone()
    }

    property Component tipMaker: Component {
        ToolTip {
            id: made
            required property HoverTip area
            objectName: "hover_tip"
            x: made.area.restAt.x + 8
            y: made.area.restAt.y + 8
            closePolicy: Popup.NoAutoClose
            contentItem: Text {
                text: made.area.text
                textFormat: Text.PlainText
                color: made.palette.toolTipText
            }
        }
    }

    // The rest on `area` starts again.
    function restart(area: HoverTip, delay: int) {
        clock.resting = area
        clock.timer.interval = delay
        clock.timer.restart()
    }
    // The pointer left `area`.
    function stop(area: HoverTip) {
        if (clock.resting !== area) return
        clock.timer.stop()
        clock.resting = null
    }
}
