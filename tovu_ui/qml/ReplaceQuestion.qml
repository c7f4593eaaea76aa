import QtQuick
import QtQuick.Controls

// The question before a chosen file is replaced, drawn inside the window
// that asks and in its look. It is answered by its buttons or Escape (as
// "Abbrechen"); a press beside it answers nothing.
Dialog {
    id: ask
    objectName: "replace_dialog"

    property alias question: label.text
    property bool dark: false

    readonly property color ground: dark ? "#262626" : "#f6f6f6"
    readonly property color ink: dark ? "#eeeeee" : "#1a1a1a"

    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.max(0, Math.min((Overlay.overlay ? Overlay.overlay.width : 520) - 40, 480))

    palette.window: ask.ground
    palette.windowText: ask.ink
    palette.base: ask.dark ? "#1b1b1b" : "#ffffff"
    palette.text: ask.ink
    palette.button: ask.dark ? "#3a3a3a" : "#e4e4e4"
    palette.buttonText: ask.ink
    palette.highlight: ask.dark ? "#2d5a8a" : "#1a5fb4"
    palette.highlightedText: "#ffffff"
    palette.light: ask.dark ? "#4a4a4a" : "#ffffff"
    palette.midlight: ask.dark ? "#404040" : "#eeeeee"
    palette.mid: ask.dark ? "#303030" : "#b8b8b8"
    palette.dark: ask.dark ? "#1e1e1e" : "#9a9a9a"
    palette.shadow: "#000000"

    background: Rectangle {
        objectName: "replace_box"
        color: ask.ground
        border.width: 1
        border.color: ask.dark ? "#6a6a6a" : "#8c8c8c"
        radius: 6
    }

    Label {
        id: label
        objectName: "replace_question"
        width: ask.availableWidth
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: ask.ink
        font.pixelSize: 13
    }

    footer: Item {
        implicitHeight: answers.implicitHeight + 24
        Row {
            id: answers
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Button {
                objectName: "replace_confirm"
                text: "Ersetzen"
                onClicked: ask.accept()
            }
            Button {
                objectName: "replace_cancel"
                text: "Abbrechen"
                onClicked: ask.reject()
            }
        }
    }
}
