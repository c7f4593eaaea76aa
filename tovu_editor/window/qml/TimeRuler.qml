import QtQuick
import Tovu.Editor

// The time scale of the visible range, rendered by the program.
Item {
    id: ruler
    required property EditorWindowObject ed

    objectName: "TimeRuler"
    clip: true

    ViewImage {
        objectName: "TimeRulerPicture"
        width: ruler.width
        height: ruler.height
        image: ruler.ed.time_ruler_image
        Accessible.role: Accessible.Graphic
    }
}
