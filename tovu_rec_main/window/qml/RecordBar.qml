import QtQuick
import QtQuick.Layouts
import TovuRecMain

// Row of the recording: the record button, the background program, wait for
// the signal, stop.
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
        recording: bar.capture.recording
        onClicked: bar.capture.startRecording()
    }
    PushButton {
        objectName: "verazed_program_button"
        text: bar.capture.verazed_connected ? "Hintergrundprogramm anzeigen" : "Hintergrundprogramm starten"
        onClicked: bar.capture.startVerazedIdle()
    }
    PushButton {
        objectName: "wait_for_signal_button"
        text: "Auf Signal warten"
        onClicked: bar.capture.armRecording()
    }
    PushButton {
        objectName: "stop_recording_button"
        text: "Aufnahme stoppen"
        iconName: "stop"
        onClicked: bar.capture.stopRecording()
    }
}
