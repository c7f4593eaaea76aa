// Bar that resolves the first undetermined marker: its time, "Verschieben mit
// Klick" and the buttons "Gehe zu Marker", "Löschen" and the four types. Every
// button passes `markerId` as it is at the click.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls

Rectangle {
    id: root

    property int markerId: -1
    property string timeText: ""
    property bool moveByClick: false

    signal selectMarker(int markerId)
    signal deleteMarker(int markerId)
    signal changeMarkerType(int markerId, int type)
    signal moveByClickToggled(bool checked)

    color: "#2a3a2a"
    radius: 4
    implicitWidth: row.implicitWidth + 8
    implicitHeight: Math.max(row.implicitHeight, 32) + 8
    Layout.minimumWidth: row.Layout.minimumWidth + 8
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight

    component PanelButton: Button {
        property string iconName: ""
        Layout.fillHeight: true
        Layout.minimumWidth: Math.max(32, implicitWidth)
        icon.source: MarkerIcons.source(iconName, "transparent")
        icon.color: "transparent"
        icon.width: 16
        icon.height: 16
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 4
        spacing: 6

        // Where the row is short of width, the time goes on a line of its
        // own below the words, so that every button keeps its place in the
        // row. The time is never cut: a narrower window scrolls the panel.
        Text {
            id: timeLabel
            objectName: "time_label"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: Math.ceil(Math.max(wordsWidth.advanceWidth, timeWidth.advanceWidth)) + 2
            text: "Unbestimmt bei " + root.timeText
            textFormat: Text.PlainText
            color: "#aaaaaa"
            font.pixelSize: 13
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignVCenter
            TextMetrics {
                id: wordsWidth
                font: timeLabel.font
                text: "Unbestimmt bei"
            }
            TextMetrics {
                id: timeWidth
                font: timeLabel.font
                text: root.timeText
            }
        }
        CheckBox {
            objectName: "move_by_click"
            Layout.fillHeight: true
            text: "Verschieben mit Klick"
            // The panel is dark in both colour schemes.
            palette.windowText: "#e0e0e0"
            checked: root.moveByClick
            onToggled: {
                root.moveByClick = checked;
                root.moveByClickToggled(checked);
            }
        }
        PanelButton {
            objectName: "goto_button"
            text: "Gehe zu Marker"
            iconName: "undetermined"
            onClicked: root.selectMarker(root.markerId)
        }
        PanelButton {
            objectName: "delete_button"
            text: "Löschen"
            iconName: "delete"
            onClicked: root.deleteMarker(root.markerId)
        }
        PanelButton {
            objectName: "type_start"
            text: "Anfang"
            iconName: "start"
            onClicked: root.changeMarkerType(root.markerId, 1)
        }
        PanelButton {
            objectName: "type_end"
            text: "Ende"
            iconName: "end"
            onClicked: root.changeMarkerType(root.markerId, 2)
        }
        PanelButton {
            objectName: "type_pause_start"
            text: "Pause-Anfang"
            iconName: "pause_start"
            onClicked: root.changeMarkerType(root.markerId, 3)
        }
        PanelButton {
            objectName: "type_pause_end"
            text: "Pause-Ende"
            iconName: "pause_end"
            onClicked: root.changeMarkerType(root.markerId, 4)
        }
    }
}
