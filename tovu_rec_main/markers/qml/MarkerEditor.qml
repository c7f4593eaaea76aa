// One row of the marker list: index, type icon, type box, time, label field
// and delete button. Every signal carries the marker id, never the row.
// `selected` asks the owner to select the marker (no callback); a double
// click on the time raises `selectMarker`.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import Tovu.Ui

Rectangle {
    id: root

    property int rowIndex: 0
    property int markerId: 0
    property int markerType: 0
    property string timeText: ""
    property string labelText: ""
    property int selectedMarkerId: -1
    // Tint of the one-colour icons (types 0, 5, 6, 7): the palette's text
    // colour, white in a dark scheme, black at 90 % in a light one.
    property color foreground: palette.window.hslLightness < 0.5 ? "#ffffff" : "#e6000000"

    signal selected(int markerId)
    signal selectMarker(int markerId)
    signal changeMarkerType(int markerId, int type)
    signal setMarkerLabel(int markerId, string label)
    signal deleteMarker(int markerId)

    readonly property bool isSelected: Math.abs(root.selectedMarkerId - root.markerId) < 1e-6
    readonly property bool ownColours: root.markerType >= 1 && root.markerType <= 4

    radius: 3
    color: isSelected ? "#2a4a6a" : "transparent"
    implicitHeight: Math.max(indexText.implicitHeight, 16, typeBox.Layout.minimumHeight, timeLabel.implicitHeight,
                             labelField.Layout.minimumHeight, 22) + 4
    implicitWidth: 366 + labelField.implicitWidth
    Layout.minimumWidth: 366 + labelField.implicitWidth
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight

    MouseArea {
        objectName: "row_area"
        anchors.fill: parent
        onClicked: root.selected(root.markerId)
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
            text: root.rowIndex.toString()
            font.pixelSize: 12
            // Readable on the selection and on the window's background in either scheme.
            color: root.isSelected ? "#bbbbbb" : Theme.rowNumber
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
            source: MarkerIcons.typeSource(root.markerType, root.ownColours ? "transparent" : root.foreground)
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
            currentIndex: root.markerType >= 0 && root.markerType <= 7 ? root.markerType : 0
            onActivated: index => root.changeMarkerType(root.markerId, index)
        }
        MouseArea {
            objectName: "time_cell"
            Layout.minimumWidth: 120
            Layout.maximumWidth: 120
            Layout.fillHeight: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.selected(root.markerId)
            onDoubleClicked: root.selectMarker(root.markerId)

            Text {
                id: timeLabel
                objectName: "time_text"
                width: 120
                height: parent.height
                text: root.timeText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: root.isSelected ? "#cccccc" : Theme.rowTime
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
            text: root.labelText
            placeholderText: "Label…"
            font.pixelSize: 12
            onAccepted: root.setMarkerLabel(root.markerId, labelField.text)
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
            onClicked: root.deleteMarker(root.markerId)
        }
    }
}
