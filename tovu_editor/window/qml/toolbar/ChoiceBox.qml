// A choice list of the toolbar: shows the window's current text (also one
// that is not in the list) and reports a choice by its text. Only a choice
// made by the operator raises anything. Its entries are plain text.
import QtQuick
import QtQuick.Controls
import Tovu.Ui

ComboBox {
    id: choice

    property string shownText
    signal chosen(string text)

    readonly property bool flexible: true
    readonly property var cell: ({ minimum: 160, preferred: 160, stretch: 1 })

    height: 30
    // Switched off (the channel list of a mono file), its text stays legible
    // on the light field: the style's own grey reaches barely 2:1 there.
    palette.disabled.buttonText: "#666666"
    palette.disabled.text: "#666666"
    displayText: choice.shownText
    delegate: PlainChoiceDelegate { choice: choice }
    currentIndex: choice.model ? choice.model.indexOf(choice.shownText) : -1
    onActivated: index => choice.chosen(choice.textAt(index))
}
