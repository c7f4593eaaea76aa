// Red banner shown while the working drive is nearly full.
import QtQuick
import QtQuick.Layouts

Rectangle {
    color: "#f44336"
    radius: 4
    border.width: 0
    implicitHeight: 30
    implicitWidth: warning.implicitWidth
    Layout.minimumWidth: Math.ceil(warning.implicitWidth)
    Accessible.ignored: true

    Text {
        id: warning
        objectName: "low_disk_warning_text"
        text: "⚠ WENIG SPEICHER! Bitte Speicher freigeben."
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
        color: "#ffffff"
        font.weight: 700
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        x: (parent.width - width) / 2
        y: (30 - height) / 2
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
