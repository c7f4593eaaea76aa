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

        CollapsibleSection {
            objectName: "about_bundle_section"
            title: "tovuAudioRecord (Bundle)"
            Binding on collapsed { value: page.settings.about_bundle_collapsed }
            onToggled: page.settings.about_bundle_collapsed = collapsed
        }
        Item {
            objectName: "AboutUpdatesBlock"
            Layout.fillWidth: true
            visible: !page.settings.about_bundle_collapsed
            implicitHeight: 80
        }
        CollapsibleSection {
            objectName: "about_ffmpeg_section"
            title: "ffmpeg (MP3-Export)"
            Binding on collapsed { value: page.settings.about_ffmpeg_collapsed }
            onToggled: page.settings.about_ffmpeg_collapsed = collapsed
        }
        Item {
            objectName: "AboutFfmpegBlock"
            Layout.fillWidth: true
            visible: !page.settings.about_ffmpeg_collapsed
            implicitHeight: 60
        }
        Item {
            objectName: "about_filler"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        CollapsibleSection {
            objectName: "about_license_section"
            title: "Über / Lizenz"
            Binding on collapsed { value: page.settings.about_license_collapsed }
            onToggled: page.settings.about_license_collapsed = collapsed
        }
        Item {
            objectName: "AboutLinksBlock"
            Layout.fillWidth: true
            visible: !page.settings.about_license_collapsed
            implicitHeight: 60
        }
    }
}
