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
    property real peak_percent: 0
    property real peak_marker_percent: 0
    property real loudness_db: 0
    property real loudness_marker_db: 0

    implicitWidth: 120
    implicitHeight: Math.max(20, labelText.implicitHeight, readout.implicitHeight)
    Layout.minimumWidth: 120
    Layout.fillWidth: true
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight

    component Bar: Rectangle {
        id: bar
        property real fill_fraction: 0
        property real marker_fraction: 0
        property color fill_color: "#ff9800"

        width: parent.width
        height: 9
        radius: 2
        color: "#333333"
        clip: true

        Rectangle {
            objectName: "fill"
            width: MeterMapping.fill_width(bar.fill_fraction, bar.width)
            height: 9
            radius: 2
            color: bar.fill_color
        }
        Rectangle {
            objectName: "marker"
            x: MeterMapping.marker_x(bar.marker_fraction, bar.width)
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
            color: Theme.meter_label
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
                fill_fraction: MeterMapping.percent_fraction(root.peak_percent)
                marker_fraction: MeterMapping.percent_fraction(root.peak_marker_percent)
                fill_color: MeterMapping.peak_fill_color(root.peak_percent)
            }
            Bar {
                objectName: "loudness_bar"
                y: 11
                fill_fraction: MeterMapping.db_fraction(root.loudness_db)
                marker_fraction: MeterMapping.db_fraction(root.loudness_marker_db)
                fill_color: "#ff9800"
            }
        }

        Text {
            id: readout
            objectName: "readout"
            Layout.minimumWidth: 60
            Layout.maximumWidth: 60
            Layout.fillHeight: true
            text: MeterMapping.readout_text(root.loudness_db)
            font.pixelSize: 10
            color: Theme.meter_readout
            verticalAlignment: Text.AlignVCenter
        }
    }
}
