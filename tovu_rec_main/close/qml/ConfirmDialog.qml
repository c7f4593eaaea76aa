import QtQuick
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Close
import Tovu.Ui

// The confirmation dialog: exists while confirmVisible is true, above
// everything, and holds the keyboard meanwhile; cancel (also a click on the
// backdrop, Escape) and accept raise their callbacks. Return answers with the
// default button, which has the focus when the dialog opens: accept, or
// cancel where the question says so (confirmCancelDefault).
ModalLayer {
    id: slot
    objectName: "confirm_dialog"
    required property ConfirmModel confirm
    visible: confirm.confirmVisible
    z: 1000
    firstFocus: slot.confirm.confirmCancelDefault ? cancelButton : acceptButton
    onCancelled: slot.confirm.confirmCancel()
    onAccepted: {
        if (slot.confirm.confirmCancelDefault) slot.confirm.confirmCancel()
        else slot.confirm.confirmAccept()
    }

    Item {
        anchors.fill: parent

        Rectangle {
            objectName: "confirm_backdrop"
            anchors.fill: parent
            color: "#8c000000"
            MouseArea {
                anchors.fill: parent
                // What lies beneath neither lights up nor shows its tooltip.
                hoverEnabled: true
                onClicked: slot.confirm.confirmCancel()
            }
        }
        Rectangle {
            objectName: "confirm_box"
            anchors.centerIn: parent
            // 20 px margins in narrow windows, else 460 px; as tall as its content.
            width: Math.min(parent.width - 40, 460)
            height: content.implicitHeight + 40
            radius: 8
            color: Theme.palette.window
            border.width: 1
            border.color: Theme.frameBorder
            // Clicks and the hover on the box do not reach the backdrop.
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
            }
            ColumnLayout {
                id: content
                anchors.fill: parent
                anchors.margins: 20
                spacing: 14
                // One line, neither wrapped nor shortened.
                Text {
                    objectName: "confirm_title"
                    text: slot.confirm.confirmTitle
                    font.pixelSize: Theme.dialogTitleFontSize
                    font.weight: 700
                    color: Theme.text
                    textFormat: Text.PlainText
                    wrapMode: Text.NoWrap
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "confirm_text"
                    text: slot.confirm.confirmText
                    color: Theme.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                RowLayout {
                    spacing: 12
                    Layout.fillWidth: true
                    Item {
                        Layout.fillWidth: true
                    }
                    PushButton {
                        id: cancelButton
                        objectName: "confirm_cancel_button"
                        text: slot.confirm.confirmCancelText
                        onClicked: slot.confirm.confirmCancel()
                    }
                    PushButton {
                        id: acceptButton
                        objectName: "confirm_accept_button"
                        text: slot.confirm.confirmAcceptText
                        onClicked: slot.confirm.confirmAccept()
                    }
                }
            }
        }
    }
}
