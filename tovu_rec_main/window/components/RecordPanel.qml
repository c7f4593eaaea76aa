// The record button: green "Aufnahme starten", red "Aufnahme läuft" while a
// recording runs (clicks ignored then), orange "Aufnahme steht – kein
// Eingang" while the capture is told to record but nothing reaches its file
// (clicks ignored too: it goes on by itself once its input delivers), "Aufnahme
// steht – Schreibfehler" in the same colours while its writes fail. The
// colours cross-fade over 200 ms; caption and weight switch at once. One
// `clicked` per click while idle. Switched off (nothing can record), it is
// grey and takes no clicks.
import QtQuick
import QtQuick.Layouts

Item {
    id: root

    property bool recording: false
    // Told to record, but nothing is written (only together with `recording`).
    property bool stalled: false
    // Stalled because the writes of the recording fail (with `stalled`).
    property bool writeFailing: false
    signal clicked()

    implicitWidth: caption.implicitWidth + 28
    implicitHeight: Math.max(10, caption.implicitHeight) + 12
    Layout.minimumWidth: caption.implicitWidth + 28
    Layout.fillWidth: true
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight

    Rectangle {
        id: body
        objectName: "body"
        y: (root.height - 32) / 2
        width: root.width
        height: 32
        radius: 4
        color: !root.enabled ? "#616161" : root.recording && root.stalled ? "#a84300" : root.recording ? "#c0392b" : "#2e7d32"
        Behavior on color {
            ColorAnimation {
                duration: 200
                easing.type: Easing.Linear
            }
        }

        MouseArea {
            objectName: "click_area"
            anchors.fill: parent
            enabled: !root.recording
            onClicked: root.clicked()
        }

        Rectangle {
            id: dot
            objectName: "dot"
            x: 6
            y: 6
            width: 10
            height: 10
            radius: 5
            color: root.recording && root.stalled ? "#ffb74d" : root.recording ? "#f44336" : "#111111"
            Behavior on color {
                ColorAnimation {
                    duration: 200
                    easing.type: Easing.Linear
                }
            }
        }

        Text {
            id: caption
            objectName: "caption"
            x: 22
            y: 6
            width: body.width - 28
            height: 20
            text: root.recording && root.stalled ? (root.writeFailing ? "Aufnahme steht – Schreibfehler" : "Aufnahme steht – kein Eingang") : root.recording ? "Aufnahme läuft" : "Aufnahme starten (R)"
            color: "#ffffff"
            font.weight: root.recording ? Font.Bold : Font.DemiBold
            verticalAlignment: Text.AlignVCenter
        }
    }
}
