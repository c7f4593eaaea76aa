// The marker context menu: "Markertyp ändern" for an existing marker (six types
// and "Marker löschen") or "Neuer Marker hier" for a new one (five types).
// Every entry raises one signal with the id or sample read at the click and
// then closes the popup. A press outside closes it without raising anything.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain

Popup {
    id: root

    property bool marker_found: false
    property int marker_id: -1
    property real sample_position: 0

    signal changeMarkerType(int marker_id, int type)
    signal deleteMarker(int marker_id)
    signal addTypedMarker(real position, int type)

    // Shows the menu with its top-left corner at (x, y) of the parent,
    // closing a menu that is still open first.
    function open_at(px: real, py: real) {
        if (root.opened)
            root.close();
        root.x = px;
        root.y = py;
        root.open();
    }

    closePolicy: Popup.CloseOnPressOutside
    padding: 4
    margins: 0
    implicitWidth: 190
    modal: false
    focus: false

    background: Rectangle {
        objectName: "marker_menu_panel"
        implicitWidth: 190
        color: "#2b2b2b"
        radius: 6
        border.width: 1
        border.color: "#666666"
    }

    component Heading: Text {
        Layout.preferredWidth: 182
        font.pixelSize: 11
        color: "#888888"
    }

    component Entry: Button {
        property string icon_name: ""
        Layout.preferredWidth: 182
        Layout.minimumHeight: Math.max(32, implicitHeight)
        icon.source: MarkerIcons.source(icon_name, "transparent")
        icon.color: "transparent"
        icon.width: 16
        icon.height: 16
        Accessible.role: Accessible.Button
        Accessible.name: text
    }

    contentItem: ColumnLayout {
        spacing: 2

        ColumnLayout {
            objectName: "MarkerTypeMenu"
            visible: root.marker_found
            spacing: 2
            Layout.preferredWidth: 182

            Heading { text: "Markertyp ändern" }
            Entry {
                objectName: "entry_start"
                text: "→ Anfang"
                icon_name: "start"
                onClicked: root.pick_type(1)
            }
            Entry {
                objectName: "entry_end"
                text: "→ Ende"
                icon_name: "end"
                onClicked: root.pick_type(2)
            }
            Entry {
                objectName: "entry_pause_start"
                text: "→ Pause-Anfang"
                icon_name: "pause_start"
                onClicked: root.pick_type(3)
            }
            Entry {
                objectName: "entry_pause_end"
                text: "→ Pause-Ende"
                icon_name: "pause_end"
                onClicked: root.pick_type(4)
            }
            Entry {
                objectName: "entry_custom"
                text: "→ Benutzerdef."
                icon_name: "custom"
                onClicked: root.pick_type(5)
            }
            Entry {
                objectName: "entry_undetermined"
                text: "→ Unbestimmt"
                icon_name: "undetermined"
                onClicked: root.pick_type(0)
            }
            Rectangle {
                objectName: "separator"
                Layout.preferredWidth: 182
                Layout.minimumHeight: 1
                Layout.maximumHeight: 1
                color: "#444444"
            }
            Entry {
                objectName: "entry_delete"
                text: "Marker löschen"
                icon_name: "delete"
                onClicked: {
                    root.deleteMarker(root.marker_id);
                    root.close();
                }
            }
        }

        ColumnLayout {
            objectName: "NewMarkerMenu"
            visible: !root.marker_found
            spacing: 2
            Layout.preferredWidth: 182

            Heading { text: "Neuer Marker hier" }
            Entry {
                objectName: "new_start"
                text: "Anfang"
                icon_name: "start"
                onClicked: root.add_type(1)
            }
            Entry {
                objectName: "new_end"
                text: "Ende"
                icon_name: "end"
                onClicked: root.add_type(2)
            }
            Entry {
                objectName: "new_pause_start"
                text: "Pause-Anfang"
                icon_name: "pause_start"
                onClicked: root.add_type(3)
            }
            Entry {
                objectName: "new_pause_end"
                text: "Pause-Ende"
                icon_name: "pause_end"
                onClicked: root.add_type(4)
            }
            Entry {
                objectName: "new_custom"
                text: "Benutzerdefiniert"
                icon_name: "custom"
                onClicked: root.add_type(5)
            }
        }
    }

    function pick_type(type: int) {
        root.changeMarkerType(root.marker_id, type);
        root.close();
    }

    function add_type(type: int) {
        root.addTypedMarker(root.sample_position, type);
        root.close();
    }
}
