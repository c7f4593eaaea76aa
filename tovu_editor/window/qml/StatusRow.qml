import QtQuick
import QtQuick.Layouts
import Tovu.Editor

// Cursor position and selection at the left, status, the active document's
// notices and file information at the right. Where one line has no room for
// the right group beside the left one (a narrow window, a long selection),
// the right group takes a second line of the whole width. The status text
// and the notices take one line where they have room (a line break in them
// shows as a blank) and wrap onto more lines where they have not: the row
// grows, the text shows whole. Their tooltips show them line breaks and all,
// as plain text (it may come from outside, an ffmpeg error for one).
Item {
    id: row
    required property EditorWindowObject ed

    objectName: "StatusRow"
    readonly property real spacing: 16
    // The least width of a status text or notice that wraps.
    readonly property real wrapWidth: 200
    // What the right group needs at the least: its wrapping texts at their
    // least width, the file information whole (the spacer before them takes
    // a spacing too).
    readonly property real rightLeast: spacing + Math.min(status.wholeWidth, wrapWidth)
                                       + (notice.visible ? spacing + Math.min(notice.wholeWidth, wrapWidth) : 0)
                                       + spacing + fileInfo.wholeWidth
    // And what it needs with every text on one line.
    readonly property real rightWhole: spacing + status.wholeWidth + (notice.visible ? spacing + notice.wholeWidth : 0)
                                       + spacing + fileInfo.wholeWidth
    // Two lines where one has no room for the right group even with its texts
    // wrapped, or where the second line would show them unwrapped.
    readonly property bool twoLines: leftRow.implicitWidth + spacing + rightLeast > width
                                     || (leftRow.implicitWidth + spacing + rightWhole > width && rightWhole <= width)
    implicitHeight: twoLines ? leftRow.implicitHeight + rightRow.implicitHeight
                             : Math.max(leftRow.implicitHeight, rightRow.implicitHeight)

    // Widths in whole pixels, rounded up as the layout rounds them: a text
    // given its width rounded down would wrap its last word.
    component StatusText: Text {
        readonly property real wholeWidth: Math.ceil(implicitWidth)
        Layout.preferredHeight: 22
        Layout.minimumWidth: wholeWidth
        Layout.preferredWidth: wholeWidth
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        font.pixelSize: 12
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    RowLayout {
        id: leftRow
        spacing: row.spacing
        x: 0
        y: row.twoLines ? 0 : (row.height - height) / 2
        width: implicitWidth
        height: implicitHeight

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
    }

    RowLayout {
        id: rightRow
        spacing: row.spacing
        x: row.twoLines ? 0 : leftRow.width + row.spacing
        y: row.twoLines ? leftRow.height : (row.height - height) / 2
        width: row.width - x
        height: implicitHeight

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
            Layout.minimumWidth: Math.min(wholeWidth, row.wrapWidth)
            Layout.fillWidth: true
            Layout.maximumWidth: wholeWidth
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
            Layout.minimumWidth: Math.min(wholeWidth, row.wrapWidth)
            Layout.fillWidth: true
            Layout.maximumWidth: wholeWidth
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
            id: fileInfo
            objectName: "FileInfoText"
            text: row.ed.status.fileInfoText
            color: "#888888"
        }
    }
}
