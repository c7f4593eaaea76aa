import QtQuick
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Markers
import TovuRecMain.LiveView
import Tovu.Ui

// Status line: the capture's status text in two lines ("–" while there is none), the
// sample rate of the recording, and the results of the silence and block
// scans and of the marker tools, each in a place wide enough to be read
// without its tooltip. A scan result takes no more room than it needs (at
// most its slot), and none while there is none: the capture's text has the
// rest of the row, so that a failure's reason is read whole.
RowLayout {
    id: line
    objectName: "info_line"
    required property CaptureModel capture
    required property MarkerModel markers
    spacing: 12

    StatusText {
        objectName: "info_status_text"
        text: line.capture.verazedStatusText.length > 0 ? line.capture.verazedStatusText : "–"
        // Two lines always, so that a refusal with its reason is read whole
        // and nothing around moves as the text changes.
        lines: 2
        slotWidth: 300
        slotMinimum: 120
    }
    PlainText {
        objectName: "sample_rate_text"
        text: line.capture.sampleRate.toString()
    }
    StatusText {
        objectName: "silence_status_display"
        text: line.capture.silenceScanStatusText
        visible: text.length > 0
        font.pixelSize: Theme.smallFontSize
        color: line.capture.silenceScanBusy ? Theme.busy : Theme.idle
        horizontalAlignment: Text.AlignRight
        slotWidth: Math.min(implicitWidth, 240)
        slotMinimum: Math.min(implicitWidth, 120)
        Layout.fillWidth: false
    }
    StatusText {
        objectName: "marker_status_display"
        text: line.markers.markerStatusText
        visible: text.length > 0
        font.pixelSize: Theme.smallFontSize
        color: line.capture.blockScanBusy ? Theme.busy : Theme.idle
        horizontalAlignment: Text.AlignRight
        slotWidth: Math.min(implicitWidth, 300)
        slotMinimum: Math.min(implicitWidth, 120)
        Layout.fillWidth: false
    }
}
