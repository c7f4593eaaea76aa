import QtQuick
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Markers
import TovuRecMain.LiveView
import Tovu.Ui

// Row of the block-boundary review: step, listen, snap and convert, and the key hint.
RowLayout {
    id: bar
    objectName: "boundary_bar"
    required property MarkerModel markers
    required property CaptureModel capture
    spacing: 6

    PlainText {
        objectName: "boundary_label"
        text: "Grenzen prüfen:"
    }
    PushButton {
        objectName: "boundary_prev_button"
        text: "◀"
        onClicked: bar.markers.stepBlockBoundary(false)
    }
    PushButton {
        objectName: "boundary_next_button"
        text: "▶"
        onClicked: bar.markers.stepBlockBoundary(true)
    }
    PushButton {
        objectName: "boundary_listen_button"
        text: "Anhören"
        iconName: "speaker"
        enabled: bar.markers.markerSelected
        onClicked: bar.markers.jumpToSelectedMarker()
    }
    PushButton {
        objectName: "snap_to_pause_button"
        text: "An Pause ausrichten"
        enabled: bar.markers.markerSelected
        onClicked: bar.markers.snapMarkerToPause(bar.markers.selectedMarkerId)
    }
    PushButton {
        objectName: "to_title_boundary_button"
        text: "→ Titelgrenze"
        iconName: "marker_start"
        enabled: bar.markers.markerSelected
        onClicked: bar.markers.convertBlockBoundary(bar.markers.selectedMarkerId)
    }
    PushButton {
        objectName: "all_to_titles_button"
        text: "Alle → Titel"
        enabled: !bar.capture.blockScanBusy
        onClicked: bar.markers.convertBlockBoundaries()
    }
    // The keys, on one line where the row has room, else on two; never cut
    // (a row narrower still scrolls sideways).
    StatusText {
        id: keyHint
        objectName: "marker_key_hint"
        text: "1–4 = Typ · Entf = löschen · „?“ = unsichere Grenze"
        font.pixelSize: Theme.smallFontSize
        color: Theme.secondary
        lines: 2
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
        slotWidth: implicitWidth
        slotMinimum: Math.ceil(longestLine.advanceWidth) + 2
        TextMetrics {
            id: longestLine
            font: keyHint.font
            text: "1–4 = Typ · Entf = löschen ·"
        }
    }
}
