import QtQuick
import QtQuick.Layouts
import Tovu.Editor

// Placeholder of the dialog's rows (filled in by the dialog's own change).
ColumnLayout {
    required property EditorWindowObject ed

    Layout.fillWidth: true
    spacing: 12
}
