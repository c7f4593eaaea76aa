pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import TovuRecMain.Titles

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
    visible: suggestions.popupShown

    // Kept this far inside the window's edges.
    readonly property real margin: 8
    readonly property real windowWidth: parent ? parent.width : 0
    readonly property real windowHeight: parent ? parent.height : 0
    // The owning field has the keys while the popup shows: its top.
    readonly property real fieldBottom: suggestions.suggestionPopupY
    readonly property real fieldTop: fieldBottom - (Window.activeFocusItem ? Window.activeFocusItem.height : 0)
    readonly property real below: fieldBottom + 2
    readonly property real above: fieldTop - 2 - height

    // Moved left where it would reach past the window's edge.
    x: Math.max(margin, Math.min(suggestions.suggestionPopupX, windowWidth - margin - width))
    y: below + height <= windowHeight - margin ? below
       : above >= margin ? above
       : Math.max(margin, Math.min(below, windowHeight - margin - height))
    width: Math.min(Math.max(suggestions.suggestionPopupWidth, sections.implicitWidth + 12),
                    Math.max(0, windowWidth - 2 * margin))
    height: sections.implicitHeight + 12
    implicitHeight: height
    z: 900

    readonly property int field: suggestions.suggestionPopupField
    readonly property int highlight: suggestions.suggestionHighlightIndex

    // A label and its buttons on one line, or on as many as the popup's
    // width needs.
    component Section: Item {
        id: section
        required property string caption
        required property var entries
        property bool highlighting: true
        // Shown in place of the entries while there are none.
        property string noneText: ""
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
                    highlightedRow: section.highlighting && index === Math.min(slot.highlight, section.entries.length - 1)
                    onClicked: section.chosen(modelData)
                }
            }
            Text {
                objectName: "NoSuggestionsLine"
                visible: section.noneText.length > 0 && section.entries.length === 0
                text: section.noneText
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
            visible: slot.suggestions.partSuggestionsIndex >= 0 && slot.suggestions.partSuggestionsModel.length > 0
            caption: "Bibel:"
            entries: slot.suggestions.partSuggestionsModel
            onChosen: (text) => slot.suggestions.takeBibleCompletion(slot.suggestions.partSuggestionsIndex, text)
        }
        Section {
            objectName: "WordSuggestionSection"
            visible: slot.suggestions.spellingFieldIndex >= 0 && slot.suggestions.spellingWord.length > 0
            caption: slot.suggestions.spellingWord + " →"
            entries: slot.suggestions.spellingSuggestionsModel
            noneText: "keine Vorschläge"
            onChosen: (text) => slot.titles.applySpellingSuggestion(slot.suggestions.spellingWord,
                                                                    slot.suggestions.spellingFieldIndex, text)
        }
        Section {
            objectName: "ListSuggestionSection"
            visible: slot.suggestions.suggestionFieldIndex >= 0 && slot.suggestions.listSuggestionsModel.length > 0
            caption: "Liste:"
            entries: slot.suggestions.listSuggestionsModel
            onChosen: (text) => slot.suggestions.takeListEntry(slot.suggestions.suggestionFieldIndex, text)
        }
        Section {
            objectName: "ErrorSuggestionSection"
            visible: slot.suggestions.spellingFieldIndex < 0 && slot.suggestions.suggestionPopupOpen
                     && slot.field === 1000 && slot.titles.albumSpellingErrorsModel.length > 0
            caption: "Fehler:"
            highlighting: false
            entries: slot.titles.albumSpellingErrorsModel
            onChosen: (text) => slot.suggestions.requestSpellingSuggestions(1000, text)
        }
        Repeater {
            model: slot.titles.editorParts
            delegate: Section {
                required property int index
                required property var errors
                objectName: "ErrorSuggestionSection2"
                visible: slot.suggestions.spellingFieldIndex < 0 && slot.suggestions.suggestionPopupOpen
                         && slot.field === index && errors.length > 0
                caption: "Fehler:"
                highlighting: false
                entries: errors
                onChosen: (text) => slot.suggestions.requestSpellingSuggestions(slot.field, text)
            }
        }
    }
}
