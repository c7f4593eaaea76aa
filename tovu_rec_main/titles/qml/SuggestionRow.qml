import QtQuick
import QtQuick.Controls

// One suggestion button of the popup. It takes no focus (the field keeps
// it); a click or the accessibility default action chooses it.
Button {
    id: button
    objectName: "SuggestionRow"
    property bool highlightedRow: false
    focusPolicy: Qt.NoFocus
    implicitHeight: Math.max(32, implicitContentHeight + topPadding + bottomPadding)
    highlighted: highlightedRow
    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        color: button.highlightedRow ? "#ffffff" : "#dddddd"
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 3
        color: button.highlightedRow ? "#1a4a6e" : button.hovered ? "#3a3a3a" : "#2c2c2c"
        border.width: 1
        border.color: "#555555"
    }
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
}
