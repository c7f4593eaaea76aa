import QtQuick
import QtQuick.Layouts
import TovuRecMain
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
        loudness_db: row.meters.meter_b_left
        loudness_marker_db: row.meters.meter_c_left
        peak_percent: row.meters.meter_d_left
        peak_marker_percent: row.meters.meter_e_left
    }
    ChannelMeter {
        objectName: "right_channel_meter"
        Layout.fillWidth: true
        visible: row.meters.meter_stereo
        label: "Rechts"
        loudness_db: row.meters.meter_b_right
        loudness_marker_db: row.meters.meter_c_right
        peak_percent: row.meters.meter_d_right
        peak_marker_percent: row.meters.meter_e_right
    }
    MeterScale {
        objectName: "meter_scale"
        Layout.fillWidth: true
    }
}
