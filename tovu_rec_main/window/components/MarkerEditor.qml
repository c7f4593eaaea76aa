// One row of the marker list: index, type icon, type box, time, label field
// and delete button. Every signal carries the marker id, never the row.
// `selected` asks the owner to select the marker (no callback); a double
// click on the time raises `selectMarker`.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain
import Tovu.Ui

Rectangle {
    id: root

    property int row_index: 0
    property int marker_id: 0
    property int marker_type: 0
    property string time_text: ""
    property string label_text: ""
    property int selected_marker_id: -1
    // Tint of the one-colour icons (types 0, 5, 6, 7): the palette's text
    // colour, white in a dark scheme, black at 90 % in a light one.
    property color foreground: palette.window.hslLightness < 0.5 ? "#ffffff" : "#e6000000"

    signal selected(int marker_id)
    signal selectMarker(int marker_id)
    signal changeMarkerType(int marker_id, int type)
    signal setMarkerLabel(int marker_id, string label)
    signal deleteMarker(int marker_id)

    readonly property bool is_selected: Math.abs(root.selected_marker_id - root.marker_id) < 1e-6
    readonly property bool own_colours: root.marker_type >= 1 && root.marker_type <= 4

    radius: 3
    color: is_selected ? "#2a4a6a" : "transparent"
    implicitHeight: Math.max(indexText.implicitHeight, 16, typeBox.Layout.minimumHeight, timeText.implicitHeight,
                             labelField.Layout.minimumHeight, 22) + 4
    implicitWidth: 366 + labelField.implicitWidth
    Layout.minimumWidth: 366 + labelField.implicitWidth
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight

    MouseArea {
        objectName: "row_area"
        anchors.fill: parent
        onClicked: root.selected(root.marker_id)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        spacing: 8

        Text {
            id: indexText
            objectName: "index_text"
            Layout.minimumWidth: 24
            Layout.maximumWidth: 24
            Layout.fillHeight: true
            text: root.row_index.toString()
            font.pixelSize: 12
            // Readable on the selection and on the window's background in either scheme.
            color: root.is_selected ? "#bbbbbb" : Theme.row_number
            verticalAlignment: Text.AlignVCenter
        }
        Image {
            objectName: "type_icon"
            Layout.minimumWidth: 16
            Layout.maximumWidth: 16
            Layout.preferredHeight: 16
            Layout.alignment: Qt.AlignTop
            sourceSize.width: 16
            sourceSize.height: 16
            source: MarkerIcons.type_source(root.marker_type, root.own_colours ? "transparent" : root.foreground)
            Accessible.role: Accessible.Graphic
        }
        ComboBox {
            id: typeBox
            objectName: "type_box"
            Layout.minimumWidth: 130
            Layout.maximumWidth: 130
            Layout.minimumHeight: Math.max(32, implicitHeight)
            Layout.fillHeight: true
            model: ["Unbestimmt", "Anfang", "Ende", "Pause-Anfang", "Pause-Ende", "Benutzerdef.", "Stille", "Blockgrenze"]
            currentIndex: root.marker_type >= 0 && root.marker_type <= 7 ? root.marker_type : 0
            onActivated: index => root.changeMarkerType(root.marker_id, index)
        }
        MouseArea {
            objectName: "time_cell"
            Layout.minimumWidth: 120
            Layout.maximumWidth: 120
            Layout.fillHeight: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.selected(root.marker_id)
            onDoubleClicked: root.selectMarker(root.marker_id)

            Text {
                id: timeText
                objectName: "time_text"
                width: 120
                height: parent.height
                text: root.time_text
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: root.is_selected ? "#cccccc" : Theme.row_time
                verticalAlignment: Text.AlignVCenter
            }
        }
        TextField {
            placeholderTextColor: Theme.placeholder
            id: labelField
            objectName: "label_field"
            Layout.fillWidth: true
            Layout.minimumWidth: 100
            Layout.fillHeight: true
            Layout.minimumHeight: Math.max(32, implicitHeight)
            text: root.label_text
            placeholderText: "Label…"
            font.pixelSize: 12
            onAccepted: root.setMarkerLabel(root.marker_id, labelField.text)
        }
        Button {
            objectName: "delete_button"
            Layout.minimumWidth: 28
            Layout.maximumWidth: 28
            Layout.preferredHeight: 22
            Layout.alignment: Qt.AlignTop
            padding: 0
            icon.source: MarkerIcons.source("delete", "transparent")
            icon.color: "transparent"
            icon.width: 16
            icon.height: 16
            onClicked: root.deleteMarker(root.marker_id)
        }
    }
}
