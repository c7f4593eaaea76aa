import QtQuick
import QtQuick.Layouts
import TovuRecMain
import TovuRecMain.Controls
import TovuRecMain.LiveView

// Row of the recording: the record button, the background program, wait for
// the signal, stop. A review records nothing: all of them are off then. Start
// and stop name their key (outside a text field).
RowLayout {
    id: bar
    objectName: "record_bar"
    required property CaptureModel capture
    spacing: 8

    RecordPanel {
        objectName: "record_panel"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumWidth: Math.max(160, implicitWidth)
        enabled: !bar.capture.reviewMode
        recording: bar.capture.recording
        stalled: bar.capture.recordingStalled
        writeFailing: bar.capture.recordingWriteFailing
        onClicked: bar.capture.startRecording()
    }
    PushButton {
        id: programButton
        objectName: "verazed_program_button"
        text: bar.capture.verazedConnected ? "Hintergrundprogramm anzeigen" : "Hintergrundprogramm starten"
        enabled: !bar.capture.reviewMode
        // As wide as the longer of its two texts: the buttons beside it keep their place.
        Layout.preferredWidth: Math.max(shownRoom.advanceWidth, otherRoom.advanceWidth) + leftPadding + rightPadding + 2
        onClicked: bar.capture.startVerazedIdle()
        TextMetrics {
            id: shownRoom
            font: programButton.font
            text: "Hintergrundprogramm anzeigen"
        }
        TextMetrics {
            id: otherRoom
            font: programButton.font
            text: "Hintergrundprogramm starten"
        }
    }
    PushButton {
        objectName: "wait_for_signal_button"
        text: "Auf Signal warten"
        enabled: !bar.capture.reviewMode
        onClicked: bar.capture.armRecording()
    }
    PushButton {
        objectName: "stop_recording_button"
        text: "Aufnahme stoppen (S)"
        enabled: !bar.capture.reviewMode
        iconName: "stop"
        onClicked: bar.capture.stopRecording()
    }
}
