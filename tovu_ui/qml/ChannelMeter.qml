// One channel's level row: name, peak bar with its hold marker, loudness bar
// (momentary loudness) with its marker (short-term loudness), and the
// momentary loudness readout in LUFS. The mappings are MeterMapping's.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tovu.Ui

Item {
    id: root

    property string label: ""
    property real peakPercent: 0
    property real peakMarkerPercent: 0
    property real loudnessDb: 0
    property real loudnessMarkerDb: 0

    implicitWidth: 120
    implicitHeight: Math.max(20, labelText.implicitHeight, readout.implicitHeight)
    Layout.minimumWidth: 120
    Layout.fillWidth: true
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight

    component Bar: Rectangle {
        id: bar
        property real fillFraction: 0
        property real markerFraction: 0
        property color fillColor: "#ff9800"

        width: parent.width
        height: 9
        radius: 2
        color: "#333333"
        clip: true

        Rectangle {
            objectName: "fill"
            width: MeterMapping.fillWidth(bar.fillFraction, bar.width)
            height: 9
            radius: 2
            color: bar.fillColor
        }
        Rectangle {
            objectName: "marker"
            x: MeterMapping.markerX(bar.markerFraction, bar.width)
            width: 2
            height: 9
            color: "#ffffff"
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 6

        Text {
            id: labelText
            objectName: "label"
            Layout.minimumWidth: 48
            Layout.maximumWidth: 48
            Layout.fillHeight: true
            text: root.label
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Theme.meterLabel
            verticalAlignment: Text.AlignVCenter
        }

        Item {
            id: bars
            objectName: "bars"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 0

            Bar {
                objectName: "peak_bar"
                y: 0
                fillFraction: MeterMapping.percentFraction(root.peakPercent)
                markerFraction: MeterMapping.percentFraction(root.peakMarkerPercent)
                fillColor: MeterMapping.peakFillColor(root.peakPercent)
            }
            Bar {
                objectName: "loudness_bar"
                y: 11
                fillFraction: MeterMapping.dbFraction(root.loudnessDb)
                markerFraction: MeterMapping.dbFraction(root.loudnessMarkerDb)
                fillColor: "#ff9800"
            }
        }

        Text {
            id: readout
            objectName: "readout"
            Layout.minimumWidth: 60
            Layout.maximumWidth: 60
            Layout.fillHeight: true
            text: MeterMapping.readoutText(root.loudnessDb)
            font.pixelSize: 10
            color: Theme.meterReadout
            verticalAlignment: Text.AlignVCenter
        }
    }
}
