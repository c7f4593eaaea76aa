// A toolbar unit: its picture, tooltip and enabling condition come from the
// program's unit table; a click goes back to the table, which checks the
// condition again and raises the unit's callback or flips its switch.
import QtQuick
import Tovu.Editor

ToolButton {
    id: unit_button

    required property EditorWindowObject ed
    // The unit's name in the program's unit table, and its number there.
    property string name
    readonly property int unit: ToolbarUnits.unit_of(unit_button.name)
    // The preset index of a loudness-preset button.
    property int preset: 0

    readonly property string condition: ToolbarUnits.condition(unit_button.unit)
    readonly property var cell: ({ minimum: unit_button.width, maximum: unit_button.width,
                                   preferred: unit_button.width, stretch: 0 })

    objectName: "unit_" + unit_button.unit
    icon: Qt.resolvedUrl("icons/" + ToolbarUnits.icon(unit_button.unit, unit_button.ed.document.is_playing) + ".svg")
    tooltip: ToolbarUnits.tooltip(unit_button.unit, unit_button.ed.document.is_playing)
    enabled: {
        const e = unit_button.ed.document;
        switch (unit_button.condition) {
        case "document":
            return e.has_document;
        case "selection":
            return e.has_selection;
        case "paste":
            return e.has_document && e.can_paste;
        case "can_save":
            return e.can_save;
        case "can_undo":
            return e.can_undo;
        case "can_redo":
            return e.can_redo;
        case "stereo":
            return e.channel_count >= 2;
        }
        return true;
    }
    active: unit_button.name === "loop" ? unit_button.ed.toolbar.loop_enabled
          : unit_button.name === "spectrogram" ? unit_button.ed.toolbar.show_spectrogram
          : unit_button.name === "spectrum" ? unit_button.ed.toolbar.show_spectrum : false
    onClicked: ToolbarUnits.click(unit_button.ed, unit_button.unit, unit_button.preset)
}
