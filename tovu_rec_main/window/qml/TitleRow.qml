pragma ComponentBehavior: Bound

import QtQuick
import TovuRecMain.Controls
import TovuRecMain.Markers
import TovuRecMain.Titles
import TovuRecMain.LiveView

// One row of the title list: number, name, start and length, and the four
// file actions. Where the row leaves the name less than
// `minimumTitleWidth` beside the fixed cells, the name takes a line of its
// own over the row's width and the fixed cells go on a second line below it. A press on the row takes the focus first, so the title
// editor's focus-loss commits run before the row changes the edited title.
// Rows are made by the dozen, so one area takes the row's pointer: it finds
// the cell under the pointer for clicks, cursor and tooltip. By keyboard, Tab
// reaches the row, then its WAV box, editor button, MP3 box and rename
// button; Return, Enter or Space opens the row's title for naming, saves the
// WAV, exports the MP3 or presses the button that has the focus, whose frame
// shows it.
Rectangle {
    id: row
    objectName: "TitleRow"

    required property int index
    required property string number
    required property string title
    required property string startText
    required property string durationText
    required property int endMarkerId
    required property real startSample
    required property real endSample
    required property bool mp3Exported
    required property bool mp3ExportRunning
    required property bool mp3Renamable
    required property bool wavSaved
    required property bool wavRenamable

    // The room a name needs to be read (set by the list from its font).
    property real minimumTitleWidth: 168
    readonly property bool twoLines: width - 296 < minimumTitleWidth
    // The top of the fixed cells.
    readonly property real cellsY: twoLines ? 20 : 0

    required property TitleModel titles
    required property MarkerModel markers
    required property WaveCModel waveC

    readonly property real rangeFirst: waveC.waveCRangeStart
    readonly property real rangeLast: waveC.waveCRangeEnd
    readonly property bool edited: titles.titleEditorIndex === index
    readonly property bool encloses: startSample >= 0 && startSample < rangeFirst && endSample > rangeLast

    // The cell the pointer is over ("" when none): "title", "end", "wav",
    // "editor", "mp3" ("busy" while its export runs), "rename", or "row"
    // for the rest of the row.
    readonly property string hovered: touch.containsMouse ? row.cellAt(touch.mouseX, touch.mouseY) : ""
    // The cell a press began on, which its release must end on to click.
    property string pressedOn: ""

    implicitHeight: twoLines ? 40 : 20
    implicitWidth: 296 + titleLabel.implicitWidth
    color: edited ? "#1a4a6e" : encloses ? "#24402a" : (index % 2 === 0 ? "#1e1e1e" : "#242424")
    activeFocusOnTab: true
    border.width: activeFocus ? 2 : 0
    border.color: "#5fa8e8"
    Accessible.role: Accessible.Button
    Accessible.name: row.number + " " + row.title
    Accessible.onPressAction: row.openInEditor()
    Keys.onPressed: (event) => {
        if (!row.isPress(event)) return
        event.accepted = true
        row.openInEditor()
    }
    // Return, Enter or Space: the keys that press the row and its boxes.
    function isPress(event: KeyEvent): bool {
        return event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
    }

    // The row was opened for naming: the editor takes the keys.
    signal opened()

    function openInEditor() {
        row.forceActiveFocus()
        row.titles.titleEditorIndex = row.index
        row.titles.openTitleEditor(row.index)
        row.opened()
    }

    function cellAt(x: real, y: real): string {
        if (y < 20 && row.inside(x, titleLabel)) return "title"
        if (row.twoLines && y < 20) return "row"
        if (row.inside(x, endLabel)) return "end"
        if (row.inside(x, wavBox)) return "wav"
        if (row.inside(x, editorButton)) return "editor"
        if (row.inside(x, mp3Box)) return row.mp3ExportRunning ? "busy" : "mp3"
        if (row.inside(x, renameButton)) return "rename"
        return "row"
    }
    function inside(at: real, cell: Item): bool { return at >= cell.x && at < cell.x + cell.width }

    function tipFor(cell: string): string {
        switch (cell) {
        case "title": return titleLabel.tooltip
        case "wav": return "WAV-Datei speichern\n(rot = gespeichert, gelb = umbenennbar)"
        case "editor": return "In externem Editor bearbeiten"
        case "mp3":
        case "busy": return "MP3 exportieren\n(rot = exportiert, gelb = umbenennbar)"
        case "rename":
            return "Benennung und ID3-Tag anpassen\n(vorhandene Datei umbenennen + ID3 neu schreiben, ohne Neu-Encoding)"
        }
        return ""
    }

    // Another cell under the pointer waits for its own rest.
    onHoveredChanged: if (row.hovered !== "") touch.restAgain()

    HoverTip {
        id: touch
        objectName: "row_touch"
        acceptedButtons: Qt.LeftButton
        text: row.tipFor(row.hovered)
        cursorShape: row.hovered === "busy" ? Qt.WaitCursor
                   : row.hovered === "row" || row.hovered === "title" ? Qt.ArrowCursor : Qt.PointingHandCursor
        onPressed: (mouse) => {
            row.pressedOn = row.cellAt(mouse.x, mouse.y)
            if (row.pressedOn === "editor") editorButton.forceActiveFocus()
            else if (row.pressedOn === "rename") renameButton.forceActiveFocus()
            else if (row.pressedOn !== "wav" && row.pressedOn !== "mp3") row.forceActiveFocus()
        }
        onClicked: (mouse) => {
            const cell = row.pressedOn
            // A release over another cell is no click.
            if (row.cellAt(mouse.x, mouse.y) !== cell) return
            switch (cell) {
            case "end":
                row.openInEditor()
                // A title without end marker selects nothing.
                if (row.endMarkerId !== 0) row.markers.selectMarker(row.endMarkerId)
                break
            case "wav": row.titles.saveTitleWav(row.index); break
            case "editor": editorButton.clicked(); break
            case "mp3": row.titles.exportTitleMp3(row.index); break
            case "rename": renameButton.clicked(); break
            // While its export runs a click on the MP3 box opens the title.
            default: row.openInEditor()
            }
        }
    }

    // Fixed cells around the title, which takes what is left. The cells are
    // placed by hand: rows are made by the dozen and positioners cost more.
    readonly property real fixedX: row.width - 264

    Text {
        objectName: "number_label"
        x: 6
        text: row.number
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: row.edited ? "#cfcfcf" : "#aaaaaa"
        verticalAlignment: Text.AlignVCenter
        width: 26
        height: 20
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: titleLabel
        objectName: "title_label"
        // A cut title shows whole in its tooltip.
        readonly property string tooltip: truncated ? text : ""
        x: 32
        text: row.title
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: "#dddddd"
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        width: Math.max(row.twoLines ? row.width - 38 : row.width - 296, 0)
        height: 20
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        objectName: "start_label"
        x: row.fixedX
        y: row.cellsY
        text: row.startText
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: row.startSample >= row.rangeFirst && row.startSample <= row.rangeLast && row.startSample >= 0
               ? "#6cd96c" : row.edited ? "#cfcfcf" : "#aaaaaa"
        verticalAlignment: Text.AlignVCenter
        width: 54
        height: 20
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: endLabel
        objectName: "end_label"
        x: row.fixedX + 54
        y: row.cellsY
        text: row.durationText
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: row.endSample >= row.rangeFirst && row.endSample <= row.rangeLast && row.endSample >= 0
               ? "#6cd96c" : row.edited ? "#cfcfcf" : "#aaaaaa"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        width: 54
        height: 20
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    // The file boxes: icon and label centred together.
    RowBox {
        id: wavBox
        objectName: "wav_box"
        x: row.fixedX + 108
        y: row.cellsY
        width: 44
        height: 20
        color: row.wavSaved ? "#c0392b" : row.wavRenamable ? "#c9a227" : row.hovered === "wav" ? "#4a4a4a" : "#333333"
        icon: "disk"
        iconSize: 11
        lead: 14
        label: "WAV"
        // Readable on each fill of the box.
        labelColor: row.wavSaved ? "#ffffff" : row.wavRenamable ? "#1a1a1a" : "#dddddd"
        borderColor: activeFocus ? "#5fa8e8" : "#555555"
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: "WAV-Datei speichern"
        Accessible.onPressAction: row.titles.saveTitleWav(row.index)
        Keys.onPressed: (event) => {
            if (!row.isPress(event)) return
            event.accepted = true
            row.titles.saveTitleWav(row.index)
        }
    }
    RowIconButton {
        id: editorButton
        objectName: "editor_button"
        x: row.fixedX + 152
        y: row.cellsY
        width: 30
        height: 20
        down: touch.pressed && row.pressedOn === "editor"
        iconName: "pencil"
        Accessible.name: row.tipFor("editor")
        onClicked: row.titles.openTitleInEditor(row.index)
    }
    RowBox {
        id: mp3Box
        objectName: "mp3_box"
        x: row.fixedX + 182
        y: row.cellsY
        width: 44
        height: 20
        color: row.mp3Exported ? "#c0392b" : row.mp3Renamable ? "#c9a227"
             : row.hovered === "mp3" ? "#4a4a4a" : "#333333"
        lead: mp3Icon.width + 3
        label: "MP3"
        labelColor: row.mp3Exported ? "#ffffff" : row.mp3Renamable ? "#1a1a1a" : "#dddddd"
        borderColor: activeFocus ? "#5fa8e8" : "#555555"
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: "MP3 exportieren"
        Accessible.onPressAction: if (!row.mp3ExportRunning) row.titles.exportTitleMp3(row.index)
        // While its export runs the box starts no second one.
        Keys.onPressed: (event) => {
            if (!row.isPress(event)) return
            event.accepted = true
            if (!row.mp3ExportRunning) row.titles.exportTitleMp3(row.index)
        }
        TitleRowMp3Indicator {
            id: mp3Icon
            running: row.mp3ExportRunning
            x: mp3Box.leadX
            width: row.mp3ExportRunning ? 12 : 11
            height: width
        }
    }
    RowIconButton {
        id: renameButton
        objectName: "rename_button"
        x: row.fixedX + 226
        y: row.cellsY
        width: 32
        height: 20
        down: touch.pressed && row.pressedOn === "rename"
        iconName: "tag"
        Accessible.name: "Benennung und ID3-Tag anpassen"
        onClicked: row.titles.retagTitle(row.index)
    }
}
