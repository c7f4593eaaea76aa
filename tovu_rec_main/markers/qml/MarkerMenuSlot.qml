import QtQuick
import TovuRecMain.Markers

// The marker context menu, opened at the press position of a right press on
// wave view C or on a marker; a new press closes an open menu first.
MarkerMenuPopup {
    id: menu
    objectName: "marker_menu"
    required property MarkerModel markers
    markerFound: markers.contextMarkerFound
    markerId: markers.contextMarkerId
    samplePosition: markers.contextSamplePosition

    onChangeMarkerType: (markerId, type) => menu.markers.changeMarkerType(markerId, type)
    onDeleteMarker: (markerId) => menu.markers.deleteMarker(markerId)
    onAddTypedMarker: (position, type) => menu.markers.addTypedMarker(position, type)

    Connections {
        target: menu.markers
        function onContextMenuRequested() {
            menu.openAt(menu.markers.contextMenuX, menu.markers.contextMenuY)
        }
    }
}
