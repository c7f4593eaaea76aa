import QtQuick
import QtQuick.Layouts
import Tovu.Editor

// A question and up to three answers. A button exists while its text is not
// empty and always answers with its own slot number, wherever it stands.
ColumnLayout {
    id: root

    required property EditorWindowObject ed

    Layout.fillWidth: true
    Layout.fillHeight: true
    spacing: 14

    Text {
        objectName: "MessageText"
        Layout.fillWidth: true
        Layout.fillHeight: true
        text: root.ed.messageBox.messageBoxText
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font.pixelSize: 13
        color: "#eeeeee"
        wrapMode: Text.Wrap
        Layout.minimumWidth: 0
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "MessageButton0"
            focusable: true
            visible: text !== ""
            text: root.ed.messageBox.messageBoxButton1Text
            active: true
            onClicked: root.ed.messageBox.messageBoxAnswered(0)
        }
        ToolButton {
            objectName: "MessageButton1"
            focusable: true
            visible: text !== ""
            text: root.ed.messageBox.messageBoxButton2Text
            onClicked: root.ed.messageBox.messageBoxAnswered(1)
        }
        ToolButton {
            objectName: "MessageButton2"
            focusable: true
            visible: text !== ""
            text: root.ed.messageBox.messageBoxButton3Text
            onClicked: root.ed.messageBox.messageBoxAnswered(2)
        }
    }
}
