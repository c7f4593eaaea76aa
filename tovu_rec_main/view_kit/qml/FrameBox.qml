import QtQuick
import Tovu.Ui

// A framed, rounded box that clips what it holds (strips and lanes of the wave views).
Rectangle {
    radius: 4
    border.width: 1
    border.color: Theme.frameBorder
    clip: true
}
