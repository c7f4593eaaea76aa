import QtQuick
import Tovu.Editor
import "dialogs"

// The overlay of one dialog: the shared frame around the dialog's rows.
DialogFrame {
    id: overlay
    required property EditorWindowObject ed

    maxWidth: 420
    contentSpacing: 12
    onAccepted: overlay.ed.silenceDialog.silence_detect_run()
    onCancelled: overlay.ed.silenceDialog.silence_dialog_visible = false

    SilenceDialogContent {
        ed: overlay.ed
    }
}
