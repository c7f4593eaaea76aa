import QtQuick
import TovuRecMain

// The suggestion popup of the album field and the title-editor fields: exists
// while its condition holds, placed below the field that owns it.
Loader {
    id: slot
    objectName: "suggestion_popup_slot"
    required property SuggestionModel suggestions
    required property TitleModel titles
    active: suggestions.popup_shown
    visible: active
    x: suggestions.suggestion_popup_x
    y: suggestions.suggestion_popup_y
    width: suggestions.suggestion_popup_width
    z: 900

    sourceComponent: Item {
        objectName: "SuggestionPopup"
        implicitHeight: 40
    }
}
