import QtQuick
import Tovu.Editor
import "dialogs"

// The overlay of one dialog: the shared frame around the dialog's rows.
DialogFrame {
    id: overlay
    required property EditorWindowObject ed

    maxWidth: 440
    contentSpacing: 12
    onCancelled: if (overlay.ed.progress.progress_cancellable) overlay.ed.progress.job_cancel_clicked()

    ProgressContent {
        ed: overlay.ed
    }
}
