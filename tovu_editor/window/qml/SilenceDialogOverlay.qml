import QtQuick
import Tovu.Editor
import "dialogs"

// The overlay of one dialog: the shared frame around the dialog's rows.
DialogFrame {
    id: overlay
    required property EditorWindowObject ed

    maxWidth: 420
    contentSpacing: 12
    onAccepted: overlay.ed.silenceDialog.silenceDetectRun()
    onCancelled: overlay.ed.silenceDialog.silenceDialogVisible = false

    SilenceDialogContent {
        ed: overlay.ed
    }
}
