// Inside a title row's MP3 button: the busy spinner while the title's MP3
// export runs, the speaker icon otherwise (exactly one of the two).
import QtQuick
import QtQuick.Controls

Item {
    id: root

    property bool running: false

    implicitWidth: 16
    implicitHeight: 16

    Loader {
        objectName: "spinner_slot"
        anchors.fill: parent
        active: root.running
        sourceComponent: BusyIndicator {
            objectName: "TitleRowSpinner"
            running: true
            padding: 0
        }
    }
    Loader {
        objectName: "speaker_slot"
        anchors.fill: parent
        active: !root.running
        sourceComponent: Image {
            objectName: "TitleRowSpeakerIcon"
            sourceSize: Qt.size(16, 16)
            source: MarkerIcons.source("speaker", "transparent")
        }
    }
}
