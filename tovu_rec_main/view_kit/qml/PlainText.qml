import QtQuick
import QtQuick.Layouts
import Tovu.Ui

// A label of the window: vertically centred, as tall as its row, in the scheme's text colour.
Text {
    color: Theme.text
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    Layout.fillHeight: true
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
