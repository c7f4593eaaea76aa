pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import TovuRecMain

// The suggestion popup of the album field and the title-editor fields: present
// while its condition holds, placed 2 px below the field that owns it, at
// least as wide as the field, inside the window. Its sections, top to bottom: Bible
// books, spelling corrections of one word, list entries, the album's misspelled
// words, the focused part's misspelled words.
Item {
    id: slot
    objectName: "suggestion_popup"
    required property SuggestionModel suggestions
    required property TitleModel titles
    visible: suggestions.popup_shown
    // Moved left or up where it would reach past the window's edge.
    x: Math.max(0, Math.min(suggestions.suggestion_popup_x, (parent ? parent.width : 0) - width))
    y: Math.max(0, Math.min(suggestions.suggestion_popup_y + 2, (parent ? parent.height : 0) - height))
    width: Math.max(suggestions.suggestion_popup_width, sections.implicitWidth + 12)
    height: sections.implicitHeight + 12
    implicitHeight: height
    z: 900

    readonly property int field: suggestions.suggestion_popup_field
    readonly property int highlight: suggestions.suggestion_highlight_index

    component Section: RowLayout {
        id: section
        required property string caption
        required property var entries
        property bool highlighting: true
        // Shown in place of the entries while there are none.
        property string none_text: ""
        signal chosen(string text)
        spacing: 4
        Text {
            objectName: "section_label"
            text: section.caption
            textFormat: Text.PlainText
            color: "#cccccc"
            Layout.fillHeight: true
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Repeater {
            model: section.entries
            delegate: SuggestionRow {
                required property string modelData
                required property int index
                text: modelData
                highlighted_row: section.highlighting && index === Math.min(slot.highlight, section.entries.length - 1)
                onClicked: section.chosen(modelData)
            }
        }
        Text {
            objectName: "NoSuggestionsLine"
            visible: section.none_text.length > 0 && section.entries.length === 0
            text: section.none_text
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: "#888888"
            Layout.fillHeight: true
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#202020"
        border.width: 1
        border.color: "#555555"
        radius: 6
    }

    ColumnLayout {
        id: sections
        x: 6
        y: 6
        width: slot.width - 12
        spacing: 4
        Section {
            objectName: "BibleSuggestionSection"
            visible: slot.suggestions.part_suggestions_index >= 0 && slot.suggestions.part_suggestions_model.length > 0
            caption: "Bibel:"
            entries: slot.suggestions.part_suggestions_model
            onChosen: (text) => slot.suggestions.takeBibleCompletion(slot.suggestions.part_suggestions_index, text)
        }
        Section {
            objectName: "WordSuggestionSection"
            visible: slot.suggestions.spelling_field_index >= 0 && slot.suggestions.spelling_word.length > 0
            caption: slot.suggestions.spelling_word + " →"
            entries: slot.suggestions.spelling_suggestions_model
            none_text: "keine Vorschläge"
            onChosen: (text) => slot.titles.applySpellingSuggestion(slot.suggestions.spelling_word,
                                                                    slot.suggestions.spelling_field_index, text)
        }
        Section {
            objectName: "ListSuggestionSection"
            visible: slot.suggestions.suggestion_field_index >= 0 && slot.suggestions.list_suggestions_model.length > 0
            caption: "Liste:"
            entries: slot.suggestions.list_suggestions_model
            onChosen: (text) => slot.suggestions.takeListEntry(slot.suggestions.suggestion_field_index, text)
        }
        Section {
            objectName: "ErrorSuggestionSection"
            visible: slot.suggestions.spelling_field_index < 0 && slot.suggestions.suggestion_popup_open
                     && slot.field === 1000 && slot.titles.album_spelling_errors_model.length > 0
            caption: "Fehler:"
            highlighting: false
            entries: slot.titles.album_spelling_errors_model
            onChosen: (text) => slot.suggestions.requestSpellingSuggestions(1000, text)
        }
        Repeater {
            model: slot.titles.editor_parts
            delegate: Section {
                required property int index
                required property var errors
                objectName: "ErrorSuggestionSection2"
                visible: slot.suggestions.spelling_field_index < 0 && slot.suggestions.suggestion_popup_open
                         && slot.field === index && errors.length > 0
                caption: "Fehler:"
                highlighting: false
                entries: errors
                onChosen: (text) => slot.suggestions.requestSpellingSuggestions(slot.field, text)
            }
        }
    }
}
