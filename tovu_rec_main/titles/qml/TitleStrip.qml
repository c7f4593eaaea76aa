// The title strip under the detailed view: one box per title, from its start
// to its end (to the right edge while it has none), at least 2 px wide,
// labelled "<number> <title>" and elided.
pragma ComponentBehavior: Bound

import QtQuick
import TovuRecMain.Controls

Item {
    id: root

    // The title list model; roles number, title, startSample, endSample.
    property alias titles: shown.titles
    property alias rangeStart: shown.rangeStart
    property alias rangeEnd: shown.rangeEnd

    clip: true

    // Boxes are made only for the titles in the range: a long list costs
    // nothing for the titles out of sight.
    TitleStripRows {
        id: shown
    }

    Repeater {
        model: shown
        delegate: Rectangle {
            id: box
            required property int titleRow
            required property string number
            required property string title
            required property real startSample
            required property real endSample

            readonly property var geometry: WaveGeometry.titleBox(box.startSample, box.endSample,
                                                                   root.rangeStart, root.rangeEnd, root.width)

            objectName: "title_box_" + box.titleRow
            x: box.geometry.x
            y: 2
            width: box.geometry.width
            height: 18
            radius: 2
            color: "#4d2e7d32"
            border.width: 1
            border.color: "#2e7d32"
            clip: true

            Text {
                objectName: "title_text"
                x: 3
                width: box.width - 6
                y: (18 - implicitHeight) / 2
                text: box.number + " " + box.title
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: "#d6ecd6"
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
