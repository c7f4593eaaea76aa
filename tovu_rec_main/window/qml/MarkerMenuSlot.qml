import QtQuick
import QtQuick.Controls
import TovuRecMain

// The marker context menu, opened at the press position of a right press on
// wave view C or on a marker; a new press closes an open menu first.
Popup {
    id: menu
    objectName: "marker_menu"
    required property MarkerModel markers
    x: markers.context_menu_x
    y: markers.context_menu_y
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: Item {
        objectName: "MarkerMenuPopup"
        implicitWidth: 190
        implicitHeight: 40
    }

    Connections {
        target: menu.markers
        function onContext_menu_requested() {
            menu.close()
            menu.open()
        }
    }
}
