pragma ComponentBehavior: Bound

import QtQuick
import TovuRecMain

// One row of the title list: number, name, start and length, and the four
// file actions. A press on the row takes the focus first, so the title
// editor's focus-loss commits run before the row changes the edited title.
Rectangle {
    id: row
    objectName: "TitleRow"

    required property int index
    required property string number
    required property string title
    required property string start_text
    required property string duration_text
    required property int end_marker_id
    required property real start_sample
    required property real end_sample
    required property bool mp3_exported
    required property bool mp3_export_running
    required property bool mp3_renamable
    required property bool wav_saved
    required property bool wav_renamable

    required property TitleModel titles
    required property MarkerModel markers
    required property WaveCModel waveC

    readonly property real rangeFirst: waveC.wave_c_range_start
    readonly property real rangeLast: waveC.wave_c_range_end
    readonly property bool edited: titles.title_editor_index === index
    readonly property bool encloses: start_sample >= 0 && start_sample < rangeFirst && end_sample > rangeLast

    implicitHeight: 20
    implicitWidth: 296 + titleLabel.implicitWidth
    color: edited ? "#1a4a6e" : encloses ? "#24402a" : (index % 2 === 0 ? "#1e1e1e" : "#242424")

    function openInEditor() {
        row.forceActiveFocus()
        row.titles.title_editor_index = row.index
        row.titles.openTitleEditor(row.index)
    }

    MouseArea {
        objectName: "row_touch"
        anchors.fill: parent
        onPressed: row.forceActiveFocus()
        onClicked: row.openInEditor()
    }

    // Fixed cells around the title, which takes what is left (a plain row:
    // rows are made by the dozen and a layout costs more).
    Row {
        x: 6
        height: parent.height
        spacing: 0

        Text {
            objectName: "number_label"
            text: row.number
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: row.edited ? "#cfcfcf" : "#aaaaaa"
            verticalAlignment: Text.AlignVCenter
            width: 26
            height: row.height
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: titleLabel
            objectName: "title_label"
            text: row.title
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: "#dddddd"
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            width: Math.max(row.width - 296, 0)
            height: row.height
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            // A cut title shows whole in its tooltip.
            HoverTip {
                objectName: "title_tip"
                text: titleLabel.truncated ? titleLabel.text : ""
                enabled: titleLabel.truncated
            }
        }
        Text {
            objectName: "start_label"
            text: row.start_text
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: row.start_sample >= row.rangeFirst && row.start_sample <= row.rangeLast && row.start_sample >= 0
                   ? "#6cd96c" : row.edited ? "#cfcfcf" : "#aaaaaa"
            verticalAlignment: Text.AlignVCenter
            width: 54
            height: row.height
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            objectName: "end_cell"
            width: 54
            height: row.height
            Text {
                objectName: "end_label"
                anchors.centerIn: parent
                text: row.duration_text
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: row.end_sample >= row.rangeFirst && row.end_sample <= row.rangeLast && row.end_sample >= 0
                       ? "#6cd96c" : row.edited ? "#cfcfcf" : "#aaaaaa"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            MouseArea {
                objectName: "end_touch"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onPressed: row.forceActiveFocus()
                onClicked: {
                    row.openInEditor()
                    // A title without end marker selects nothing.
                    if (row.end_marker_id !== 0) row.markers.selectMarker(row.end_marker_id)
                }
            }
        }
        Rectangle {
            objectName: "wav_box"
            width: 44
            height: 20
            border.width: 1
            border.color: "#555555"
            radius: 3
            color: row.wav_saved ? "#c0392b" : row.wav_renamable ? "#c9a227" : wavTip.containsMouse ? "#4a4a4a" : "#333333"
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 3
                Image {
                    objectName: "wav_icon"
                    width: 11
                    height: 11
                    sourceSize.width: 11
                    sourceSize.height: 11
                    source: Qt.resolvedUrl("icons/disk.svg")
                    Accessible.role: Accessible.Graphic
                }
                Text {
                    objectName: "wav_label"
                    text: "WAV"
                    font.pixelSize: 10
                    // Readable on each fill of the box.
                    color: row.wav_saved ? "#ffffff" : row.wav_renamable ? "#1a1a1a" : "#dddddd"
                    height: 20
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            MouseArea {
                objectName: "wav_touch"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: row.titles.saveTitleWav(row.index)
            }
            HoverTip {
                id: wavTip
                objectName: "wav_tip"
                cursorShape: Qt.PointingHandCursor
                text: "WAV-Datei speichern\n(rot = gespeichert, gelb = umbenennbar)"
            }
        }
        RowIconButton {
            objectName: "editor_button"
            width: 30
            height: 20
            iconSource: Qt.resolvedUrl("icons/pencil.svg")
            onClicked: row.titles.openTitleInEditor(row.index)
            HoverTip {
                objectName: "editor_tip"
                text: "In externem Editor bearbeiten"
            }
        }
        Rectangle {
            objectName: "mp3_box"
            width: 44
            height: 20
            border.width: 1
            border.color: "#555555"
            radius: 3
            color: row.mp3_exported ? "#c0392b" : row.mp3_renamable ? "#c9a227"
                 : (mp3Hover.containsMouse && !row.mp3_export_running) ? "#4a4a4a" : "#333333"
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 3
                TitleRowMp3Indicator {
                    running: row.mp3_export_running
                    width: row.mp3_export_running ? 12 : 11
                    height: width
                }
                Text {
                    objectName: "mp3_label"
                    text: "MP3"
                    font.pixelSize: 10
                    color: row.mp3_exported ? "#ffffff" : row.mp3_renamable ? "#1a1a1a" : "#dddddd"
                    height: 20
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            // While the export runs a click falls through to the row.
            MouseArea {
                objectName: "mp3_touch"
                anchors.fill: parent
                enabled: !row.mp3_export_running
                cursorShape: Qt.PointingHandCursor
                onClicked: row.titles.exportTitleMp3(row.index)
            }
            HoverTip {
                id: mp3Hover
                objectName: "mp3_tip"
                text: "MP3 exportieren\n(rot = exportiert, gelb = umbenennbar)"
                cursorShape: row.mp3_export_running ? Qt.WaitCursor : Qt.PointingHandCursor
            }
        }
        RowIconButton {
            objectName: "rename_button"
            width: 32
            height: 20
            iconSource: Qt.resolvedUrl("icons/tag.svg")
            onClicked: row.titles.retagTitle(row.index)
            HoverTip {
                objectName: "rename_tip"
                text: "Benennung und ID3-Tag anpassen\n(vorhandene Datei umbenennen + ID3 neu schreiben, ohne Neu-Encoding)"
            }
        }
    }
}
