import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Settings
import Tovu.Ui

// The "Einstellungen" page: six collapsible sections in a scrolling column,
// each page made while its section is open; below them the capture note,
// "Speichern" and the save status.
Item {
    id: page
    objectName: "settings_page"
    required property SettingsGlobal settings
    // The export page shows the ffmpeg state and installs it.
    required property AboutModel about

    // A section the operator opens comes into view with its page: scrolled
    // until the page's foot is above the view's foot, at most until the
    // section's header stands at the view's top. Its page is laid out in
    // steps (rows that wrap), so every step for a moment after the click
    // scrolls again.
    property Item revealHeader: null
    property Item revealSlot: null
    function reveal(header: Item, slot: Item) {
        page.revealHeader = header
        page.revealSlot = slot
        revealTime.restart()
        followLater.restart()
    }
    function followReveal() {
        if (page.revealHeader === null || page.revealSlot === null || scroll.contentHeight <= 0) return
        const top = sections.y + page.revealHeader.y
        const foot = sections.y + page.revealSlot.y + page.revealSlot.height
        const bar = scroll.ScrollBar.vertical
        const shown = bar.position * scroll.contentHeight
        const wanted = Math.min(Math.max(shown, foot - scroll.availableHeight), top,
                                Math.max(0, scroll.contentHeight - scroll.availableHeight))
        if (wanted > shown + 0.5) bar.position = wanted / scroll.contentHeight
    }
    // Once the layout of this step is done.
    Timer {
        id: followLater
        interval: 0
        onTriggered: page.followReveal()
    }
    Timer {
        id: revealTime
        interval: 400
        onTriggered: {
            page.followReveal()
            page.revealHeader = null
            page.revealSlot = null
        }
    }
    Connections {
        target: page.revealSlot
        function onHeightChanged() { followLater.restart() }
    }
    Connections {
        target: scroll
        function onContentHeightChanged() { followLater.restart() }
    }
    // What takes the keys inside the sections (a header, a field reached by
    // Tab) is scrolled into view.
    function keepInView(item: Item) {
        let at = item
        while (at !== null && at !== sections) at = at.parent
        if (at === null || scroll.contentHeight <= 0) return
        const top = sections.y + item.mapToItem(sections, 0, 0).y
        const foot = top + item.height
        const bar = scroll.ScrollBar.vertical
        const shown = bar.position * scroll.contentHeight
        let wanted = shown
        if (foot > shown + scroll.availableHeight) wanted = foot - scroll.availableHeight
        if (top < wanted) wanted = top
        wanted = Math.max(0, Math.min(wanted, scroll.contentHeight - scroll.availableHeight))
        if (Math.abs(wanted - shown) > 0.5) bar.position = wanted / scroll.contentHeight
    }
    Connections {
        target: page.Window.window
        function onActiveFocusItemChanged() {
            const item = page.Window.activeFocusItem
            if (item !== null) page.keepInView(item)
        }
    }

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
            // Shown while the sections are longer than the view, so that
            // what lies below the foot is seen to be there.
            ScrollBar.vertical.objectName: "settings_scroll_bar"
            ScrollBar.vertical.policy: contentHeight > availableHeight + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

            ColumnLayout {
                id: sections
                x: 10
                y: 10
                width: Math.max(0, scroll.availableWidth - 20)
                spacing: 8

                CollapsibleSection {
                    id: playbackHeader
                    objectName: "playback_section"
                    title: "Wiedergabe"
                    Binding on collapsed { value: page.settings.playbackCollapsed }
                    onToggled: {
                        page.settings.playbackCollapsed = collapsed
                        if (!collapsed) page.reveal(playbackHeader, playbackSlot)
                    }
                }
                SettingsPageSlot {
                    id: playbackSlot
                    pageProperties: ({ playback: page.settings.playbackSettings })
                    open: !page.settings.playbackCollapsed
                    pageFile: "PlaybackSettingsPage.qml"
                }
                CollapsibleSection {
                    id: pathsHeader
                    objectName: "paths_section"
                    title: "Ordner & Pfade"
                    Binding on collapsed { value: page.settings.pathsCollapsed }
                    onToggled: {
                        page.settings.pathsCollapsed = collapsed
                        if (!collapsed) page.reveal(pathsHeader, pathsSlot)
                    }
                }
                SettingsPageSlot {
                    id: pathsSlot
                    pageProperties: ({ form: page.settings.pathSettings })
                    open: !page.settings.pathsCollapsed
                    pageFile: "PathSettingsPage.qml"
                }
                CollapsibleSection {
                    id: exportHeader
                    objectName: "export_section"
                    title: "Export"
                    Binding on collapsed { value: page.settings.exportCollapsed }
                    onToggled: {
                        page.settings.exportCollapsed = collapsed
                        if (!collapsed) page.reveal(exportHeader, exportSlot)
                    }
                }
                SettingsPageSlot {
                    id: exportSlot
                    pageProperties: ({ form: page.settings.exportSettings, about: page.about })
                    open: !page.settings.exportCollapsed
                    pageFile: "ExportSettingsPage.qml"
                }
                CollapsibleSection {
                    id: markerCreationHeader
                    objectName: "marker_creation_section"
                    title: "Marker-Erstellung"
                    Binding on collapsed { value: page.settings.markerCreationCollapsed }
                    onToggled: {
                        page.settings.markerCreationCollapsed = collapsed
                        if (!collapsed) page.reveal(markerCreationHeader, markerCreationSlot)
                    }
                }
                SettingsPageSlot {
                    id: markerCreationSlot
                    pageProperties: ({ form: page.settings.markerCreationSettings })
                    open: !page.settings.markerCreationCollapsed
                    pageFile: "MarkerCreationSettingsPage.qml"
                }
                CollapsibleSection {
                    id: titleSchemaHeader
                    objectName: "title_schema_section"
                    title: "Titel-Schema"
                    Binding on collapsed { value: page.settings.titleSchemaCollapsed }
                    onToggled: {
                        page.settings.titleSchemaCollapsed = collapsed
                        if (!collapsed) page.reveal(titleSchemaHeader, titleSchemaSlot)
                    }
                }
                SettingsPageSlot {
                    id: titleSchemaSlot
                    pageProperties: ({ scheme: page.settings.titleSchemeSettings })
                    open: !page.settings.titleSchemaCollapsed
                    pageFile: "TitleSchemeSettingsPage.qml"
                }
                CollapsibleSection {
                    id: daytimeHeader
                    objectName: "daytime_section"
                    title: "Tageszeit"
                    Binding on collapsed { value: page.settings.daytimeCollapsed }
                    onToggled: {
                        page.settings.daytimeCollapsed = collapsed
                        if (!collapsed) page.reveal(daytimeHeader, daytimeSlot)
                    }
                }
                SettingsPageSlot {
                    id: daytimeSlot
                    pageProperties: ({ daytimes: page.settings.daytimeSettings })
                    open: !page.settings.daytimeCollapsed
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
                text: "Eingangsgerät, Kanäle, Ausgabeformat und der Aufnahme-Start bei Signal werden im Fenster des Aufnahmeprogramms eingestellt („Hintergrundprogramm anzeigen“); die Stille-Schwelle steht hier unter „Marker-Erstellung“."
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
                onClicked: page.settings.saving.saveSettings()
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
                    text: page.settings.saving.settingsStatusText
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
