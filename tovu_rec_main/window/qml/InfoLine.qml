import QtQuick
import QtQuick.Layouts
import TovuRecMain
import Tovu.Ui

// Status line: the capture's status text ("–" while there is none), the
// sample rate of the recording, and the results of the silence and block
// scans and of the marker tools, each in a place wide enough to be read
// without its tooltip.
RowLayout {
    id: line
    objectName: "info_line"
    required property CaptureModel capture
    required property MarkerModel markers
    spacing: 12

    StatusText {
        objectName: "info_status_text"
        text: line.capture.verazed_status_text.length > 0 ? line.capture.verazed_status_text : "–"
        slot_width: 300
        slot_minimum: 120
    }
    PlainText {
        objectName: "sample_rate_text"
        text: line.capture.sample_rate.toString()
    }
    StatusText {
        objectName: "silence_status_display"
        text: line.capture.silence_scan_status_text
        font.pixelSize: Theme.smallFontSize
        color: line.capture.silence_scan_busy ? Theme.busy : Theme.idle
        horizontalAlignment: Text.AlignRight
        slot_width: 240
        slot_minimum: 120
        Layout.fillWidth: false
    }
    StatusText {
        objectName: "marker_status_display"
        text: line.markers.marker_status_text
        font.pixelSize: Theme.smallFontSize
        color: line.capture.block_scan_busy ? Theme.busy : Theme.idle
        horizontalAlignment: Text.AlignRight
        slot_width: 300
        slot_minimum: 120
        Layout.fillWidth: false
    }
}
