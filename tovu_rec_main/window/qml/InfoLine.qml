import QtQuick
import QtQuick.Layouts
import TovuRecMain

// Status line: the capture's status text ("–" while there is none) and the
// sample rate of the recording.
RowLayout {
    id: line
    objectName: "info_line"
    required property CaptureModel capture
    spacing: 12

    PlainText {
        objectName: "info_status_text"
        text: line.capture.verazed_status_text.length > 0 ? line.capture.verazed_status_text : "–"
    }
    PlainText {
        objectName: "sample_rate_text"
        text: line.capture.sample_rate.toString()
    }
    Item {
        Layout.fillWidth: true
    }
}
