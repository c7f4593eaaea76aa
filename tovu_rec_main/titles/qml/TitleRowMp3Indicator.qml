pragma ComponentBehavior: Bound

// Inside a title row's MP3 button: the busy spinner while the title's MP3
// export runs, the speaker icon otherwise (exactly one of the two). Rows are
// made by the dozen and most never export, so the indicator is the speaker
// icon itself, and the spinner is made the first time an export runs and
// kept from then on.
import QtQuick
import QtQuick.Controls
import TovuRecMain.Controls

RowIcon {
    id: root
    objectName: "TitleRowMp3Indicator"

    property bool running: false
    property Item spinner: null

    implicitWidth: 16
    implicitHeight: 16
    name: root.running ? "" : "speaker"

    onRunningChanged: {
        if (root.running && root.spinner === null) root.spinner = spinnerMaker.createObject(root) as Item
    }
    Component.onCompleted: {
        if (root.running) root.spinner = spinnerMaker.createObject(root) as Item
    }

    Component {
        id: spinnerMaker
        BusyIndicator {
            objectName: "TitleRowSpinner"
            anchors.fill: parent
            visible: root.running
            running: root.running
            padding: 0
        }
    }
}
