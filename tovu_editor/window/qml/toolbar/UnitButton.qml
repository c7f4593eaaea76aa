// A toolbar button of the program's button table, named by `name`: its
// picture, tooltip and enabling rule come from the table; a press goes back
// to it, which checks the rule again and flips the switch or hands the press
// to the program.
import QtQuick
import Tovu.Editor

ToolButton {
    id: unitButton

    required property EditorWindowObject ed
    // The button's name in the program's button table.
    property string name
    // The preset index of a loudness-preset button.
    property int preset: 0

    readonly property string condition: ToolbarButtons.condition(unitButton.name)
    readonly property string switched: ToolbarButtons.switched(unitButton.name)
    readonly property var cell: ({ minimum: unitButton.width, maximum: unitButton.width,
                                   preferred: unitButton.width, stretch: 0 })

    objectName: "button_" + unitButton.name
    // A Tab stop while it can be pressed.
    focusable: true
    activeFocusOnTab: unitButton.enabled
    icon: Qt.resolvedUrl("icons/" + ToolbarButtons.icon(unitButton.name, unitButton.ed.document.isPlaying) + ".svg")
    tooltip: ToolbarButtons.tooltip(unitButton.name, unitButton.ed.document.isPlaying)
    enabled: {
        const e = unitButton.ed.document;
        switch (unitButton.condition) {
        case "document":
            return e.hasDocument;
        case "selection":
            return e.hasSelection;
        case "paste":
            return e.hasDocument && e.canPaste;
        case "can_save":
            return e.canSave;
        case "can_undo":
            return e.canUndo;
        case "can_redo":
            return e.canRedo;
        case "stereo":
            return e.channelCount >= 2;
        }
        return true;
    }
    active: unitButton.switched === "loop" ? unitButton.ed.toolbar.loopEnabled
          : unitButton.switched === "spectrogram" ? unitButton.ed.toolbar.showSpectrogram
          : unitButton.switched === "spectrum" ? unitButton.ed.toolbar.showSpectrum : false
    onClicked: unitButton.ed.toolbar.buttonPressed(unitButton.name, unitButton.preset)
}
