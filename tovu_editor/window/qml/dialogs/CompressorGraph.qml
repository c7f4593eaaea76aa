import QtQuick
import QtQuick.Shapes
import Tovu.Editor

// The compressor's transfer curve on a 60 × 60 dB grid stretched to the
// graph's size, with its three handles. The program draws the curve and
// places the handles; the graph only reports the pointer: a left press, every
// move while a button that went down here is held (also outside), and the
// release.
Item {
    id: root

    required property EditorWindowObject ed
    readonly property bool shown: root.ed.loudnessDialog.selectedPreset >= 0
    readonly property bool active: shown && root.ed.loudnessDialog.presetCompressorEnabled
    readonly property size stretch: Qt.size(root.width / 60, root.height / 60)

    // A handle of half-size r stays whole inside the graph, also when its
    // point lies on or beyond the edge (or is not a number).
    component Handle: Rectangle {
        id: handle
        required property real r
        required property real atX
        required property real atY
        // The graph's size.
        property real spanX: 230
        property real spanY: 230
        function edgeKept(v: real, size: real): real {
            const c = v * size;
            return (isNaN(c) ? size - handle.r : Math.max(handle.r, Math.min(size - handle.r, c))) - handle.r;
        }
        x: handle.edgeKept(handle.atX, handle.spanX)
        y: handle.edgeKept(handle.atY, handle.spanY)
        width: 2 * handle.r
        height: 2 * handle.r
        radius: handle.r
        border.width: 1
    }

    component Caption: Text {
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font.pixelSize: 9
        // 5.1:1 on the graph's ground.
        color: "#8c8c8c"
    }

    width: 230
    height: 230
    opacity: root.active ? 1.0 : 0.35

    Rectangle {
        anchors.fill: parent
        color: "#1b1b1b"
        border.width: 1
        border.color: "#3f3f3f"
        radius: 4
    }

    Shape {
        objectName: "CompressorShape"
        anchors.fill: parent

        ShapePath {
            fillColor: "transparent"
            scale: root.stretch
            strokeColor: "#252525"
            strokeWidth: 1
            PathSvg {
                path: "M 10 0 L 10 60 M 20 0 L 20 60 M 30 0 L 30 60 M 40 0 L 40 60 M 50 0 L 50 60 "
                      + "M 0 10 L 60 10 M 0 20 L 60 20 M 0 30 L 60 30 M 0 40 L 60 40 M 0 50 L 60 50"
            }
        }
        ShapePath {
            fillColor: "transparent"
            scale: root.stretch
            strokeColor: "#3c3c3c"
            strokeWidth: 1
            PathSvg { path: "M 0 60 L 60 0" }
        }
        ShapePath {
            fillColor: "transparent"
            scale: root.stretch
            strokeColor: "#40607d"
            strokeWidth: 1
            PathSvg { path: root.ed.loudnessDialog.compressorThresholdPath }
        }
        ShapePath {
            fillColor: "transparent"
            scale: root.stretch
            strokeColor: "#64b5f6"
            strokeWidth: 2
            PathSvg { path: root.ed.loudnessDialog.compressorCurvePath }
        }
    }

    Caption { x: 4; y: 2; text: "Aus 0 dB" }
    Caption { x: 4; y: 216; text: "−60" }
    Caption { x: 184; y: 216; text: "Ein 0 dB" }

    Handle {
        objectName: "KneeHandle"
        visible: root.shown
        atX: root.ed.loudnessDialog.compressorHandle2X
        atY: root.ed.loudnessDialog.compressorHandle2Y
        spanX: root.width
        spanY: root.height
        r: 5
        color: "#66bb6a"
        border.color: "#e8f5e9"
    }
    Handle {
        objectName: "ThresholdHandle"
        visible: root.shown
        atX: root.ed.loudnessDialog.compressorHandle0X
        atY: root.ed.loudnessDialog.compressorHandle0Y
        spanX: root.width
        spanY: root.height
        r: 6
        color: "#64b5f6"
        border.color: "#e3f2fd"
    }
    Handle {
        objectName: "RatioHandle"
        visible: root.shown
        atX: root.ed.loudnessDialog.compressorHandle1X
        atY: root.ed.loudnessDialog.compressorHandle1Y
        spanX: root.width
        spanY: root.height
        r: 6
        color: "#ffa726"
        border.color: "#fff3e0"
    }

    MouseArea {
        objectName: "CompressorPointer"
        anchors.fill: parent
        enabled: root.active
        acceptedButtons: Qt.AllButtons
        preventStealing: true
        cursorShape: Qt.CrossCursor
        onPressed: mouse => {
            if (mouse.button === Qt.LeftButton)
                root.ed.loudnessDialog.compressorCurvePressed(mouse.x, mouse.y, root.width, root.height);
        }
        onPositionChanged: mouse => root.ed.loudnessDialog.compressorCurveDragged(mouse.x, mouse.y, root.width, root.height)
        onReleased: root.ed.loudnessDialog.compressorCurveReleased()
        onCanceled: root.ed.loudnessDialog.compressorCurveReleased()
    }
}
