import QtQuick
import TovuRecMain

// The marker context menu, opened at the press position of a right press on
// wave view C or on a marker; a new press closes an open menu first.
MarkerMenuPopup {
    id: menu
    objectName: "marker_menu"
    required property MarkerModel markers
    marker_found: markers.context_marker_found
    marker_id: markers.context_marker_id
    sample_position: markers.context_sample_position

    onChangeMarkerType: (marker_id, type) => menu.markers.changeMarkerType(marker_id, type)
    onDeleteMarker: (marker_id) => menu.markers.deleteMarker(marker_id)
    onAddTypedMarker: (position, type) => menu.markers.addTypedMarker(position, type)

    Connections {
        target: menu.markers
        function onContextMenuRequested() {
            menu.open_at(menu.markers.context_menu_x, menu.markers.context_menu_y)
        }
    }
}
