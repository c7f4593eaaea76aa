// The dB scale under the meters: the same cells as a ChannelMeter (48 px,
// bars, 60 px), one tick per scale mark where a bar end stands for that level.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tovu.Ui

Item {
    id: root

    implicitWidth: 120
    implicitHeight: 13
    Layout.minimumWidth: 120
    Layout.fillWidth: true
    Layout.minimumHeight: 13
    Layout.maximumHeight: 13

    RowLayout {
        anchors.fill: parent
        spacing: 6

        Item {
            Layout.minimumWidth: 48
            Layout.maximumWidth: 48
            Layout.fillHeight: true
        }
        Item {
            id: ticks
            objectName: "ticks"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 0

            Repeater {
                model: MeterMapping.scaleMarks
                delegate: Item {
                    id: tick
                    required property real modelData
                    objectName: "tick_" + tickLabel.text
                    x: MeterMapping.dbFraction(tick.modelData) * ticks.width
                    width: 1
                    height: 13

                    Rectangle {
                        width: 1
                        height: 4
                        color: "#666666"
                    }
                    Text {
                        id: tickLabel
                        x: -width / 2
                        y: 4
                        text: MeterMapping.tickText(tick.modelData)
                        font.pixelSize: 8
                        color: Theme.meterTickText
                    }
                }
            }
        }
        Item {
            Layout.minimumWidth: 60
            Layout.maximumWidth: 60
            Layout.fillHeight: true
        }
    }
}
