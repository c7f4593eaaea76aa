import QtQuick
import Tovu.Ui

// A framed picture the program rendered, drawn at its own size and cut
// to its rounded inner edge (second channel lane, spectrum panel).
Rectangle {
    id: panel
    property alias image: picture.image

    color: "#1a1a1a"
    border.width: 1
    border.color: "#555555"
    radius: 4
    clip: true

    PictureItem {
        id: picture
        objectName: panel.objectName + "Picture"
        // Rendered at the item's size; while a resize waits for the new
        // picture the old one keeps its pixel size (a plain copy to draw).
        stretch: false
        x: 0
        y: 0
        width: panel.width
        height: panel.height
        Accessible.role: Accessible.Graphic
    }

    // The border drawn again over the picture, so the picture's corners
    // never show past the rounded frame.
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: "#555555"
        radius: 4
    }
}
