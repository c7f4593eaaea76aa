pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Markers
import TovuRecMain.Titles
import TovuRecMain.LiveView
import Tovu.Ui

// The "Titel" page: title actions, album, the title list, the title editor of
// the selected title and the status line.
Item {
    id: page
    objectName: "title_page"
    required property TitleModel titles
    required property SuggestionModel suggestions
    required property MarkerModel markers
    required property WaveCModel waveC

    implicitWidth: column.implicitWidth + 20
    implicitHeight: column.implicitHeight + 20
    clip: true
    Layout.minimumHeight: column.Layout.minimumHeight + 20

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        // The buttons wrap onto a further line where the panel is narrower than they are.
        Flow {
            objectName: "title_toolbar"
            spacing: 6
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.minimumWidth: 0
            Layout.preferredHeight: implicitHeight
            PushButton {
                objectName: "titles_from_markers_button"
                text: "Aus Markern"
                iconName: "tag"
                onClicked: page.titles.titlesFromMarkers()
            }
            PushButton {
                objectName: "add_title_button"
                iconName: "plus"
                onClicked: page.titles.addTitle()
            }
            PushButton {
                objectName: "delete_title_button"
                text: "Löschen"
                iconName: "bin"
                enabled: page.titles.titleEditorIndex >= 0
                onClicked: page.titles.deleteTitle(page.titles.titleEditorIndex)
            }
            PushButton {
                objectName: "recording_folder_button"
                text: "Aufnahme-Ordner"
                iconName: "folder"
                onClicked: page.titles.openFolder()
            }
            PushButton {
                objectName: "export_folder_button"
                text: "Export-Ordner"
                iconName: "folder"
                onClicked: page.titles.openTitleFolder()
            }
            PushButton {
                objectName: "external_export_button"
                text: "Extern Export"
                iconName: "export"
                onClicked: page.titles.externalExport()
            }
        }

        RowLayout {
            id: albumRow
            objectName: "album_row"
            spacing: 8
            Layout.fillWidth: true
            Layout.fillHeight: false
            PlainText {
                objectName: "album_label"
                text: "Album:"
                color: page.titles.albumSpellingErrorsModel.length > 0 ? Theme.failure : Theme.windowCaption
                Layout.preferredWidth: 70
                Layout.minimumWidth: 70
                Layout.maximumWidth: 70
            }
            TextField {
                placeholderTextColor: Theme.placeholder
                id: albumField
                objectName: "album_field"
                placeholderText: "Album (gilt für alle Titel) – Standard: Wochentag + Datum + Tageszeit"
                text: page.titles.albumText
                Layout.fillWidth: true
                Layout.fillHeight: true
                Accessible.role: Accessible.EditableText
                Accessible.description: placeholderText
                onTextEdited: page.titles.albumEdited(text)
                // Escape closes the suggestions; typing opens them again.
                Keys.onEscapePressed: (event) => {
                    event.accepted = page.suggestions.popupShown
                    page.suggestions.suggestionPopupOpen = false
                }
                onAccepted: page.titles.albumAccepted()
                onActiveFocusChanged: {
                    const corner = mapToItem(null, 0, 0)
                    page.titles.albumFocusChanged(activeFocus, corner.x, corner.y + albumRow.height, width)
                }
                // The program's album replaces what the operator typed whenever it changes.
                Connections {
                    target: page.titles
                    function onAlbumTextChanged() { albumField.text = page.titles.albumText }
                }
            }
        }

        Rectangle {
            objectName: "title_list_header"
            color: Theme.headerBar
            radius: 4
            Layout.fillWidth: true
            Layout.preferredHeight: 26
            Layout.minimumHeight: 26
            Layout.maximumHeight: 26
            // Follows the list when it scrolls sideways.
            Flickable {
                anchors.fill: parent
                clip: true
                interactive: false
                contentWidth: Math.max(width, titleList.contentWidth + 2)
                contentHeight: height
                contentX: titleList.contentX
            RowLayout {
                x: 6
                height: parent.height
                width: parent.width - 12
                spacing: 0
                component Caption: Text {
                    color: Theme.caption
                    font.pixelSize: Theme.smallFontSize
                    font.weight: 600
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    Layout.fillHeight: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Caption {
                    text: "#"
                    Layout.preferredWidth: 26
                    Layout.maximumWidth: 26
                    Layout.minimumWidth: 26
                }
                Caption {
                    text: "Titel"
                    Layout.fillWidth: true
                }
                Caption {
                    text: "Start"
                    Layout.preferredWidth: 54
                    Layout.maximumWidth: 54
                    Layout.minimumWidth: 54
                }
                Caption {
                    text: "Dauer"
                    Layout.preferredWidth: 54
                    Layout.maximumWidth: 54
                    Layout.minimumWidth: 54
                }
                Item {
                    Layout.preferredWidth: 150
                    Layout.maximumWidth: 150
                    Layout.minimumWidth: 150
                }
            }
            }
        }

        Rectangle {
            objectName: "title_list_frame"
            color: Theme.listBackground
            border.width: 1
            border.color: Theme.separator
            radius: 4
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 100
            ListView {
                id: titleList
                objectName: "title_list"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                // Only the rows in sight are made; rows scrolled out are kept
                // for the rows scrolled in.
                reuseItems: true
                cacheBuffer: 0
                model: page.titles.rows
                ScrollBar.vertical: NeededScrollBar {}
                ScrollBar.horizontal: NeededScrollBar {}
                // Rows keep 40 px for the title: a narrower list scrolls sideways.
                contentWidth: Math.max(width, 296 + 40)
                flickableDirection: Flickable.AutoFlickIfNeeded
                // A name is readable from 24 characters on.
                FontMetrics {
                    id: rowFont
                    font.pixelSize: 12
                }
                delegate: TitleRow {
                    width: titleList.contentWidth
                    minimumTitleWidth: rowFont.averageCharacterWidth * 24
                    titles: page.titles
                    markers: page.markers
                    waveC: page.waveC
                    onOpened: titleEditor.takeKeys()
                }
            }
        }

        // The editor shows while a title is open.
        TitleEditor {
            id: titleEditor
            objectName: "title_editor"
            visible: page.titles.titleEditorIndex >= 0
            Layout.fillWidth: true
            Layout.fillHeight: false
            titles: page.titles
            suggestions: page.suggestions
            markers: page.markers
        }

        StatusText {
            objectName: "title_status_line"
            text: page.titles.titleStatusText
            lines: 3
            // The names of titles left out of an export are read whole.
            grows: true
            maxLines: 12
            font.pixelSize: Theme.smallFontSize
            color: page.titles.titleStatusOk ? Theme.success : Theme.failure
            slotMinimum: 0
            Layout.fillHeight: false
        }
    }
}
