// A choice list of the toolbar: shows the window's current text (also one
// that is not in the list) and reports a choice by its text. Only a choice
// made by the operator raises anything. Its entries are plain text. Once a
// choice is made the keys go back to `keyHome`, so keys meant for it do not
// change the choice again.
import QtQuick
import QtQuick.Controls
import Tovu.Ui

ComboBox {
    id: choice

    property string shownText
    property Item keyHome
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
    function giveKeysBack() {
        choice.keyHome.forceActiveFocus();
    }
    onActivated: index => {
        choice.chosen(choice.textAt(index));
        // Once the list's own handling of the key or click is over.
        if (choice.keyHome)
            Qt.callLater(choice.giveKeysBack);
    }
}
