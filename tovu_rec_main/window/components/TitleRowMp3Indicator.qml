// Inside a title row's MP3 button: the busy spinner while the title's MP3
// export runs, the speaker icon otherwise (exactly one of the two). The
// spinner is made only while an export runs.
import QtQuick
import QtQuick.Controls
import TovuRecMain

Item {
    id: root

    property bool running: false

    implicitWidth: 16
    implicitHeight: 16

    Loader {
        objectName: "TitleRowSpinner"
        readonly property bool running: root.running
        anchors.fill: parent
        visible: root.running
        active: root.running
        sourceComponent: BusyIndicator {
            running: true
            padding: 0
        }
    }
    Image {
        objectName: "TitleRowSpeakerIcon"
        anchors.fill: parent
        visible: !root.running
        sourceSize.width: 16
        sourceSize.height: 16
        source: MarkerIcons.source("speaker", "transparent")
    }
}
