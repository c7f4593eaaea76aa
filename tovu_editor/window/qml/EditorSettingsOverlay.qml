import QtQuick
import Tovu.Editor
import "dialogs"

// The overlay of one dialog: the shared frame around the dialog's rows.
DialogFrame {
    id: overlay
    required property EditorWindowObject ed

    maxWidth: 460
    contentSpacing: 12
    onAccepted: overlay.ed.settingsDialog.editorSettingsApplied()
    onCancelled: overlay.ed.settingsDialog.settingsDialogVisible = false

    EditorSettingsContent {
        ed: overlay.ed
    }
}
