// Red banner shown while the working drive is nearly full.
import QtQuick
import QtQuick.Layouts
import Tovu.Ui

Rectangle {
    color: Theme.alarm
    radius: 4
    implicitHeight: 30
    implicitWidth: warning.implicitWidth + 2 * Theme.spacing
    Layout.minimumWidth: implicitWidth
    Accessible.ignored: true

    Text {
        id: warning
        objectName: "low_disk_warning_text"
        anchors.centerIn: parent
        text: "⚠ WENIG SPEICHER! Bitte Speicher freigeben."
        textFormat: Text.PlainText
        color: Theme.alarmText
        font.weight: Theme.bold
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
