import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The window's push button: optional 16 × 16 icon before optional text, at least
// 32 × 32, as tall as its row, not stretching. Return or Space activates it while
// it has the focus; a disabled button does nothing.
Button {
    id: button
    // Name of an icon in icons/ (empty: no icon).
    property string iconName: ""

    icon.source: iconName.length > 0 ? Icons.source(iconName) : ""
    icon.width: 16
    icon.height: 16
    icon.color: "transparent"
    padding: 5
    leftPadding: 12
    rightPadding: 12
    spacing: 4
    implicitWidth: Math.max(32, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(32, implicitContentHeight + topPadding + bottomPadding)
    Layout.fillHeight: true
    Layout.fillWidth: false
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
}
