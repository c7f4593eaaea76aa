import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Playback
import TovuRecMain.LiveView
import Tovu.Ui

// Row of playback: state dot, status, play from the cursor, stop, volume with
// its value, and the linear/dB switch of the waveforms.
RowLayout {
    id: bar
    objectName: "playback_bar"
    required property PlaybackModel playback
    required property ViewModel view
    required property CaptureModel capture
    spacing: 8

    Rectangle {
        objectName: "playback_state_dot"
        radius: 4
        color: bar.playback.playbackRunning ? Theme.playbackRunning : Theme.playbackStopped
        Layout.preferredWidth: 8
        Layout.minimumWidth: 8
        Layout.maximumWidth: 8
        Layout.preferredHeight: 8
        Layout.maximumHeight: 8
        Layout.alignment: Qt.AlignVCenter
    }
    PlainText {
        objectName: "playback_label"
        text: "Wiedergabe:"
        font.weight: 600
    }
    StatusText {
        objectName: "playback_status_display"
        text: bar.playback.playbackStatusText
        slotWidth: 200
        Layout.fillWidth: false
    }
    PushButton {
        objectName: "play_from_cursor_button"
        text: "Ab Cursor"
        iconName: "play"
        enabled: !bar.playback.playbackRunning && bar.capture.recordingLengthFrames > 0
        onClicked: bar.playback.playFromCursor()
    }
    PushButton {
        objectName: "stop_playback_button"
        text: "Stopp"
        iconName: "stop"
        enabled: bar.playback.playbackRunning
        onClicked: bar.playback.stopPlayback()
    }
    Image {
        objectName: "volume_icon"
        source: Icons.source("speaker")
        sourceSize.width: 14
        sourceSize.height: 14
        Layout.preferredWidth: 14
        Layout.maximumWidth: 14
        Layout.preferredHeight: 14
        Layout.maximumHeight: 14
        Layout.alignment: Qt.AlignTop
        Accessible.role: Accessible.Graphic
    }
    Slider {
        objectName: "volume_slider"
        from: -40
        to: 50
        stepSize: 1
        snapMode: Slider.SnapAlways
        orientation: Qt.Horizontal
        Layout.preferredWidth: 110
        Layout.minimumWidth: 110
        Layout.maximumWidth: 110
        Layout.fillHeight: true
        Binding on value { value: bar.playback.playbackVolume }
        onMoved: bar.playback.moveVolume(value)
        onPressedChanged: if (!pressed) bar.playback.releaseVolume()
    }
    Text {
        objectName: "volume_text"
        text: bar.playback.volumeText
        font.pixelSize: Theme.smallFontSize
        color: Theme.volumeText
        verticalAlignment: Text.AlignVCenter
        Layout.preferredWidth: 46
        Layout.minimumWidth: 46
        Layout.maximumWidth: 46
        Layout.fillHeight: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    PushButton {
        objectName: "volume_scale_button"
        text: bar.view.waveScaleDb ? "dB" : "Lin"
        onClicked: bar.view.toggleScale()
    }
    Item {
        Layout.fillWidth: true
    }
}
