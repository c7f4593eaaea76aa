import QtQuick

// Keeps the focus of a window seen: when the window is made active again
// (after another window had the keys), the control that has its keys shows
// its focus frame once more, as after a Tab; the window's activation alone
// would leave the frame off.
Item {
    id: keeper

    required property Window window

    visible: false

    Connections {
        target: keeper.window
        function onActiveChanged() {
            if (keeper.window.active) again.restart()
        }
    }
    // Once the activation's own focus change is over.
    Timer {
        id: again
        interval: 0
        onTriggered: {
            const item = keeper.window.activeFocusItem
            // Controls have a visualFocus; other items show their focus themselves.
            if (!item || item["visualFocus"] !== false) return
            item.focus = false
            item.forceActiveFocus(Qt.TabFocusReason)
        }
    }
}
