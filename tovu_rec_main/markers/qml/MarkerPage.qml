pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Markers
import Tovu.Ui

// The "Marker" page: column captions, a separator and one row per marker.
Item {
    id: page
    objectName: "marker_page"
    required property MarkerModel markers

    implicitWidth: column.implicitWidth + 8
    implicitHeight: column.implicitHeight + 8
    clip: true
    Layout.minimumHeight: column.Layout.minimumHeight + 8

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 4
        spacing: 2

        // The captions follow the list when it scrolls sideways.
        Item {
            objectName: "marker_list_header_area"
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.preferredHeight: header.implicitHeight + 8
            Layout.minimumHeight: header.implicitHeight + 8
            Layout.maximumHeight: header.implicitHeight + 8
            Flickable {
                anchors.fill: parent
                clip: true
                interactive: false
                contentWidth: Math.max(width, markerList.contentWidth)
                contentHeight: height
                contentX: markerList.contentX
            RowLayout {
                id: header
                objectName: "marker_list_header"
                spacing: 8
                x: 4
                y: 4
                width: parent.width - 8
                component Caption: Text {
                    color: Theme.secondary
                    font.weight: 600
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Caption {
                    text: "#"
                    Layout.preferredWidth: 24
                    Layout.minimumWidth: 24
                    Layout.maximumWidth: 24
                }
                Caption {
                    text: "Typ"
                    Layout.preferredWidth: 100
                    Layout.minimumWidth: 100
                    Layout.maximumWidth: 100
                }
                Caption {
                    text: "Zeit"
                    Layout.preferredWidth: 120
                    Layout.minimumWidth: 120
                    Layout.maximumWidth: 120
                }
                Caption {
                    text: "Label / Kommentar"
                    Layout.fillWidth: true
                }
                Item {
                    Layout.preferredWidth: 28
                    Layout.minimumWidth: 28
                    Layout.maximumWidth: 28
                }
            }
            }
        }
        Rectangle {
            objectName: "marker_header_separator"
            color: Theme.separator
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            Layout.minimumHeight: 1
            Layout.maximumHeight: 1
        }
        ListView {
            id: markerList
            objectName: "marker_list"
            clip: true
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 50
            Layout.minimumWidth: 50
            model: page.markers.rows
            ScrollBar.vertical: NeededScrollBar {}
            ScrollBar.horizontal: NeededScrollBar {}
            // Rows keep their label field and delete button: a narrower list scrolls sideways.
            contentWidth: Math.max(width, 366 + 120)
            flickableDirection: Flickable.AutoFlickIfNeeded
            delegate: MarkerEditor {
                objectName: "MarkerEditor"
                required property int index
                required markerId
                required markerType
                required property string markerTime
                required property string markerLabel
                width: ListView.view.contentWidth
                rowIndex: index
                timeText: markerTime
                labelText: markerLabel
                selectedMarkerId: page.markers.selectedMarkerId
                onSelected: (id) => { page.markers.selectedMarkerId = id }
                onSelectMarker: (id) => page.markers.selectMarker(id)
                onChangeMarkerType: (id, type) => page.markers.changeMarkerType(id, type)
                onSetMarkerLabel: (id, label) => page.markers.setMarkerLabel(id, label)
                onDeleteMarker: (id) => page.markers.deleteMarker(id)
            }
        }
    }
}
