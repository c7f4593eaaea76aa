import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain
import Tovu.Ui

// The "Einstellungen" page: six collapsible sections in a scrolling column,
// each page made while its section is open; below them the capture note,
// "Speichern" and the save status.
Item {
    id: page
    objectName: "settings_page"
    required property SettingsGlobal settings

    ColumnLayout {
        objectName: "SettingsPanel"
        anchors.fill: parent
        spacing: 0

        ScrollView {
            id: scroll
            objectName: "settings_scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 50
            Layout.minimumWidth: 50
            clip: true
            // The pages follow the panel's width: their rows wrap, nothing
            // lies off to the side.
            contentWidth: availableWidth
            contentHeight: sections.implicitHeight + 20
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            ColumnLayout {
                id: sections
                x: 10
                y: 10
                width: Math.max(0, scroll.availableWidth - 20)
                spacing: 8

                CollapsibleSection {
                    objectName: "playback_section"
                    title: "Wiedergabe"
                    Binding on collapsed { value: page.settings.playback_collapsed }
                    onToggled: page.settings.playback_collapsed = collapsed
                }
                SettingsPageSlot {
                    settings: page.settings
                    open: !page.settings.playback_collapsed
                    pageFile: "PlaybackSettingsPage.qml"
                }
                CollapsibleSection {
                    objectName: "paths_section"
                    title: "Ordner & Pfade"
                    Binding on collapsed { value: page.settings.paths_collapsed }
                    onToggled: page.settings.paths_collapsed = collapsed
                }
                SettingsPageSlot {
                    settings: page.settings
                    open: !page.settings.paths_collapsed
                    pageFile: "PathSettingsPage.qml"
                }
                CollapsibleSection {
                    objectName: "export_section"
                    title: "Export"
                    Binding on collapsed { value: page.settings.export_collapsed }
                    onToggled: page.settings.export_collapsed = collapsed
                }
                SettingsPageSlot {
                    settings: page.settings
                    open: !page.settings.export_collapsed
                    pageFile: "ExportSettingsPage.qml"
                }
                CollapsibleSection {
                    objectName: "marker_creation_section"
                    title: "Marker-Erstellung"
                    Binding on collapsed { value: page.settings.marker_creation_collapsed }
                    onToggled: page.settings.marker_creation_collapsed = collapsed
                }
                SettingsPageSlot {
                    settings: page.settings
                    open: !page.settings.marker_creation_collapsed
                    pageFile: "MarkerCreationSettingsPage.qml"
                }
                CollapsibleSection {
                    objectName: "title_schema_section"
                    title: "Titel-Schema"
                    Binding on collapsed { value: page.settings.title_schema_collapsed }
                    onToggled: page.settings.title_schema_collapsed = collapsed
                }
                SettingsPageSlot {
                    settings: page.settings
                    open: !page.settings.title_schema_collapsed
                    pageFile: "TitleSchemeSettingsPage.qml"
                }
                CollapsibleSection {
                    objectName: "daytime_section"
                    title: "Tageszeit"
                    Binding on collapsed { value: page.settings.daytime_collapsed }
                    onToggled: page.settings.daytime_collapsed = collapsed
                }
                SettingsPageSlot {
                    settings: page.settings
                    open: !page.settings.daytime_collapsed
                    pageFile: "DaytimeSettingsPage.qml"
                }
            }
        }

        ColumnLayout {
            objectName: "settings_bottom"
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 8

            Text {
                objectName: "settings_capture_note"
                Layout.fillWidth: true
                text: "Aufnahme-Einstellungen (Eingangsgerät, Kanäle, Format, Stille-Erkennung) werden im Fenster des Aufnahmeprogramms eingestellt („Hintergrundprogramm anzeigen“)."
                font.pixelSize: 11
                color: Theme.secondary
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            PushButton {
                objectName: "settings_save"
                Layout.fillWidth: true
                Layout.fillHeight: false
                text: "Speichern"
                iconName: "disk"
                onClicked: page.settings.saveSettings()
            }
            // The outcome of a save, with a line for each folder, in a place
            // of its own at least three lines high that grows with a longer
            // outcome, so that every refusal shows whole; past a third of
            // the page it scrolls.
            Flickable {
                id: statusScroll
                objectName: "settings_status_scroll"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(settingsStatus.height, Math.max(page.height / 3, settingsStatus.least))
                Layout.minimumHeight: Layout.preferredHeight
                contentWidth: width
                contentHeight: settingsStatus.height
                clip: true
                interactive: contentHeight > height + 0.5
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: statusScroll.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }
                Text {
                    id: settingsStatus
                    objectName: "settings_status"
                    readonly property real least: Math.ceil(statusMetrics.lineSpacing) * 3
                    // Room for the scroll bar kept free.
                    width: Math.max(0, statusScroll.width - 10)
                    height: Math.max(least, Math.ceil(contentHeight))
                    text: page.settings.settings_status_text
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                    verticalAlignment: Text.AlignTop
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    FontMetrics {
                        id: statusMetrics
                        font: settingsStatus.font
                    }
                }
            }
        }
    }
}
