import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Titles
import Tovu.Ui

// One name part of the title editor: heading and text field. Every edit asks
// for suggestions; Return takes the highlighted Bible, list or spelling
// suggestion of this field, or else applies the editor; leaving the field
// applies it too.
RowLayout {
    id: partRow
    objectName: "TitleEditorPartRow"
    required property int index
    required property var errors
    required property string heading
    required property string text
    required property bool spellcheck
    required property TitleModel titles
    required property SuggestionModel suggestions

    spacing: 8

    // The field took the keys.
    signal keysTaken()
    // The field takes the keys; `whole`: with its text selected, so that
    // what is typed replaces it.
    function takeKeys(whole: bool) {
        field.forceActiveFocus(Qt.OtherFocusReason)
        if (whole) field.selectAll()
    }

    function highlighted(list) {
        return list[Math.max(0, Math.min(partRow.suggestions.suggestionHighlightIndex, list.length - 1))]
    }

    Text {
        objectName: "part_label"
        text: partRow.heading + ":"
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: partRow.spellcheck && partRow.errors.length > 0 ? Theme.failure : Theme.windowCaption
        verticalAlignment: Text.AlignVCenter
        Layout.preferredWidth: 70
        Layout.minimumWidth: 70
        Layout.maximumWidth: 70
        Layout.fillHeight: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    TextField {
        placeholderTextColor: Theme.placeholder
        id: field
        objectName: "part_edit"
        font.pixelSize: 12
        text: partRow.text
        Layout.fillWidth: true
        Accessible.role: Accessible.EditableText

        // The record's text replaces the field's whenever the program changes it.
        property string seen: partRow.text
        Connections {
            target: partRow
            function onTextChanged() {
                if (partRow.text !== field.seen) {
                    field.seen = partRow.text
                    field.text = partRow.text
                }
            }
        }
        onTextEdited: {
            partRow.suggestions.suggestionPopupOpen = true
            partRow.suggestions.suggestPartEntries(partRow.index, text)
            partRow.suggestions.suggestionHighlightIndex = 0
        }
        // Escape closes the suggestions; typing opens them again.
        Keys.onEscapePressed: (event) => {
            event.accepted = partRow.suggestions.popupShown
            partRow.suggestions.suggestionPopupOpen = false
        }
        onAccepted: {
            const s = partRow.suggestions
            const i = partRow.index
            if (s.partSuggestionsIndex === i && s.partSuggestionsModel.length > 0)
                s.takeBibleCompletion(i, partRow.highlighted(s.partSuggestionsModel))
            else if (s.suggestionFieldIndex === i && s.listSuggestionsModel.length > 0)
                s.takeListEntry(i, partRow.highlighted(s.listSuggestionsModel))
            else if (s.spellingFieldIndex === i && s.spellingSuggestionsModel.length > 0)
                partRow.titles.applySpellingSuggestion(s.spellingWord, i, partRow.highlighted(s.spellingSuggestionsModel))
            else if (partRow.titles.titleEditorIndex >= 0)
                partRow.titles.applyTitleEditor(partRow.titles.titleEditorIndex)
        }
        onActiveFocusChanged: {
            const s = partRow.suggestions
            if (activeFocus) {
                partRow.keysTaken()
                const corner = field.mapToItem(null, 0, 0)
                s.suggestionPopupField = partRow.index
                s.setPopupAnchor(corner.x, corner.y + partRow.height, field.width)
                s.suggestionPopupOpen = true
            } else {
                s.suggestionPopupOpen = false
                if (partRow.titles.titleEditorIndex >= 0)
                    partRow.titles.applyTitleEditor(partRow.titles.titleEditorIndex)
            }
        }
    }
}
