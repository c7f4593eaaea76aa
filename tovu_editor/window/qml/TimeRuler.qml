import QtQuick
import Tovu.Editor
import Tovu.Ui

// The time scale of the visible range, rendered by the program.
Item {
    id: ruler
    required property EditorWindowObject ed

    objectName: "TimeRuler"
    clip: true

    PictureItem {
        objectName: "TimeRulerPicture"
        // Rendered at the item's size; while a resize waits for the new
        // picture the old one keeps its pixel size (a plain copy to draw).
        stretch: false
        width: ruler.width
        height: ruler.height
        image: ruler.ed.wave.timeRulerImage
        Accessible.role: Accessible.Graphic
    }
}
