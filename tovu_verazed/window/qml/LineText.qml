// One line of plain text that never wraps or elides: its natural size is
// also its minimum size in a layout.
import QtQuick
import QtQuick.Layouts
import Tovu.Ui

Text {
    textFormat: Text.PlainText
    wrapMode: Text.NoWrap
    elide: Text.ElideNone
    verticalAlignment: Text.AlignVCenter
    color: Theme.backgroundText
    Layout.minimumWidth: Math.ceil(implicitWidth)
    Layout.minimumHeight: Math.ceil(implicitHeight)
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
