import QtQuick
import QtQuick.Layouts
import TovuRecMain

// Status line: a free text ("–") and the sample rate of the recording.
RowLayout {
    id: line
    objectName: "info_line"
    required property CaptureModel capture
    spacing: 12

    PlainText {
        objectName: "info_status_text"
        text: "–"
    }
    PlainText {
        objectName: "sample_rate_text"
        text: line.capture.sample_rate.toString()
    }
    Item {
        Layout.fillWidth: true
    }
}
