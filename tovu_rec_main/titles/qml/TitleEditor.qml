pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Markers
import TovuRecMain.Titles
import Tovu.Ui

// The title editor: one row per name part, then track number, start and end
// marker and "Übernehmen". It shows window properties only; the controls are
// bound one way and write back only what the operator changed.
ColumnLayout {
    id: editor
    required property TitleModel titles
    required property SuggestionModel suggestions
    required property MarkerModel markers

    spacing: 3

    function choiceId(ids, row) {
        return ids && row >= 0 && row < ids.length ? ids[row] : 0
    }

    // The opened editor holds the keys: its first name field takes them
    // (with its text selected, so that a name typed replaces it), and when
    // the rows of the name parts are made anew (the program fills them
    // again) the row of the field that had them takes them back, so they
    // never fall to the window behind, whose letters are its own keys.
    property int keysPart: -1
    function takeKeys() {
        editor.keysPart = 0
        const first = partRows.itemAt(0) as TitleEditorPartRow
        if (first) first.takeKeys(true)
    }
    // Whether the keys fell back to an item that holds the editor.
    function keysFellBack(): bool {
        const at = editor.Window.activeFocusItem
        if (!at) return true
        for (let up = editor.parent; up; up = up.parent)
            if (up === at) return true
        return false
    }
    onVisibleChanged: if (!visible) editor.keysPart = -1

    Repeater {
        id: partRows
        objectName: "part_rows"
        model: editor.titles.editorParts
        delegate: TitleEditorPartRow {
            id: partRow
            Layout.fillWidth: true
            titles: editor.titles
            suggestions: editor.suggestions
            onKeysTaken: editor.keysPart = partRow.index
            Component.onCompleted: {
                if (editor.visible && editor.keysPart === partRow.index && editor.keysFellBack())
                    partRow.takeKeys(false)
            }
        }
    }

    RowLayout {
        objectName: "track_row"
        spacing: 8
        Layout.fillWidth: true
        Text {
            objectName: "track_label"
            text: "Track #:"
            color: Theme.windowCaption
            verticalAlignment: Text.AlignVCenter
            Layout.preferredWidth: 70
            Layout.minimumWidth: 70
            Layout.maximumWidth: 70
            Layout.fillHeight: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        SpinBox {
            id: trackSpin
            objectName: "track_spin_box"
            // 0: the title has no number yet.
            from: 0
            to: 999
            editable: true
            value: editor.titles.editorNumberField
            Layout.fillWidth: true
            Layout.minimumWidth: 100
            Accessible.role: Accessible.SpinBox
            // Written back only when the operator changed it.
            onValueModified: editor.titles.editorNumberField = value
            onActiveFocusChanged: {
                if (!activeFocus && editor.titles.titleEditorIndex >= 0)
                    editor.titles.applyTitleEditor(editor.titles.titleEditorIndex)
            }
        }
        Button {
            objectName: "auto_button"
            text: "Auto"
            // As wide as its text: the row fits the narrowest panel.
            Layout.preferredWidth: Math.max(32, implicitContentWidth + leftPadding + rightPadding)
            Layout.minimumWidth: 32
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.onPressAction: clicked()
            Keys.onReturnPressed: clicked()
            onClicked: {
                const index = editor.titles.titleEditorIndex
                editor.titles.editorNumberField = Math.max(-2147483648, Math.min(2147483647, index + 1))
                editor.titles.applyTitleEditor(index)
            }
            HoverTip {
                objectName: "auto_button_tooltip_area"
                text: "Track-Nummer aus der Listenposition ermitteln und eintragen"
            }
        }
    }

    component MarkerChoiceRow: RowLayout {
        id: choiceRow
        required property string caption
        required property var choices
        required property var ids
        required property int row
        required property string name
        signal chosen(int row)
        signal leftWith(int row)
        spacing: 8
        Layout.fillWidth: true
        Item {
            objectName: choiceRow.name + "_label_box"
            Layout.preferredWidth: 70
            Layout.minimumWidth: 70
            Layout.maximumWidth: 70
            Layout.fillHeight: true
            implicitHeight: label.implicitHeight
            Text {
                id: label
                objectName: choiceRow.name + "_label"
                anchors.centerIn: parent
                text: choiceRow.caption
                color: Theme.windowCaption
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            MouseArea {
                objectName: choiceRow.name + "_label_touch"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: editor.markers.selectMarker(editor.choiceId(choiceRow.ids, choiceRow.row))
            }
        }
        ComboBox {
            objectName: choiceRow.name + "_combo"
            model: choiceRow.choices
            currentIndex: choiceRow.row
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Accessible.role: Accessible.ComboBox
            // A choice moves the cursor to the marker at once; the title takes
            // it when the focus leaves the box.
            onActivated: (index) => {
                choiceRow.chosen(index)
                editor.markers.selectMarker(editor.choiceId(choiceRow.ids, index))
            }
            onActiveFocusChanged: if (!activeFocus) choiceRow.leftWith(choiceRow.row)
        }
    }

    MarkerChoiceRow {
        objectName: "start_row"
        name: "start"
        caption: "Start-Marker:"
        choices: editor.titles.startMarkerChoices
        ids: editor.titles.startMarkerChoiceIds
        row: editor.titles.editorStartMarkerRow
        onChosen: (index) => editor.titles.editorStartMarkerRow = index
        onLeftWith: (index) => editor.titles.titleEditorStartMarker(editor.titles.titleEditorIndex, index)
    }
    MarkerChoiceRow {
        objectName: "end_row"
        name: "end"
        caption: "Ende-Marker:"
        choices: editor.titles.endMarkerChoices
        ids: editor.titles.endMarkerChoiceIds
        row: editor.titles.editorEndChoiceIndex
        onChosen: (index) => editor.titles.editorEndChoiceIndex = index
        onLeftWith: (index) => editor.titles.titleEditorEndMarker(editor.titles.titleEditorIndex, index)
    }

    RowLayout {
        objectName: "apply_row"
        spacing: 0
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        Button {
            objectName: "apply_button"
            text: "Übernehmen"
            icon.source: Icons.source("check")
            icon.color: "transparent"
            Layout.minimumWidth: 32
            Accessible.role: Accessible.Button
            Accessible.name: text
            Keys.onReturnPressed: clicked()
            onClicked: editor.titles.applyTitleEditor(editor.titles.titleEditorIndex)
        }
    }
}
