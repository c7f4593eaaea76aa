import QtQuick
import TovuRecMain

// The suggestion popup of the album field and the title-editor fields: present
// while its condition holds, placed below the field that owns it.
Item {
    id: slot
    objectName: "suggestion_popup"
    required property SuggestionModel suggestions
    required property TitleModel titles
    visible: suggestions.popup_shown
    x: suggestions.suggestion_popup_x
    y: suggestions.suggestion_popup_y
    width: suggestions.suggestion_popup_width
    implicitHeight: 40
    z: 900
}
