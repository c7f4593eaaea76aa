import QtQuick
import QtQuick.Layouts
import TovuRecMain

// The "Aktualisierung" page: three collapsible sections whose open state lives
// in the settings global, each with its block while open; the licence section
// sits at the bottom.
Item {
    id: page
    objectName: "about_page"
    required property SettingsGlobal settings

    implicitHeight: column.implicitHeight + 20
    Layout.minimumHeight: column.Layout.minimumHeight + 20

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        Item {
            objectName: "about_bundle_section"
            Layout.fillWidth: true
            implicitHeight: 40
        }
        Loader {
            objectName: "about_updates_block_slot"
            Layout.fillWidth: true
            active: !page.settings.about_bundle_collapsed
            visible: active
            sourceComponent: Item {
                objectName: "AboutUpdatesBlock"
                implicitHeight: 80
            }
        }
        Item {
            objectName: "about_ffmpeg_section"
            Layout.fillWidth: true
            implicitHeight: 40
        }
        Loader {
            objectName: "about_ffmpeg_block_slot"
            Layout.fillWidth: true
            active: !page.settings.about_ffmpeg_collapsed
            visible: active
            sourceComponent: Item {
                objectName: "AboutFfmpegBlock"
                implicitHeight: 60
            }
        }
        Item {
            objectName: "about_filler"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        Item {
            objectName: "about_license_section"
            Layout.fillWidth: true
            implicitHeight: 40
        }
        Loader {
            objectName: "about_links_block_slot"
            Layout.fillWidth: true
            active: !page.settings.about_license_collapsed
            visible: active
            sourceComponent: Item {
                objectName: "AboutLinksBlock"
                implicitHeight: 60
            }
        }
    }
}
