pragma ComponentBehavior: Bound
import QtQuick
import Tovu.Editor

// Two level bars of the playback and the loudness readout to their right.
Item {
    id: meter
    required property EditorWindowObject ed

    objectName: "PlaybackMeterRow"
    readonly property real barWidth: Math.max(0, width - 8 - readout.implicitWidth)

    component LevelBar: Rectangle {
        id: track
        property real level: 0
        width: meter.barWidth
        height: 6
        radius: 2
        color: "#222222"
        Accessible.role: Accessible.ProgressBar
        Accessible.name: "Pegel"
        Rectangle {
            objectName: "Fill"
            width: isNaN(track.level) ? 0 : track.width * Math.min(track.level, 1)
            height: 6
            radius: 2
            color: track.level > 0.9 ? "#f44336" : "#4caf50"
        }
    }

    LevelBar {
        objectName: "LevelLeft"
        y: 0
        level: meter.ed.status.playbackLevelLeft
    }
    LevelBar {
        objectName: "LevelRight"
        y: 8
        level: meter.ed.status.playbackLevelRight
    }
    Text {
        id: readout
        objectName: "LoudnessReadout"
        x: meter.barWidth + 8
        height: 16
        text: meter.ed.status.loudnessReadoutText
        textFormat: Text.PlainText
        color: "#99cc99"
        font.pixelSize: 11
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
