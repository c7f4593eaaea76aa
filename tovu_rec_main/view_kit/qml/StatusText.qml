import QtQuick
import QtQuick.Layouts
import Tovu.Ui

// A status text in a place of its own: the slot's width does not follow the
// text, so nothing beside it moves when the text appears or changes. With
// `lines` above 1 the place is that many lines high and the text wraps in
// it. A text longer than its place is cut with "…" on its last line and
// shown whole in the tooltip; with `grows` the place grows with the text up
// to `maxLines` lines, so that it is read whole without hovering.
Text {
    id: status
    // Width the slot asks for; it may shrink to `slotMinimum` in a narrow row.
    property real slotWidth: 160
    property real slotMinimum: 60
    property int lines: 1
    property bool grows: false
    property int maxLines: lines

    textFormat: Text.PlainText
    color: Theme.text
    verticalAlignment: lines > 1 ? Text.AlignTop : Text.AlignVCenter
    elide: Text.ElideRight
    wrapMode: lines > 1 || grows ? Text.Wrap : Text.NoWrap
    maximumLineCount: grows ? Math.max(maxLines, lines) : lines
    Layout.preferredHeight: lines > 1 || grows
                            ? Math.max(Math.ceil(lineMetrics.lineSpacing) * lines, grows ? implicitHeight : 0) : -1
    Layout.minimumHeight: lines > 1 ? Layout.preferredHeight : 0
    Layout.fillHeight: true
    Layout.fillWidth: true
    Layout.preferredWidth: slotWidth
    Layout.minimumWidth: slotMinimum
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    FontMetrics {
        id: lineMetrics
        font: status.font
    }
    HoverTip {
        objectName: "status_tip"
        text: status.truncated ? status.text : ""
        enabled: status.truncated
    }
}
