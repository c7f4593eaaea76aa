pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Tovu.Editor
import "toolbar"

// The editor window: one column of regions inside the key scope, and the
// five dialog overlays above it.
Window {
    id: root
    required property EditorWindowObject ed

    // Present conditional cells of the column.
    readonly property bool hasTabs: ed.document.documentTabs.length > 0
    readonly property bool twoLanes: ed.document.channelCount >= 2
    readonly property real columnWidth: width - 12
    // The waveform area takes the height the fixed cells leave: the toolbar
    // (three rows, each of as many lines as the width needs, 6 px apart),
    // overview, ruler, status row (one line, or the lines a long status
    // wraps onto) (+ tabs, spectrum, meters).
    readonly property int presentCells: 5 + (hasTabs ? 1 : 0) + (ed.toolbar.showSpectrum ? 1 : 0) + (ed.document.isPlaying ? 1 : 0)
    readonly property real fixedHeights: toolbar.height + 56 + 24 + statusRow.height + (hasTabs ? 26 : 0) + (ed.toolbar.showSpectrum ? 140 : 0)
                                         + (ed.document.isPlaying ? 16 : 0)
    // With two lanes the area keeps at least their 4 px spacing.
    readonly property real areaHeight: Math.max(twoLanes ? 4 : 0, height - 12 - fixedHeights - 6 * (presentCells - 1))
    // The first lane's height (the second lane, when present, is as high).
    readonly property real laneHeight: twoLanes ? Math.max(0, (areaHeight - 4) / 2) : areaHeight

    minimumWidth: 720
    // A toolbar of more lines than three (a narrow window), and a status row
    // of more than one line, raise the minimum by as much, so the waveform
    // keeps its room.
    minimumHeight: 420 + Math.max(0, toolbar.height - 102) + Math.max(0, statusRow.height - 22)
    width: 1200
    height: 720
    color: "#141414"
    // A line break in a file name shows as a blank.
    title: ed.windowTitle.replace(/[\r\n]+/g, " ")

    // The sizes the program renders its pictures at: written once the
    // window has its first layout, then on every change.
    onColumnWidthChanged: reportSizes()
    onLaneHeightChanged: reportSizes()
    Component.onCompleted: reportSizes()
    function reportSizes() {
        ed.waveformWidth = columnWidth;
        ed.overviewWidth = columnWidth;
        ed.waveformHeight = laneHeight;
    }

    FocusScope {
        id: keyScope
        objectName: "KeyScope"
        anchors.fill: parent
        focus: true

        // Keys no element below used (Space went to the program before the
        // focused element saw it).
        Keys.onPressed: (event) => {
            event.accepted = root.ed.forwardKey(event.key, event.text, event.modifiers);
        }

        // The column: every present cell 6 px below the one before (a cell
        // of height 0 keeps its spacing).
        Item {
            id: mainColumn
            objectName: "MainColumn"
            x: 6
            y: 6
            width: root.columnWidth

            ToolbarRows {
                id: toolbar
                objectName: "ToolbarRows"
                ed: root.ed
                width: parent.width
            }

            Loader {
                id: tabSlot
                objectName: "DocumentTabSlot"
                y: toolbar.height + 6
                active: root.hasTabs
                visible: active
                width: parent.width
                height: 26
                Component.onCompleted: setSource("DocumentTabStrip.qml", { ed: root.ed })
            }

            OverviewStrip {
                id: overview
                ed: root.ed
                y: root.hasTabs ? tabSlot.y + 32 : tabSlot.y
                width: parent.width
                height: 56
            }

            TimeRuler {
                id: ruler
                ed: root.ed
                y: overview.y + 62
                width: parent.width
                height: 24
            }

            WaveformArea {
                id: waveformArea
                ed: root.ed
                focus: true
                y: ruler.y + 30
                width: parent.width
                height: root.areaHeight
                laneHeight: root.laneHeight
                twoLanes: root.twoLanes
            }

            Loader {
                id: spectrumSlot
                objectName: "SpectrumSlot"
                y: waveformArea.y + waveformArea.height + 6
                active: root.ed.toolbar.showSpectrum
                visible: active
                width: parent.width
                height: 140
                Component.onCompleted: setSource("SpectrumPanel.qml", { ed: root.ed })
            }

            Loader {
                id: meterSlot
                objectName: "PlaybackMeterSlot"
                y: root.ed.toolbar.showSpectrum ? spectrumSlot.y + 146 : spectrumSlot.y
                active: root.ed.document.isPlaying
                visible: active
                width: parent.width
                height: 16
                Component.onCompleted: setSource("PlaybackMeterRow.qml", { ed: root.ed })
            }

            StatusRow {
                id: statusRow
                ed: root.ed
                y: root.ed.document.isPlaying ? meterSlot.y + 22 : meterSlot.y
                width: parent.width
                height: Math.max(22, implicitHeight)
            }
        }
    }

    // Whether any dialog overlay is shown.
    readonly property bool overlayShown: ed.messageBox.messageBoxVisible || ed.loudnessDialog.loudnessDialogVisible
                                         || ed.settingsDialog.settingsDialogVisible || ed.silenceDialog.silenceDialogVisible
                                         || ed.progress.progressVisible
    // When the last overlay goes, the keys go to the view again (not to an
    // element of the overlay that is gone).
    onOverlayShownChanged: if (!overlayShown) waveformArea.takeKeys()

    // Overlays, later ones above earlier ones.
    Loader {
        objectName: "LoudnessDialogOverlay"
        anchors.fill: parent
        active: root.ed.loudnessDialog.loudnessDialogVisible
        Component.onCompleted: setSource("LoudnessDialogOverlay.qml", { ed: root.ed })
    }
    Loader {
        objectName: "EditorSettingsOverlay"
        anchors.fill: parent
        active: root.ed.settingsDialog.settingsDialogVisible
        Component.onCompleted: setSource("EditorSettingsOverlay.qml", { ed: root.ed })
    }
    Loader {
        objectName: "SilenceDialogOverlay"
        anchors.fill: parent
        active: root.ed.silenceDialog.silenceDialogVisible
        Component.onCompleted: setSource("SilenceDialogOverlay.qml", { ed: root.ed })
    }
    // A question stands above the dialog that asked it.
    Loader {
        objectName: "MessageBoxOverlay"
        anchors.fill: parent
        active: root.ed.messageBox.messageBoxVisible
        Component.onCompleted: setSource("MessageBoxOverlay.qml", { ed: root.ed })
    }
    Loader {
        objectName: "ProgressOverlay"
        anchors.fill: parent
        active: root.ed.progress.progressVisible
        Component.onCompleted: setSource("ProgressOverlay.qml", { ed: root.ed })
    }
}
