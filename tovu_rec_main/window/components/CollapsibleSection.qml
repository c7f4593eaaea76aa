// Heading of a collapsible block: "▶"/"▼" and the title over a thin line. A
// click on the header row flips `collapsed` and raises `toggled`. The block's
// content is not a child: its owner shows it while `collapsed` is false.
import QtQuick
import Tovu.Ui
import QtQuick.Layouts

Item {
    id: root

    property string title: ""
    property bool collapsed: true
    signal toggled()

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
            onClicked: {
                root.collapsed = !root.collapsed;
                root.toggled();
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
                    color: Theme.section_heading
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
                    color: Theme.section_heading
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
