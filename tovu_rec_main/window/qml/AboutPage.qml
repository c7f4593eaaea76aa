import QtQuick
import QtQuick.Layouts
import TovuRecMain
import Tovu.Ui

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
            Binding on collapsed { value: page.settings.aboutBundleCollapsed }
            onToggled: page.settings.aboutBundleCollapsed = collapsed
        }
        ColumnLayout {
            objectName: "AboutUpdatesBlock"
            Layout.fillWidth: true
            visible: !page.settings.aboutBundleCollapsed
            spacing: 4
            Text {
                objectName: "about_version_line"
                Layout.fillWidth: true
                text: "Version: " + page.settings.aboutVersionText + "  —  tovu_rec_main + tovu_verazed"
                textFormat: Text.PlainText
                color: Theme.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                PushButton {
                    objectName: "check_updates_button"
                    Layout.fillHeight: false
                    Layout.fillWidth: true
                    text: "Nach Updates suchen"
                    iconName: "refresh"
                    enabled: !page.settings.updateBusy
                    onClicked: page.settings.checkForUpdates()
                }
                PushButton {
                    objectName: "install_update_button"
                    Layout.fillHeight: false
                    Layout.fillWidth: true
                    text: "Update installieren"
                    enabled: !page.settings.updateBusy && page.settings.updateAvailable
                    onClicked: page.settings.installUpdate()
                }
            }
            Text {
                objectName: "update_status_line"
                Layout.fillWidth: true
                text: "tovuAudioRecord: " + page.settings.updateStatusText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: page.settings.updateAvailable ? Theme.ok : Theme.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        CollapsibleSection {
            objectName: "about_ffmpeg_section"
            title: "ffmpeg (MP3-Export)"
            Binding on collapsed { value: page.settings.aboutFfmpegCollapsed }
            onToggled: page.settings.aboutFfmpegCollapsed = collapsed
        }
        ColumnLayout {
            objectName: "AboutFfmpegBlock"
            Layout.fillWidth: true
            visible: !page.settings.aboutFfmpegCollapsed
            spacing: 4
            RowLayout {
                spacing: 6
                PushButton {
                    objectName: "update_ffmpeg_button"
                    Layout.fillHeight: false
                    text: "ffmpeg herunterladen / aktualisieren"
                    iconName: "refresh"
                    enabled: !page.settings.ffmpegBusy
                    onClicked: page.settings.updateFfmpeg()
                }
            }
            Text {
                objectName: "ffmpeg_status_line"
                Layout.fillWidth: true
                text: "ffmpeg: " + page.settings.ffmpegStatusText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Item {
            objectName: "about_filler"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        CollapsibleSection {
            objectName: "about_license_section"
            title: "Über / Lizenz"
            Binding on collapsed { value: page.settings.aboutLicenseCollapsed }
            onToggled: page.settings.aboutLicenseCollapsed = collapsed
        }
        ColumnLayout {
            objectName: "AboutLinksBlock"
            Layout.fillWidth: true
            visible: !page.settings.aboutLicenseCollapsed
            spacing: 4
            Text {
                objectName: "about_text"
                Layout.fillWidth: true
                text: page.settings.aboutText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            RowLayout {
                spacing: 6
                PushButton {
                    objectName: "source_page_button"
                    Layout.fillHeight: false
                    // "&&": a single "&" would mark a shortcut letter.
                    text: "Quellcode && Updates"
                    Accessible.name: "Quellcode & Updates"
                    onClicked: page.settings.openSourcePage()
                }
                PushButton {
                    objectName: "license_button"
                    Layout.fillHeight: false
                    text: "Lizenz anzeigen"
                    onClicked: page.settings.showLicense()
                }
            }
        }
    }
}
