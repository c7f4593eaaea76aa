import QtQuick
import QtQuick.Controls

// An entry of a choice list whose texts come from data (device names, list
// names): shown as plain text on one line, never as markup; a line break
// shows as a blank and a long name is cut short at its end.
// Use: `delegate: PlainChoiceDelegate { choice: theComboBox }`.
MenuItem {
    id: entry
    required property ComboBox choice
    required property int index
    required property var modelData

    width: ListView.view ? ListView.view.width : implicitWidth
    text: String(entry.modelData).replace(/[\r\n]+/g, " ")
    highlighted: entry.choice.highlightedIndex === entry.index
    hoverEnabled: entry.choice.hoverEnabled
    font.weight: entry.choice.currentIndex === entry.index ? Font.DemiBold : Font.Normal
    contentItem: Text {
        objectName: "choice_entry_text"
        text: entry.text
        textFormat: Text.PlainText
        font: entry.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: entry.highlighted ? entry.palette.highlightedText : entry.palette.windowText
    }
}
