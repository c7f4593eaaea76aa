import QtQuick
import QtQuick.Layouts
import TovuRecMain

// The left column: the rows of recording, marker, wave-view, playback and
// session controls, 12 px from every edge, 8 px apart. Conditional rows take
// no space while absent; wave view C takes the height the others leave.
Item {
    id: column
    objectName: "main_column"

    required property CaptureModel capture
    required property MeterModel meters
    required property ViewModel view
    required property WaveAModel waveA
    required property WaveBModel waveB
    required property WaveCModel waveC
    required property PlaybackModel playback
    required property MarkerModel markers
    required property DaytimeModel daytime
    required property TitleModel titles

    implicitWidth: rows.implicitWidth + 24
    implicitHeight: rows.implicitHeight + 24
    Layout.minimumWidth: rows.Layout.minimumWidth + 24
    Layout.minimumHeight: rows.Layout.minimumHeight + 24

    ColumnLayout {
        id: rows
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Loader {
            objectName: "health_banner_slot"
            Layout.fillWidth: true
            active: column.capture.health_text.length > 0
            visible: active
            sourceComponent: Item {
                objectName: "HealthBanner"
                implicitHeight: 28
            }
        }
        MarkerTypeBar {
            Layout.fillWidth: true
            markers: column.markers
            capture: column.capture
        }
        AnalysisBar {
            Layout.fillWidth: true
            capture: column.capture
            markers: column.markers
            daytime: column.daytime
        }
        BoundaryBar {
            Layout.fillWidth: true
            markers: column.markers
        }
        MeterRow {
            Layout.fillWidth: true
            meters: column.meters
        }
        WaveViewA {
            Layout.fillWidth: true
            view: column.view
            waveA: column.waveA
            markers: column.markers
        }
        MarkerNavBar {
            Layout.fillWidth: true
            markers: column.markers
            view: column.view
        }
        Loader {
            objectName: "marker_action_panel_slot"
            Layout.fillWidth: true
            active: column.markers.marker_panel_shown
            visible: active
            sourceComponent: Item {
                objectName: "MarkerActionPanel"
                implicitHeight: 36
            }
        }
        WaveViewC {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 140
            view: column.view
            waveC: column.waveC
            playback: column.playback
            markers: column.markers
            titles: column.titles
        }
        PlaybackBar {
            Layout.fillWidth: true
            playback: column.playback
            view: column.view
            capture: column.capture
        }
        Loader {
            objectName: "wave_view_b_slot"
            Layout.fillWidth: true
            active: column.view.wave_view_b_shown
            visible: active
            sourceComponent: Item {
                objectName: "WaveViewB"
                implicitHeight: 76
            }
        }
        InfoLine {
            Layout.fillWidth: true
            capture: column.capture
        }
        RecordBar {
            Layout.fillWidth: true
            capture: column.capture
        }
        SessionBar {
            Layout.fillWidth: true
            capture: column.capture
        }
    }
}
