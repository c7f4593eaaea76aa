pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import TovuRecMain

// The suggestion popup of the album field and the title-editor fields: present
// while its condition holds, placed 2 px below the field that owns it, at
// least as wide as the field, inside the window. Its sections, top to bottom: Bible
// books, spelling corrections of one word, list entries, the album's misspelled
// words, the focused part's misspelled words. A section wider than the window
// wraps its buttons onto further lines; where the window has no room below
// the field, the popup opens above it, so that it never covers the field it
// serves.
Item {
    id: slot
    objectName: "suggestion_popup"
    required property SuggestionModel suggestions
    required property TitleModel titles
    visible: suggestions.popup_shown

    // Kept this far inside the window's edges.
    readonly property real margin: 8
    readonly property real window_width: parent ? parent.width : 0
    readonly property real window_height: parent ? parent.height : 0
    // The owning field has the keys while the popup shows: its top.
    readonly property real field_bottom: suggestions.suggestion_popup_y
    readonly property real field_top: field_bottom - (Window.activeFocusItem ? Window.activeFocusItem.height : 0)
    readonly property real below: field_bottom + 2
    readonly property real above: field_top - 2 - height

    // Moved left where it would reach past the window's edge.
    x: Math.max(margin, Math.min(suggestions.suggestion_popup_x, window_width - margin - width))
    y: below + height <= window_height - margin ? below
       : above >= margin ? above
       : Math.max(margin, Math.min(below, window_height - margin - height))
    width: Math.min(Math.max(suggestions.suggestion_popup_width, sections.implicitWidth + 12),
                    Math.max(0, window_width - 2 * margin))
    height: sections.implicitHeight + 12
    implicitHeight: height
    z: 900

    readonly property int field: suggestions.suggestion_popup_field
    readonly property int highlight: suggestions.suggestion_highlight_index

    // A label and its buttons on one line, or on as many as the popup's
    // width needs.
    component Section: Item {
        id: section
        required property string caption
        required property var entries
        property bool highlighting: true
        // Shown in place of the entries while there are none.
        property string none_text: ""
        signal chosen(string text)
        Layout.fillWidth: true
        // All on one line.
        implicitWidth: {
            let w = 0
            let n = 0
            for (let i = 0; i < flow.children.length; ++i) {
                const c = flow.children[i]
                if (c.visible && c.width > 0) {
                    w += c.width
                    ++n
                }
            }
            return w + Math.max(0, n - 1) * flow.spacing
        }
        implicitHeight: flow.implicitHeight

        Flow {
            id: flow
            width: section.width
            spacing: 4
            Text {
                objectName: "section_label"
                text: section.caption
                textFormat: Text.PlainText
                color: "#cccccc"
                height: section.entries.length > 0 ? 32 : implicitHeight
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
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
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
