pragma ComponentBehavior: Bound
import QtQuick
import Tovu.Editor

// The three toolbar rows, 30 px each, 6 px apart (placeholder cells).
Column {
    id: rows
    required property EditorWindowObject ed

    spacing: 6

    Repeater {
        model: 3
        delegate: Item {
            required property int index
            objectName: "ToolbarRow" + (index + 1)
            width: rows.width
            height: 30
        }
    }
}
