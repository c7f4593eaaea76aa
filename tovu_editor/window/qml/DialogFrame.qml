import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovu.Ui

// The frame every dialog overlay shares: a backdrop over the whole window
// and a centred panel holding the dialog's rows, on the kit's modal layer
// (the dialog holds the keyboard; nothing beneath takes a key, a press, the
// hover or the wheel; Escape and Return raise cancelled() and accepted()).
// A panel taller than the window leaves 20 px to its edges and scrolls. Its
// children become the rows of the panel's column.
ModalLayer {
    id: frame

    // Title row at the top of the panel; none while empty.
    property string title: ""
    // Largest panel width; the panel keeps 20 px to each window edge.
    property real maxWidth: 440
    // Spacing between the rows of the panel's column.
    property real contentSpacing: 12
    // Whether the backdrop dims the window beneath (it stays modal either way).
    property bool dimmed: true
    default property alias rows: column.data
    readonly property alias panel: panel

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0

    Rectangle {
        objectName: "DialogBackdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 140 / 255)
        visible: frame.dimmed
    }

    Rectangle {
        id: panel
        objectName: "DialogPanel"
        // The panel is 32 px taller than its padded column asks for; the
        // column spans the panel (16 px padding), so the surplus goes to the
        // rows that may grow (text rows keep their text at the top) and the
        // buttons stand 16 px above the lower edge.
        readonly property real wanted: column.implicitHeight + 64
        width: Math.max(0, Math.min(frame.width - 40, frame.maxWidth))
        height: Math.max(0, Math.min(wanted, frame.height - 40))
        x: (frame.width - width) / 2
        y: (frame.height - height) / 2
        color: "#262626"
        border.width: 1
        border.color: "#555555"
        radius: 8

        Flickable {
            id: scroll
            objectName: "DialogScroll"
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: panel.wanted
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick
            interactive: contentHeight > height + 0.5
            ScrollBar.vertical: ScrollBar {
                objectName: "DialogScrollBar"
                policy: scroll.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            ColumnLayout {
                id: column
                x: 16
                y: 16
                width: Math.max(0, panel.width - 32)
                height: Math.max(0, panel.wanted - 32)
                spacing: frame.contentSpacing

                Text {
                    objectName: "DialogTitle"
                    visible: frame.title.length > 0
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: frame.title
                    textFormat: Text.PlainText
                    color: "#eeeeee"
                    font.pixelSize: 15
                    font.bold: true
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
