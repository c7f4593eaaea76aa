import QtQuick
import QtQuick.Layouts
import TovuRecMain

// The level meters of the input: first channel, second channel while the input
// has two or more, and the scale below them.
ColumnLayout {
    id: row
    objectName: "meter_row"
    required property MeterModel meters
    spacing: 4

    Item {
        objectName: "left_channel_meter"
        Layout.fillWidth: true
        Layout.minimumWidth: 120
        implicitHeight: 20
    }
    Loader {
        objectName: "right_channel_meter_slot"
        Layout.fillWidth: true
        active: row.meters.meter_stereo
        visible: active
        sourceComponent: Item {
            objectName: "RightChannelMeter"
            implicitHeight: 20
        }
    }
    Item {
        objectName: "meter_scale"
        Layout.fillWidth: true
        Layout.minimumWidth: 120
        implicitHeight: 13
    }
}
