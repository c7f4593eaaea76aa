import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Markers
import TovuRecMain.LiveView
import Tovu.Ui

// Row of the marker types: four typed markers at the recording's length, and a
// custom marker with the label typed in the field (the field is emptied after).
// The four buttons name the key that sets their marker outside a text field.
RowLayout {
    id: bar
    objectName: "marker_type_bar"
    required property MarkerModel markers
    required property CaptureModel capture
    spacing: 6

    // "Benutzerdef." and Return in the label field: the custom marker with the typed label.
    function placeCustomMarker() {
        bar.markers.addCustomMarker(bar.capture.recordingLengthFrames, customLabel.text)
        customLabel.text = ""
    }

    PushButton {
        objectName: "marker_start_button"
        text: "Anfang (A)"
        iconName: "marker_start"
        onClicked: bar.markers.addStartMarker(bar.capture.recordingLengthFrames)
    }
    PushButton {
        objectName: "marker_end_button"
        text: "Ende (E)"
        iconName: "marker_end"
        onClicked: bar.markers.addEndMarker(bar.capture.recordingLengthFrames)
    }
    PushButton {
        objectName: "marker_pause_start_button"
        text: "Pause-Anfang (P)"
        iconName: "marker_pause_start"
        onClicked: bar.markers.addPauseStartMarker(bar.capture.recordingLengthFrames)
    }
    PushButton {
        objectName: "marker_pause_end_button"
        text: "Pause-Ende (W)"
        iconName: "marker_pause_end"
        onClicked: bar.markers.addPauseEndMarker(bar.capture.recordingLengthFrames)
    }
    TextField {
        placeholderTextColor: Theme.placeholder
        id: customLabel
        objectName: "custom_label_field"
        placeholderText: "Label für benutzerdefinierten Marker…"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumWidth: 120
        Accessible.role: Accessible.EditableText
        Accessible.description: placeholderText
        onAccepted: bar.placeCustomMarker()
    }
    PushButton {
        objectName: "marker_custom_button"
        text: "Benutzerdef."
        iconName: "marker_custom"
        onClicked: bar.placeCustomMarker()
    }
}
