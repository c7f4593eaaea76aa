import QtQuick
import QtQuick.Layouts
import Tovu.Editor

// Cursor position and selection at the left, status, the active document's
// notices and file information at the right. The status text and the
// notices take one line where the row has room (a line break in them shows
// as a blank) and wrap onto more lines where it has not: the row grows, the
// text shows whole. Their tooltips show them line breaks and all, as plain
// text (it may come from outside, an ffmpeg error for one).
RowLayout {
    id: row
    required property EditorWindowObject ed

    objectName: "StatusRow"
    spacing: 16
    // The least width of a status text or notice that wraps.
    readonly property real wrapWidth: 200

    component StatusText: Text {
        Layout.preferredHeight: 22
        Layout.minimumWidth: implicitWidth
        Layout.preferredWidth: implicitWidth
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        font.pixelSize: 12
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    StatusText {
        objectName: "CursorPositionText"
        text: row.ed.status.cursorPositionText
        color: "#bbbbbb"
    }
    StatusText {
        objectName: "SelectionText"
        text: row.ed.status.selectionText
        color: "#8ab4f8"
    }
    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Layout.preferredWidth: 0
    }
    StatusText {
        id: status
        objectName: "StatusText"
        text: row.ed.status.statusText.replace(/[\r\n]+/g, " ")
        color: "#dd9900"
        Layout.minimumWidth: Math.min(implicitWidth, row.wrapWidth)
        Layout.fillWidth: true
        Layout.maximumWidth: implicitWidth
        Layout.preferredHeight: Math.max(22, Math.ceil(contentHeight))
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap

        HoverHandler {
            id: statusHover
        }
        TooltipArea {
            objectName: "StatusTooltip"
            anchors.fill: parent
            text: row.ed.status.statusText !== status.text ? row.ed.status.statusText : ""
            hovered: statusHover.hovered && text !== ""
            pointer: statusHover.point.position
        }
    }
    // What the active document carries (a file shorter than its header
    // says, damaged samples, a lock), kept beside the status line.
    StatusText {
        id: notice
        objectName: "NoticeText"
        visible: text.length > 0
        text: row.ed.status.noticeText.replace(/[\r\n]+/g, " ")
        color: "#ffb74d"
        Layout.minimumWidth: Math.min(implicitWidth, row.wrapWidth)
        Layout.fillWidth: true
        Layout.maximumWidth: implicitWidth
        Layout.preferredHeight: Math.max(22, Math.ceil(contentHeight))
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap

        HoverHandler {
            id: noticeHover
        }
        TooltipArea {
            objectName: "NoticeTooltip"
            anchors.fill: parent
            text: row.ed.status.noticeText !== notice.text ? row.ed.status.noticeText : ""
            hovered: noticeHover.hovered && text !== ""
            pointer: noticeHover.point.position
        }
    }
    StatusText {
        objectName: "FileInfoText"
        text: row.ed.status.fileInfoText
        color: "#888888"
    }
}
