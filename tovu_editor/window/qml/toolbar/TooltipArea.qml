pragma ComponentBehavior: Bound
// Shows its host's tooltip once the pointer has rested over the host for
// `delay` ms: 8 px below the pointer, following it, kept inside the window.
// The host reports `hovered` and `pointer` (its own coordinates) from a
// pointer area that takes no event away from anything. The box exists only
// while it is shown; leaving the host, an empty text or the host going away
// closes it. Presses and keys leave it open.
import QtQuick

Item {
    id: area

    property string text
    property int delay: 500
    property bool hovered: false
    property point pointer: Qt.point(0, 0)
    // The scheme of the desktop, read from the palette's window colour.
    property bool darkScheme: palette.window.hslLightness < 0.5

    readonly property bool shown: area.box !== null
    property Item box: null

    function open() {
        area.close();
        const layer = area.Window.window ? area.Window.window.contentItem : null;
        if (layer)
            area.box = boxComponent.createObject(layer);
    }

    function close() {
        if (area.box !== null) {
            area.box.visible = false;
            area.box.parent = null;
            area.box.destroy();
            area.box = null;
        }
    }

    onHoveredChanged: {
        if (area.hovered) {
            if (area.delay > 0)
                timer.restart();
            else
                area.open();
        } else {
            timer.stop();
            area.close();
        }
    }
    onPointerChanged: {
        if (area.hovered && !area.shown && area.delay > 0)
            timer.restart();
    }
    onTextChanged: {
        if (area.text === "")
            area.close();
    }
    Component.onCompleted: {
        if (area.hovered)
            area.hoveredChanged();
    }
    Component.onDestruction: area.close()

    Timer {
        id: timer
        objectName: "tooltip_timer"
        interval: Math.max(area.delay, 0)
        onTriggered: {
            if (area.hovered)
                area.open();
        }
    }

    Component {
        id: boxComponent

        ToolTipBox {
            readonly property point anchor: area.mapToItem(parent, area.pointer.x, area.pointer.y + 8)
            objectName: "tooltip"
            z: 1000000
            text: area.text
            darkScheme: area.darkScheme
            maximumWidth: parent ? parent.width : 1e9
            x: Math.max(0, Math.min(anchor.x, (parent ? parent.width : 0) - width))
            y: Math.max(0, Math.min(anchor.y, (parent ? parent.height : 0) - height))
        }
    }
}
