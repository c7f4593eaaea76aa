import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Markers
import TovuRecMain.LiveView
import Tovu.Ui

// Row of the marker navigation: jump to new markers, marker at the cursor,
// previous, next, delete all.
RowLayout {
    id: bar
    objectName: "marker_nav_bar"
    required property MarkerModel markers
    required property ViewModel view
    spacing: 6

    CheckBox {
        id: checkBox
        indicator: CheckIndicator { control: checkBox }
        objectName: "jump_to_marker_check"
        text: "Sofort zu Marker"
        Accessible.name: text
        Layout.fillHeight: true
        Binding on checked { value: bar.markers.markerJumpImmediately }
        onToggled: bar.markers.markerJumpImmediately = checked
    }
    PushButton {
        objectName: "marker_at_cursor_button"
        text: "Bei Cursor"
        iconName: "pin"
        onClicked: bar.markers.addMarkerAtCursor(bar.view.cursorPosition)
    }
    PushButton {
        objectName: "previous_marker_button"
        text: "Voriger Marker"
        iconName: "previous"
        onClicked: bar.markers.prevMarker()
    }
    PushButton {
        objectName: "next_marker_button"
        text: "Nächster Marker"
        iconName: "next"
        onClicked: bar.markers.nextMarker()
    }
    PushButton {
        objectName: "delete_all_markers_button"
        text: "Alle löschen"
        iconName: "bin"
        onClicked: bar.markers.deleteAllMarkers()
    }
    Item {
        Layout.fillWidth: true
    }
}
