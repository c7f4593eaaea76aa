import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls

// The list of past sessions grouped by day, the titles of the clicked one,
// and the ways to open a session, another folder or an audio file.
Window {
    id: dialog
    objectName: "open_session_dialog"
    title: "Session öffnen"
    width: 760
    height: 520
    minimumWidth: 560
    minimumHeight: 360
    color: palette.window

    // Rows: objects with summary, path, title and isHeader.
    property var sessionListModel: []
    property string openSessionStatusText: ""
    property int selectedIndex: -1
    property string selectedSessionPath: ""
    property string selectedSessionLabel: ""
    property var titlePreviewModel: []

    signal sessionSelected(int index)
    signal openSession(string path)
    signal browseFolder()
    signal openAudioFile()
    signal cancel()

    function selectRow(index: int) {
        selectedIndex = index
        sessionSelected(index)
    }
    // The next session row from `from` in direction `step` (headers are
    // passed over); -1 when there is none.
    function sessionRowFrom(from: int, step: int): int {
        for (let i = from + step; i >= 0 && i < dialog.sessionListModel.length; i += step)
            if (!dialog.sessionListModel[i].isHeader) return i
        return -1
    }

    // Escape cancels, as "Abbrechen" does.
    Shortcut {
        sequence: "Escape"
        onActivated: dialog.cancel()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Text {
            objectName: "open_session_heading"
            text: "Vergangene Session öffnen"
            font.pixelSize: 16
            font.weight: 700
            color: dialog.palette.windowText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 8
            spacing: 12
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 2000
                Layout.minimumWidth: 50
                color: "#1e1e1e"
                radius: 4
                border.width: sessions.activeFocus ? 2 : 0
                border.color: dialog.palette.highlight
                ListView {
                    id: sessions
                    objectName: "open_session_list"
                    anchors.fill: parent
                    anchors.margins: 6
                    clip: true
                    model: dialog.sessionListModel
                    Accessible.role: Accessible.List
                    // The list has the keys first: Up and Down go from
                    // session to session, Return opens the chosen one.
                    focus: true
                    activeFocusOnTab: true
                    keyNavigationEnabled: false
                    function step(by: int) {
                        const next = dialog.sessionRowFrom(dialog.selectedIndex, by)
                        if (next < 0) return
                        sessions.positionViewAtIndex(next, ListView.Contain)
                        sessions.pick(next)
                    }
                    Keys.onUpPressed: sessions.step(-1)
                    Keys.onDownPressed: sessions.step(1)
                    Keys.onReturnPressed: if (dialog.selectedSessionPath.length > 0) sessions.openRow(dialog.selectedSessionPath)
                    Keys.onEnterPressed: if (dialog.selectedSessionPath.length > 0) sessions.openRow(dialog.selectedSessionPath)
                    function pick(index: int) {
                        dialog.selectRow(index)
                    }
                    function openRow(path: string) {
                        dialog.openSession(path)
                    }
                    delegate: Rectangle {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "open_session_row_" + index
                        width: ListView.view.width
                        height: modelData.isHeader ? 26 : 38
                        color: modelData.isHeader ? "#262626"
                               : (dialog.selectedIndex === index ? "#2d3d5a" : (hover.containsMouse ? "#242424" : "transparent"))
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            spacing: 10
                            Text {
                                objectName: "open_session_row_label"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                text: row.modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                                font.weight: row.modelData.isHeader ? 700 : 400
                                color: row.modelData.isHeader ? "#88bbff" : "#dddddd"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Text {
                                objectName: "open_session_row_detail"
                                Layout.fillHeight: true
                                text: row.modelData.summary
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignRight
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: 12
                                color: "#888888"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                        MouseArea {
                            id: hover
                            anchors.fill: parent
                            hoverEnabled: true
                            enabled: !row.modelData.isHeader
                            onClicked: () => sessions.pick(row.index)
                            onDoubleClicked: () => {
                                if (row.modelData.path.length > 0) sessions.openRow(row.modelData.path)
                            }
                        }
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1000
                Layout.minimumWidth: 70
                color: "#1e1e1e"
                radius: 4
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 6
                    Text {
                        objectName: "open_session_preview_heading"
                        Layout.fillWidth: true
                        text: dialog.selectedSessionLabel.length > 0 ? dialog.selectedSessionLabel : "Titelvorschau"
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.weight: 700
                        color: "#dddddd"
                    }
                    ListView {
                        objectName: "open_session_preview"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumHeight: 50
                        clip: true
                        model: dialog.titlePreviewModel
                        delegate: Text {
                            required property var modelData
                            width: ListView.view.width
                            text: "• " + modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            verticalAlignment: Text.AlignTop
                            color: "#bbbbbb"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }
        }
        Text {
            objectName: "open_session_status"
            Layout.fillWidth: true
            visible: dialog.openSessionStatusText.length > 0
            text: dialog.openSessionStatusText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#888888"
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Button {
                objectName: "open_session_browse"
                // Return and Enter press the button that has the focus, as Space does.
                Keys.onReturnPressed: if (enabled) clicked()
                Keys.onEnterPressed: if (enabled) clicked()
                text: "Durchsuchen…"
                icon.source: Icons.source("folder")
                onClicked: dialog.browseFolder()
            }
            Button {
                objectName: "open_session_audio"
                // Return and Enter press the button that has the focus, as Space does.
                Keys.onReturnPressed: if (enabled) clicked()
                Keys.onEnterPressed: if (enabled) clicked()
                text: "Audio-Datei…"
                icon.source: Icons.source("speaker")
                onClicked: dialog.openAudioFile()
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "open_session_cancel"
                // Return and Enter press the button that has the focus, as Space does.
                Keys.onReturnPressed: if (enabled) clicked()
                Keys.onEnterPressed: if (enabled) clicked()
                text: "Abbrechen"
                onClicked: dialog.cancel()
            }
            Button {
                objectName: "open_session_open"
                // Return and Enter press the button that has the focus, as Space does.
                Keys.onReturnPressed: if (enabled) clicked()
                Keys.onEnterPressed: if (enabled) clicked()
                text: "Öffnen"
                highlighted: true
                icon.source: Icons.source("folder")
                enabled: dialog.selectedSessionPath.length > 0
                onClicked: dialog.openSession(dialog.selectedSessionPath)
            }
        }
    }
}
