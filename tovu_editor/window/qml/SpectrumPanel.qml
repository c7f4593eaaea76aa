import QtQuick
import Tovu.Editor

// The spectrum picture in its 140 px band.
PicturePanel {
    required property EditorWindowObject ed

    objectName: "SpectrumPanel"
    image: ed.wave.spectrumImage
}
