// The marker context menu: "Markertyp ändern" for an existing marker (six types
// and "Marker löschen") or "Neuer Marker hier" for a new one (five types).
// Every entry raises one signal with the id or sample read at the click and
// then closes the popup. A press outside closes it without raising anything.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls

Popup {
    id: root

    property bool markerFound: false
    property int markerId: -1
    property real samplePosition: 0

    signal changeMarkerType(int markerId, int type)
    signal deleteMarker(int markerId)
    signal addTypedMarker(real position, int type)

    // Shows the menu with its top-left corner at (x, y) of the parent,
    // closing a menu that is still open first.
    function openAt(px: real, py: real) {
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
        property string iconName: ""
        Layout.preferredWidth: 182
        Layout.minimumHeight: Math.max(32, implicitHeight)
        icon.source: MarkerIcons.source(iconName, "transparent")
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
            visible: root.markerFound
            spacing: 2
            Layout.preferredWidth: 182

            Heading { text: "Markertyp ändern" }
            Entry {
                objectName: "entry_start"
                text: "→ Anfang"
                iconName: "start"
                onClicked: root.pickType(1)
            }
            Entry {
                objectName: "entry_end"
                text: "→ Ende"
                iconName: "end"
                onClicked: root.pickType(2)
            }
            Entry {
                objectName: "entry_pause_start"
                text: "→ Pause-Anfang"
                iconName: "pause_start"
                onClicked: root.pickType(3)
            }
            Entry {
                objectName: "entry_pause_end"
                text: "→ Pause-Ende"
                iconName: "pause_end"
                onClicked: root.pickType(4)
            }
            Entry {
                objectName: "entry_custom"
                text: "→ Benutzerdef."
                iconName: "custom"
                onClicked: root.pickType(5)
            }
            Entry {
                objectName: "entry_undetermined"
                text: "→ Unbestimmt"
                iconName: "undetermined"
                onClicked: root.pickType(0)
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
                iconName: "delete"
                onClicked: {
                    root.deleteMarker(root.markerId);
                    root.close();
                }
            }
        }

        ColumnLayout {
            objectName: "NewMarkerMenu"
            visible: !root.markerFound
            spacing: 2
            Layout.preferredWidth: 182

            Heading { text: "Neuer Marker hier" }
            Entry {
                objectName: "new_start"
                text: "Anfang"
                iconName: "start"
                onClicked: root.addType(1)
            }
            Entry {
                objectName: "new_end"
                text: "Ende"
                iconName: "end"
                onClicked: root.addType(2)
            }
            Entry {
                objectName: "new_pause_start"
                text: "Pause-Anfang"
                iconName: "pause_start"
                onClicked: root.addType(3)
            }
            Entry {
                objectName: "new_pause_end"
                text: "Pause-Ende"
                iconName: "pause_end"
                onClicked: root.addType(4)
            }
            Entry {
                objectName: "new_custom"
                text: "Benutzerdefiniert"
                iconName: "custom"
                onClicked: root.addType(5)
            }
        }
    }

    function pickType(type: int) {
        root.changeMarkerType(root.markerId, type);
        root.close();
    }

    function addType(type: int) {
        root.addTypedMarker(root.samplePosition, type);
        root.close();
    }
}
