import QtQuick
import Tovu.Editor
import "dialogs"

// The overlay of one dialog: the shared frame around the dialog's rows.
DialogFrame {
    id: overlay
    required property EditorWindowObject ed

    maxWidth: 440
    // The part of a file read so far is shown as it is while it loads.
    dimmed: !overlay.ed.progress.progressOverDocument
    contentSpacing: 12
    onCancelled: if (overlay.ed.progress.progressCancellable) overlay.ed.progress.jobCancelClicked()

    ProgressContent {
        ed: overlay.ed
    }
}
