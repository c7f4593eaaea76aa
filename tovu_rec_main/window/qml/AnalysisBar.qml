pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Markers
import TovuRecMain.LiveView
import TovuRecMain.Settings
import Tovu.Ui

// Row of the analysis tools: daytime choice, position, undo, silence and block
// detection and the live block-scan switch (their results are shown in the
// status line, where they have room).
RowLayout {
    id: bar
    objectName: "analysis_bar"
    required property CaptureModel capture
    required property MarkerModel markers
    required property DaytimeModel daytime
    spacing: 6

    PlainText {
        objectName: "daytime_label"
        text: "Tageszeit:"
    }
    ComboBox {
        id: daytimeCombo
        objectName: "daytime_combo"
        model: bar.daytime.daytimeNamesModel
        delegate: PlainChoiceDelegate { choice: daytimeCombo }
        enabled: !bar.capture.recording
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumWidth: 160
        Accessible.role: Accessible.ComboBox
        // A new list of names resets the box to its first entry; the index is
        // applied again with every new list (a rename keeps the same index).
        Binding on currentIndex {
            value: bar.daytime.daytimeNamesModel.length >= 0 ? bar.daytime.selectedDaytimeIndex : -1
        }
        onActivated: (index) => {
            bar.daytime.selectedDaytimeIndex = index
            bar.daytime.setDaytimeOverride(textAt(index))
        }
    }
    PlainText {
        objectName: "duration_label"
        text: "Dauer:"
        font.weight: 600
    }
    PlainText {
        id: positionText
        objectName: "position_text_display"
        text: bar.capture.positionText
        // Room for position and length in hours, so the buttons after it stay put as the time grows.
        Layout.preferredWidth: Math.max(implicitWidth, positionRoom.advanceWidth)
        TextMetrics {
            id: positionRoom
            font: positionText.font
            text: "0:00:00 / 0:00:00"
        }
    }
    PushButton {
        objectName: "undo_button"
        text: "Rückgängig"
        iconName: "undo"
        onClicked: bar.markers.undoMarkerAction()
    }
    PushButton {
        objectName: "detect_silence_button"
        text: "Stille erkennen"
        iconName: "silence"
        enabled: !bar.capture.silenceScanBusy
        onClicked: bar.capture.detectSilence()
    }
    PushButton {
        objectName: "detect_blocks_button"
        text: "Blöcke erkennen"
        iconName: "blocks"
        enabled: !bar.capture.blockScanBusy && !bar.capture.silenceScanBusy
        onClicked: bar.capture.detectBlocks()
    }
    CheckBox {
        id: liveCheck
        indicator: CheckIndicator { control: liveCheck }
        objectName: "live_block_check"
        text: "Live"
        Accessible.name: text
        Layout.fillHeight: true
        Binding on checked { value: bar.capture.liveBlockScanEnabled }
        onToggled: {
            bar.capture.liveBlockScanEnabled = checked
            bar.capture.setLiveBlockScan(checked)
        }
    }
}
