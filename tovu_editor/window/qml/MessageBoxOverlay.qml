import QtQuick
import Tovu.Editor
import "dialogs"

// The overlay of one dialog: the shared frame around the dialog's rows.
DialogFrame {
    id: overlay
    required property EditorWindowObject ed

    maxWidth: 480
    contentSpacing: 14
    // Return gives the first answer (the one drawn as the default), Escape
    // the answer that says no, where the question has one.
    onAccepted: overlay.ed.messageBox.messageBoxAnswered(0)
    onCancelled: if (overlay.ed.messageBox.messageBoxEscapeAnswer >= 0)
                     overlay.ed.messageBox.messageBoxAnswered(overlay.ed.messageBox.messageBoxEscapeAnswer)

    MessageBoxContent {
        ed: overlay.ed
    }
}
