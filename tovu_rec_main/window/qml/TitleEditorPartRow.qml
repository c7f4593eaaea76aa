import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain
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
        return list[Math.max(0, Math.min(partRow.suggestions.suggestion_highlight_index, list.length - 1))]
    }

    Text {
        objectName: "part_label"
        text: partRow.heading + ":"
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: partRow.spellcheck && partRow.errors.length > 0 ? Theme.failure : Theme.window_caption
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
            partRow.suggestions.suggestion_popup_open = true
            partRow.suggestions.suggestPartEntries(partRow.index, text)
            partRow.suggestions.suggestion_highlight_index = 0
        }
        // Escape closes the suggestions; typing opens them again.
        Keys.onEscapePressed: (event) => {
            event.accepted = partRow.suggestions.popup_shown
            partRow.suggestions.suggestion_popup_open = false
        }
        onAccepted: {
            const s = partRow.suggestions
            const i = partRow.index
            if (s.part_suggestions_index === i && s.part_suggestions_model.length > 0)
                s.takeBibleCompletion(i, partRow.highlighted(s.part_suggestions_model))
            else if (s.suggestion_field_index === i && s.list_suggestions_model.length > 0)
                s.takeListEntry(i, partRow.highlighted(s.list_suggestions_model))
            else if (s.spelling_field_index === i && s.spelling_suggestions_model.length > 0)
                partRow.titles.applySpellingSuggestion(s.spelling_word, i, partRow.highlighted(s.spelling_suggestions_model))
            else if (partRow.titles.title_editor_index >= 0)
                partRow.titles.applyTitleEditor(partRow.titles.title_editor_index)
        }
        onActiveFocusChanged: {
            const s = partRow.suggestions
            if (activeFocus) {
                partRow.keysTaken()
                const corner = field.mapToItem(null, 0, 0)
                s.suggestion_popup_field = partRow.index
                s.set_popup_anchor(corner.x, corner.y + partRow.height, field.width)
                s.suggestion_popup_open = true
            } else {
                s.suggestion_popup_open = false
                if (partRow.titles.title_editor_index >= 0)
                    partRow.titles.applyTitleEditor(partRow.titles.title_editor_index)
            }
        }
    }
}
