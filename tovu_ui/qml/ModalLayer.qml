import QtQuick

// The layer of a dialog over the whole window. While it is visible it holds
// the keyboard and the pointer: it takes the focus when it appears (its
// `firstFocus`, else the first control of its Tab chain), Tab and Shift+Tab
// go round its own controls only, Escape raises cancelled(), Return and
// Enter that no control took raise accepted(), and nothing beneath it takes
// a key, a press, the hover or the wheel. When it goes, the focus goes back
// to where it was. Both ways the control that takes the focus shows its
// focus frame, as after a Tab: whoever answers by keyboard sees where the
// keys are. Whoever shows it hides it: the layer never closes itself.
// Its children lie above its shield.
FocusScope {
    id: layer

    // The control that takes the focus when the layer appears.
    property Item firstFocus: null
    signal cancelled()
    signal accepted()
    default property alias content: body.data

    // Where the focus was before the layer took it.
    property Item focusBefore: null

    // The Tab chain runs through the window's items in their order: a fence
    // before and one after the layer's controls send it round to the other
    // end of the layer, so it never leaves.
    Item {
        id: headFence
        activeFocusOnTab: layer.visible
        onActiveFocusChanged: if (activeFocus) layer.later(false)
    }
    MouseArea {
        objectName: "modal_shield"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => { wheel.accepted = true }
    }
    Item {
        id: body
        anchors.fill: parent
    }
    Item {
        id: tailFence
        activeFocusOnTab: layer.visible
        onActiveFocusChanged: if (activeFocus) layer.later(true)
    }

    Keys.onEscapePressed: (event) => {
        event.accepted = true
        layer.cancelled()
    }
    Keys.onReturnPressed: (event) => {
        event.accepted = true
        layer.accepted()
    }
    Keys.onEnterPressed: (event) => {
        event.accepted = true
        layer.accepted()
    }

    // The first (`first`) or the last control of the layer's chain takes the
    // focus; the layer itself when it has none.
    function focusEnd(first: bool) {
        const fence = first ? headFence : tailFence
        const next = fence.nextItemInFocusChain(first)
        if (next && next !== headFence && next !== tailFence) next.forceActiveFocus(Qt.TabFocusReason)
        else layer.forceActiveFocus()
    }
    function take() {
        if (!layer.visible || !layer.Window.window) return
        const current = layer.Window.activeFocusItem
        let inside = current
        while (inside && inside !== layer) inside = inside.parent
        if (inside === layer) return
        layer.focusBefore = current
        if (layer.firstFocus && layer.firstFocus.visible && layer.firstFocus.enabled)
            layer.firstFocus.forceActiveFocus(Qt.TabFocusReason)
        else layer.focusEnd(true)
    }
    function giveBack() {
        const before = layer.focusBefore
        layer.focusBefore = null
        if (before && before.visible) before.forceActiveFocus(Qt.TabFocusReason)
    }

    // What the fences and the layer's appearance ask for is done once the
    // focus change or the creation that asked for it is over.
    property string pending: ""
    function later(first: bool) {
        layer.pending = first ? "first" : "last"
        afterwards.restart()
    }
    Timer {
        id: afterwards
        interval: 0
        onTriggered: {
            const what = layer.pending
            layer.pending = ""
            if (what === "first") layer.focusEnd(true)
            else if (what === "last") layer.focusEnd(false)
            else layer.take()
        }
    }
    onVisibleChanged: {
        if (!visible) {
            layer.giveBack()
            return
        }
        layer.pending = ""
        afterwards.restart()
    }
    Component.onCompleted: afterwards.restart()
}
