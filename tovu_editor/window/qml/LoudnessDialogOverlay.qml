import QtQuick
import Tovu.Editor
import "dialogs"

// The overlay of one dialog: the shared frame around the dialog's rows.
DialogFrame {
    id: overlay
    required property EditorWindowObject ed

    maxWidth: 640
    contentSpacing: 8

    LoudnessDialogContent {
        ed: overlay.ed
    }
}
