import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovu.Editor

// A running job: a busy spinner beside its title, its progress lines so far,
// and "Abbrechen" for a job that can be stopped.
ColumnLayout {
    id: root

    required property EditorWindowObject ed

    Layout.fillWidth: true
    Layout.fillHeight: true
    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 14

        BusyIndicator {
            objectName: "ProgressSpinner"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignTop
            running: true
            Accessible.role: Accessible.ProgressBar
        }
        Text {
            objectName: "ProgressTitle"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            Layout.minimumHeight: 28
            text: root.ed.progress.progressText
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.pixelSize: 13
            color: "#eeeeee"
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            Layout.minimumWidth: 0
        }
    }

    Text {
        objectName: "ProgressLines"
        visible: root.ed.progress.progressLogText !== ""
        Layout.fillWidth: true
        Layout.fillHeight: true
        text: root.ed.progress.progressLogText
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font.pixelSize: 12
        color: "#99cc99"
        wrapMode: Text.Wrap
        Layout.minimumWidth: 0
    }

    RowLayout {
        visible: root.ed.progress.progressCancellable
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "ProgressCancel"
            focusable: true
            text: "Abbrechen"
            onClicked: root.ed.progress.jobCancelClicked()
        }
    }
}
