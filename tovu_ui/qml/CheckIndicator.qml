import QtQuick
import QtQuick.Controls

// The box of a check box whose frame can be seen in both colour schemes
// (the style's own frame nearly vanishes on a dark window): set as the
// check box's indicator, with the check box as `control`.
Rectangle {
    id: box
    required property CheckBox control

    x: control.text.length > 0 ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                               : control.leftPadding + (control.availableWidth - width) / 2
    y: control.topPadding + (control.availableHeight - height) / 2
    implicitWidth: 14
    implicitHeight: 14
    radius: 2
    color: control.down ? Theme.checkFillDown : Theme.checkFill
    border.width: control.visualFocus ? 2 : 1
    border.color: control.visualFocus ? Theme.accent : Theme.checkFrame
    opacity: control.enabled ? 1.0 : 0.5

    Text {
        anchors.centerIn: parent
        visible: box.control.checked
        text: "✓"
        font.pixelSize: 12
        font.bold: true
        color: Theme.checkMark
    }
}
