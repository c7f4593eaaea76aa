// The editor's one button: a 16 px picture and an optional label on a
// rounded background, 30 px high and exactly as wide as its content. Its own
// `enabled` gates the click and dims it, while the pointer area stays live,
// so hover and tooltip work on a disabled button. It has no pressed look;
// `active` paints the on-state of a toggle. A `focusable` button is reached
// with Tab, shows the focus with a frame and is pressed with Return, Enter or
// Space.
import QtQuick

Item {
    id: root

    property url icon
    property string text
    property string tooltip
    // Deliberately not the item's own flag: that would switch off hover.
    property bool enabled: true
    property bool active: false
    property int tooltipDelay: 500
    property bool focusable: false
    // Space presses the focused button instead of playing.
    readonly property bool pressedBySpace: root.focusable

    signal clicked()

    readonly property bool hasIcon: picture.status === Image.Ready && picture.implicitWidth > 0
    readonly property bool hasLabel: root.text !== ""
    readonly property bool hovered: touch.containsMouse

    implicitWidth: !hasIcon && !hasLabel ? 16
                 : 16 + (hasIcon ? 16 : 0) + (hasLabel ? label.implicitWidth : 0) + (hasIcon && hasLabel ? 4 : 0)
    implicitHeight: 30
    width: implicitWidth
    height: 30
    opacity: root.enabled ? 1.0 : 0.4
    activeFocusOnTab: root.focusable
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space) return
        event.accepted = true
        if (root.enabled) root.clicked()
    }

    Rectangle {
        id: background
        objectName: "background"
        anchors.fill: parent
        radius: 4
        color: root.active ? "#2d5a8a" : root.hovered && root.enabled ? "#3a3a3a" : "#2b2b2b"
        border.width: root.activeFocus ? 2 : 0
        border.color: "#5fa8e8"

        Image {
            id: picture
            objectName: "icon"
            x: 8
            y: 7
            width: 16
            height: 16
            visible: root.hasIcon
            source: root.icon
            sourceSize.width: 16
            sourceSize.height: 16
            fillMode: Image.PreserveAspectFit
            Accessible.role: Accessible.Graphic
        }

        Text {
            id: label
            objectName: "label"
            visible: root.hasLabel
            x: root.hasIcon ? 28 : 8
            height: 30
            text: root.text
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: "#dddddd"
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        MouseArea {
            id: touch
            objectName: "pointer"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            onClicked: {
                if (root.enabled)
                    root.clicked();
            }
        }

        TooltipArea {
            objectName: "tooltip_area"
            anchors.fill: parent
            text: root.tooltip
            delay: root.tooltipDelay
            hovered: touch.containsMouse && root.tooltip !== ""
            pointer: Qt.point(touch.mouseX, touch.mouseY)
        }
    }
}
