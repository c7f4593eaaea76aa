import QtQuick
import TovuRecMain

// The "Einstellungen" page: the settings panel.
Item {
    id: page
    objectName: "settings_page"
    required property SettingsGlobal settings

    Item {
        objectName: "SettingsPanel"
        anchors.fill: parent
    }
}
