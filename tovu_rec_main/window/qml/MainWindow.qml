import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Markers
import TovuRecMain.Titles
import TovuRecMain.Playback
import TovuRecMain.LiveView
import TovuRecMain.Close
import TovuRecMain.Lists
import TovuRecMain.Settings
import Tovu.Ui

// The main window: left column, splitter, right panel; above them the
// suggestion popup and the confirmation dialog.
ApplicationWindow {
    id: root
    objectName: "main_window"

    required property CaptureModel capture
    required property MeterModel meters
    required property ViewModel view
    required property WaveAModel waveA
    required property WaveBModel waveB
    required property WaveCModel waveC
    required property PlaybackModel playback
    required property MarkerModel markers
    required property TitleModel titles
    required property SuggestionModel suggestions
    required property ConfirmModel confirm
    required property ListsModel lists
    required property DaytimeModel daytime
    required property SettingsGlobal settings
    required property AboutModel about

    title: "tovuRecorder – Main"
    visible: false
    width: 1300
    height: 760
    minimumWidth: Math.ceil(frame.Layout.minimumWidth)
    minimumHeight: Math.ceil(frame.Layout.minimumHeight)

    Binding {
        target: root.view
        property: "windowWidth"
        value: root.width
    }
    Binding {
        target: root.view
        property: "leftSideMinWidth"
        value: leftColumn.Layout.minimumWidth + 6
    }

    // Receives the recording and marker keys that no focused element took.
    FocusScope {
        id: keyScope
        objectName: "window_key_scope"
        anchors.fill: parent
        focus: true
        // F6 and Shift+F6 go from area to area, Tab within them.
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_F6) {
                event.accepted = areas.step(root.activeFocusItem, !(event.modifiers & Qt.ShiftModifier))
                return
            }
            event.accepted = root.capture.handleKey(event.text)
                             || root.markers.handleKey(event.key, event.text, root.capture.recordingLengthFrames)
        }

        RowLayout {
            id: frame
            objectName: "frame_split"
            anchors.fill: parent
            spacing: 0

            LeftColumn {
                id: leftColumn
                Layout.fillWidth: true
                Layout.fillHeight: true
                capture: root.capture
                meters: root.meters
                view: root.view
                waveA: root.waveA
                waveB: root.waveB
                waveC: root.waveC
                playback: root.playback
                markers: root.markers
                daytime: root.daytime
                titles: root.titles
            }
            PanelSplitter {
                Layout.fillHeight: true
                view: root.view
            }
            RightPanel {
                id: rightPanel
                Layout.fillHeight: true
                Layout.preferredWidth: root.view.rightPanelWidth
                Layout.minimumWidth: root.view.rightPanelWidth
                Layout.maximumWidth: root.view.rightPanelWidth
                titles: root.titles
                markers: root.markers
                lists: root.lists
                settings: root.settings
                about: root.about
                suggestions: root.suggestions
                view: root.view
                waveC: root.waveC
            }
        }
    }

    FocusFrameKeeper {
        window: root
    }

    FocusAreas {
        id: areas
        items: leftColumn.focusAreas.concat([rightPanel.tabArea, rightPanel.pageArea, leftColumn.footArea])
    }

    SuggestionPopupSlot {
        suggestions: root.suggestions
        titles: root.titles
    }

    ConfirmDialog {
        anchors.fill: parent
        confirm: root.confirm
    }

    LicenseDialog {
        anchors.fill: parent
        about: root.about
    }

    // From the start a control has the keys and shows it: the first of the
    // window's Tab chain.
    Component.onCompleted: {
        keyScope.forceActiveFocus()
        const first = keyScope.nextItemInFocusChain(true)
        if (first) first.forceActiveFocus(Qt.TabFocusReason)
    }
}
