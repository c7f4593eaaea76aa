// A toolbar button of the program's button table, named by `name`: its
// picture, tooltip and enabling rule come from the table; a press goes back
// to it, which checks the rule again and flips the switch or hands the press
// to the program.
import QtQuick
import Tovu.Editor

ToolButton {
    id: unit_button

    required property EditorWindowObject ed
    // The button's name in the program's button table.
    property string name
    // The preset index of a loudness-preset button.
    property int preset: 0

    readonly property string condition: ToolbarButtons.condition(unit_button.name)
    readonly property string switched: ToolbarButtons.switched(unit_button.name)
    readonly property var cell: ({ minimum: unit_button.width, maximum: unit_button.width,
                                   preferred: unit_button.width, stretch: 0 })

    objectName: "button_" + unit_button.name
    icon: Qt.resolvedUrl("icons/" + ToolbarButtons.icon(unit_button.name, unit_button.ed.document.is_playing) + ".svg")
    tooltip: ToolbarButtons.tooltip(unit_button.name, unit_button.ed.document.is_playing)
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
    active: unit_button.switched === "loop" ? unit_button.ed.toolbar.loop_enabled
          : unit_button.switched === "spectrogram" ? unit_button.ed.toolbar.show_spectrogram
          : unit_button.switched === "spectrum" ? unit_button.ed.toolbar.show_spectrum : false
    onClicked: unit_button.ed.toolbar.button_pressed(unit_button.name, unit_button.preset)
}
