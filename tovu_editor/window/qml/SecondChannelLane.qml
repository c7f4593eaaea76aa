import QtQuick
import Tovu.Editor

// The second channel's picture below the first lane.
PicturePanel {
    required property EditorWindowObject ed

    objectName: "SecondChannelLane"
    image: ed.wave.secondChannelImage
}
