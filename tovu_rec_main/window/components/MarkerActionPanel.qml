// Bar that resolves the first undetermined marker: its time, "Verschieben mit
// Klick" and the buttons "Gehe zu Marker", "Löschen" and the four types. Every
// button passes `marker_id` as it is at the click.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain

Rectangle {
    id: root

    property int marker_id: -1
    property string time_text: ""
    property bool move_by_click: false

    signal selectMarker(int marker_id)
    signal deleteMarker(int marker_id)
    signal changeMarkerType(int marker_id, int type)
    signal moveByClickToggled(bool checked)

    color: "#2a3a2a"
    radius: 4
    implicitWidth: row.implicitWidth + 8
    implicitHeight: Math.max(row.implicitHeight, 32) + 8
    Layout.minimumWidth: row.Layout.minimumWidth + 8
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight

    component PanelButton: Button {
        property string icon_name: ""
        Layout.fillHeight: true
        Layout.minimumWidth: Math.max(32, implicitWidth)
        icon.source: MarkerIcons.source(icon_name, "transparent")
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
            text: "Unbestimmt bei " + root.time_text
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
                text: root.time_text
            }
        }
        CheckBox {
            objectName: "move_by_click"
            Layout.fillHeight: true
            text: "Verschieben mit Klick"
            // The panel is dark in both colour schemes.
            palette.windowText: "#e0e0e0"
            checked: root.move_by_click
            onToggled: {
                root.move_by_click = checked;
                root.moveByClickToggled(checked);
            }
        }
        PanelButton {
            objectName: "goto_button"
            text: "Gehe zu Marker"
            icon_name: "undetermined"
            onClicked: root.selectMarker(root.marker_id)
        }
        PanelButton {
            objectName: "delete_button"
            text: "Löschen"
            icon_name: "delete"
            onClicked: root.deleteMarker(root.marker_id)
        }
        PanelButton {
            objectName: "type_start"
            text: "Anfang"
            icon_name: "start"
            onClicked: root.changeMarkerType(root.marker_id, 1)
        }
        PanelButton {
            objectName: "type_end"
            text: "Ende"
            icon_name: "end"
            onClicked: root.changeMarkerType(root.marker_id, 2)
        }
        PanelButton {
            objectName: "type_pause_start"
            text: "Pause-Anfang"
            icon_name: "pause_start"
            onClicked: root.changeMarkerType(root.marker_id, 3)
        }
        PanelButton {
            objectName: "type_pause_end"
            text: "Pause-Ende"
            icon_name: "pause_end"
            onClicked: root.changeMarkerType(root.marker_id, 4)
        }
    }
}
