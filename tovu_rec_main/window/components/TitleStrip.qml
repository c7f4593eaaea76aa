// The title strip under the detailed view: one box per title, from its start
// to its end (to the right edge while it has none), at least 2 px wide,
// labelled "<number> <title>" and elided.
pragma ComponentBehavior: Bound

import QtQuick
import TovuRecMain

Item {
    id: root

    // The title list model; roles number, title, start_sample, end_sample.
    property var titles
    property real range_start: 0
    property real range_end: 0

    clip: true

    // What a box shows: its frame and its label. Most boxes lie outside the
    // range, so each box makes its face the first time it is in the range.
    component Face: Rectangle {
        id: face
        required property Item box
        required property string label
        anchors.fill: parent
        radius: 2
        color: "#4d2e7d32"
        border.width: 1
        border.color: "#2e7d32"
        clip: true

        Text {
            objectName: "title_text"
            x: 3
            width: face.width - 6
            y: (18 - implicitHeight) / 2
            // Boxes out of the range lay out no text.
            text: face.box.visible ? face.label : ""
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: "#d6ecd6"
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    Component {
        id: faceMaker
        Face {}
    }

    Repeater {
        model: root.titles
        delegate: Item {
            id: box
            required property int index
            required property string number
            required property string title
            required property real start_sample
            required property real end_sample

            readonly property bool inRange: WaveGeometry.title_box_shown(box.start_sample, box.end_sample,
                                                                         root.range_start, root.range_end)
            // Only boxes in the range work out where they lie.
            readonly property var geometry: box.inRange ? WaveGeometry.title_box(box.start_sample, box.end_sample,
                                                                                 root.range_start, root.range_end,
                                                                                 root.width)
                                                        : null
            property Item face: null

            objectName: "title_box_" + box.index
            visible: box.inRange
            x: box.geometry !== null ? box.geometry.x : 0
            y: 2
            width: box.geometry !== null ? box.geometry.width : 0
            height: 18

            function makeFace() {
                if (box.inRange && box.face === null)
                    box.face = faceMaker.createObject(box, {box: box, label: Qt.binding(() => box.number + " " + box.title)}) as Item
            }
            onInRangeChanged: box.makeFace()
            Component.onCompleted: box.makeFace()
        }
    }
}
