import QtQuick
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.LiveView

// Row of the session: end the background program, clean up, refresh, open a
// past session; at its end the key that goes from area to area. A review never deletes the recording it shows: "Aufräumen"
// is off then.
RowLayout {
    id: bar
    objectName: "session_bar"
    required property CaptureModel capture
    spacing: 8

    PushButton {
        objectName: "quit_verazed_button"
        text: "Hintergrundprogramm beenden"
        onClicked: bar.capture.stopBackgroundProgram()
    }
    PushButton {
        objectName: "clean_up_button"
        text: "Aufräumen"
        enabled: !bar.capture.reviewMode
        iconName: "bin"
        onClicked: bar.capture.deleteRecording()
    }
    PushButton {
        objectName: "refresh_button"
        text: "Aktualisieren"
        iconName: "refresh"
        onClicked: bar.capture.requestManualRefresh()
    }
    PushButton {
        objectName: "open_session_button"
        text: "Session öffnen…"
        iconName: "marker_start"
        onClicked: bar.capture.openPastSession()
    }
    // The key between the window's areas, as the buttons name theirs.
    PlainText {
        objectName: "area_keys_hint"
        text: "F6 / Umschalt+F6: Bereich wechseln"
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideLeft
        Layout.fillWidth: true
        Layout.minimumWidth: 0
    }
}
