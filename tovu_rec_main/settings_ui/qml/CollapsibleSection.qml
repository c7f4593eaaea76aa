// Heading of a collapsible block: "▶"/"▼" and the title over a thin line. A
// click on the header row, or Space/Return while it has the keys (it is a
// Tab stop and then shows a frame), flips `collapsed` and raises `toggled`.
// The block's content is not a child: its owner shows it while `collapsed`
// is false.
import QtQuick
import Tovu.Ui
import QtQuick.Layouts

Item {
    id: root

    property string title: ""
    property bool collapsed: true
    signal toggled()
    // The frame is drawn whenever the header has the keys: a click does not
    // give them to it, so only the keyboard brings it.
    readonly property bool visualFocus: activeFocus

    function flip() {
        root.collapsed = !root.collapsed;
        root.toggled();
    }

    activeFocusOnTab: true
    Keys.onSpacePressed: root.flip()
    Keys.onReturnPressed: root.flip()
    Keys.onEnterPressed: root.flip()
    Accessible.role: Accessible.Button
    Accessible.name: root.title
    Accessible.onPressAction: root.flip()

    implicitWidth: header.implicitWidth
    implicitHeight: 40
    Layout.fillWidth: true
    Layout.minimumHeight: 40
    Layout.maximumHeight: 40

    ColumnLayout {
        anchors.fill: parent
        spacing: 4

        Item {
            Layout.fillWidth: true
            Layout.minimumHeight: 6
            Layout.maximumHeight: 6
        }
        MouseArea {
            id: header
            objectName: "header"
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitWidth: row.implicitWidth
            onClicked: root.flip()

            Rectangle {
                objectName: "focus_frame"
                anchors.fill: parent
                anchors.leftMargin: -4
                anchors.rightMargin: -4
                visible: root.visualFocus
                color: "transparent"
                border.width: 2
                border.color: Theme.accent
                radius: 2
            }
            RowLayout {
                id: row
                anchors.fill: parent
                spacing: 4

                Text {
                    objectName: "glyph"
                    Layout.fillHeight: true
                    text: root.collapsed ? "▶" : "▼"
                    font.pixelSize: 12
                    color: Theme.sectionHeading
                    verticalAlignment: Text.AlignVCenter
                }
                Text {
                    objectName: "title"
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    text: root.title
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    color: Theme.sectionHeading
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.minimumHeight: 2
            Layout.maximumHeight: 2
            color: "#3a4a6a"
        }
    }
}
