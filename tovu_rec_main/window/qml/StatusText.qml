import QtQuick
import QtQuick.Layouts
import TovuRecMain
import Tovu.Ui

// A status text in a place of its own: the slot's width does not follow the
// text, so nothing beside it moves when the text appears or changes. A text
// longer than the slot, or of several lines, is cut with "…" on its first
// line and shown whole in the tooltip.
Text {
    id: status
    // Width the slot asks for; it may shrink to `slot_minimum` in a narrow row.
    property real slot_width: 160
    property real slot_minimum: 60

    textFormat: Text.PlainText
    color: Theme.text
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    maximumLineCount: 1
    Layout.fillHeight: true
    Layout.fillWidth: true
    Layout.preferredWidth: slot_width
    Layout.minimumWidth: slot_minimum
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    HoverTip {
        objectName: "status_tip"
        text: status.truncated ? status.text : ""
        enabled: status.truncated
    }
}
