import QtQuick
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Settings
import Tovu.Ui

// The "Aktualisierung" page: three collapsible sections whose open state lives
// in the page's model, each with its block while open; the licence section
// sits at the bottom.
Item {
    id: page
    objectName: "about_page"
    required property AboutModel about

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
            Binding on collapsed { value: page.about.aboutBundleCollapsed }
            onToggled: page.about.aboutBundleCollapsed = collapsed
        }
        ColumnLayout {
            objectName: "AboutUpdatesBlock"
            Layout.fillWidth: true
            visible: !page.about.aboutBundleCollapsed
            spacing: 4
            Text {
                objectName: "about_version_line"
                Layout.fillWidth: true
                text: "Version: " + page.about.aboutVersionText + "  —  tovu_rec_main + tovu_verazed"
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
                    enabled: !page.about.updateBusy
                    onClicked: page.about.checkForUpdates()
                }
                PushButton {
                    objectName: "install_update_button"
                    Layout.fillHeight: false
                    Layout.fillWidth: true
                    text: "Update installieren"
                    enabled: !page.about.updateBusy && page.about.updateAvailable
                    onClicked: page.about.installUpdate()
                }
            }
            Text {
                objectName: "update_status_line"
                Layout.fillWidth: true
                text: "tovuAudioRecord: " + page.about.updateStatusText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: page.about.updateAvailable ? Theme.ok : Theme.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        CollapsibleSection {
            objectName: "about_ffmpeg_section"
            title: "ffmpeg (MP3-Export)"
            Binding on collapsed { value: page.about.aboutFfmpegCollapsed }
            onToggled: page.about.aboutFfmpegCollapsed = collapsed
        }
        ColumnLayout {
            objectName: "AboutFfmpegBlock"
            Layout.fillWidth: true
            visible: !page.about.aboutFfmpegCollapsed
            spacing: 4
            RowLayout {
                spacing: 6
                PushButton {
                    objectName: "update_ffmpeg_button"
                    Layout.fillHeight: false
                    text: "ffmpeg herunterladen / aktualisieren"
                    iconName: "refresh"
                    enabled: !page.about.ffmpegBusy
                    onClicked: page.about.updateFfmpeg()
                }
            }
            Text {
                objectName: "ffmpeg_status_line"
                Layout.fillWidth: true
                text: "ffmpeg: " + page.about.ffmpegStatusText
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
            Binding on collapsed { value: page.about.aboutLicenseCollapsed }
            onToggled: page.about.aboutLicenseCollapsed = collapsed
        }
        ColumnLayout {
            objectName: "AboutLinksBlock"
            Layout.fillWidth: true
            visible: !page.about.aboutLicenseCollapsed
            spacing: 4
            Text {
                objectName: "about_text"
                Layout.fillWidth: true
                text: page.about.aboutText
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
                    onClicked: page.about.openSourcePage()
                }
                PushButton {
                    objectName: "license_button"
                    Layout.fillHeight: false
                    text: "Lizenz anzeigen"
                    onClicked: page.about.showLicense()
                }
            }
        }
    }
}
