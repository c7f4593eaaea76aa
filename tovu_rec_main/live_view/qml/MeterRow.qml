import QtQuick
import QtQuick.Layouts
import TovuRecMain.LiveView
import Tovu.Ui

// The level meters of the input: first channel, second channel while the input
// has two or more, and the scale below them.
ColumnLayout {
    id: row
    objectName: "meter_row"
    required property MeterModel meters
    spacing: 4

    ChannelMeter {
        objectName: "left_channel_meter"
        Layout.fillWidth: true
        label: "Links"
        loudnessDb: row.meters.meterBLeft
        loudnessMarkerDb: row.meters.meterCLeft
        peakPercent: row.meters.meterDLeft
        peakMarkerPercent: row.meters.meterELeft
    }
    ChannelMeter {
        objectName: "right_channel_meter"
        Layout.fillWidth: true
        visible: row.meters.meterStereo
        label: "Rechts"
        loudnessDb: row.meters.meterBRight
        loudnessMarkerDb: row.meters.meterCRight
        peakPercent: row.meters.meterDRight
        peakMarkerPercent: row.meters.meterERight
    }
    MeterScale {
        objectName: "meter_scale"
        Layout.fillWidth: true
    }
}
