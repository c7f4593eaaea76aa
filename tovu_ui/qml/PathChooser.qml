pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovu.Ui

// The kit's file and folder chooser, drawn inside the window that asks where
// the desktop offers no dialog of its own. It shows what its ChooserModel
// holds and hands on what the operator does: the path line (Ctrl+L; Enter
// opens the folder typed), "Nach oben" (Alt+Up), "Neuer Ordner", the list (a
// click chooses, a double click or Enter opens), a file chooser's name field
// and filter, the answer button and "Abbrechen" (Escape). A folder chooser
// says in full which folder its button takes, and offers to make a folder
// typed that is not there yet ("Ordner anlegen").
Popup {
    id: root
    objectName: "path_chooser"

    required property ChooserModel chooser
    property bool dark: false

    readonly property color ground: dark ? "#262626" : "#f6f6f6"
    readonly property color ink: dark ? "#eeeeee" : "#1a1a1a"
    readonly property color faintInk: dark ? "#bdbdbd" : "#4a4a4a"
    readonly property color listGround: dark ? "#1b1b1b" : "#ffffff"
    readonly property color edge: dark ? "#6a6a6a" : "#8c8c8c"
    readonly property color mark: dark ? "#2d5a8a" : "#1a5fb4"
    readonly property color markInk: "#ffffff"
    readonly property color hover: dark ? "#333333" : "#e6edf7"
    readonly property color alarm: dark ? "#ef9a9a" : "#b71c1c"
    readonly property color folderInk: dark ? "#e6b34d" : "#9a6a00"

    // The list's two fixed columns on the right (size, date).
    readonly property real sizeWidth: 90
    readonly property real dateWidth: 128

    readonly property real roomWidth: Overlay.overlay ? Overlay.overlay.width : 800
    readonly property real roomHeight: Overlay.overlay ? Overlay.overlay.height : 600

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.max(0, Math.min(root.roomWidth - 24, 780))
    height: Math.max(0, Math.min(root.roomHeight - 24, 560))
    padding: 12

    palette.window: root.ground
    palette.windowText: root.ink
    palette.base: root.listGround
    palette.alternateBase: root.hover
    palette.text: root.ink
    palette.button: root.dark ? "#3a3a3a" : "#e4e4e4"
    palette.buttonText: root.ink
    palette.highlight: root.mark
    palette.highlightedText: root.markInk
    palette.placeholderText: root.dark ? "#a0a0a0" : "#666666"
    palette.light: root.dark ? "#4a4a4a" : "#ffffff"
    palette.midlight: root.dark ? "#404040" : "#eeeeee"
    palette.mid: root.dark ? "#303030" : "#b8b8b8"
    palette.dark: root.dark ? "#1e1e1e" : "#9a9a9a"
    palette.shadow: "#000000"
    palette.disabled.buttonText: root.dark ? "#8c8c8c" : "#767676"
    palette.disabled.windowText: root.dark ? "#8c8c8c" : "#767676"
    palette.disabled.text: root.dark ? "#8c8c8c" : "#767676"

    background: Rectangle {
        color: root.ground
        border.width: 1
        border.color: root.edge
        radius: 6
    }

    onOpened: root.takeKeys()
    onClosed: root.chooser.cancel()

    // What the answer button and "Abbrechen" do, for scripts and assistive
    // tools as for a dialog.
    function accept() {
        root.chooser.accept(name.text);
    }
    function reject() {
        root.close();
    }

    function takeKeys() {
        if (root.chooser.folderMode) {
            path.forceActiveFocus();
            path.selectAll();
        } else {
            name.forceActiveFocus();
            name.selectAll();
        }
    }

    function showFolderRow(shown: bool) {
        making.visible = shown;
        if (shown) {
            folderName.text = "Neuer Ordner";
            folderName.forceActiveFocus();
            folderName.selectAll();
        } else {
            root.takeKeys();
        }
    }

    Connections {
        target: root.chooser
        function onPathReset() {
            path.text = root.chooser.folder;
        }
        function onNameShown(shown: string) {
            name.text = shown;
        }
        function onFolderMade() {
            root.showFolderRow(false);
        }
    }

    FocusScope {
        anchors.fill: parent
        Keys.onPressed: event => {
            if (event.key === Qt.Key_L && (event.modifiers & Qt.ControlModifier)) {
                path.forceActiveFocus();
                path.selectAll();
                event.accepted = true;
            } else if (event.key === Qt.Key_Up && (event.modifiers & Qt.AltModifier)) {
                root.chooser.up();
                event.accepted = true;
            }
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 8

            Text {
                objectName: "chooser_title"
                Layout.fillWidth: true
                text: root.chooser.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                font.bold: true
                color: root.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Button {
                    objectName: "chooser_up"
                    // Return and Enter press the button that has the focus, as Space does.
                    Keys.onReturnPressed: if (enabled) clicked()
                    Keys.onEnterPressed: if (enabled) clicked()
                    text: "Nach oben"
                    enabled: !root.chooser.atTop && !root.chooser.busy
                    onClicked: root.chooser.up()
                }
                TextField {
                    id: path
                    objectName: "chooser_path_field"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 80
                    selectByMouse: true
                    placeholderText: "Ordner, Pfad oder file://-Adresse"
                    Accessible.name: "Ordner"
                    Component.onCompleted: path.text = root.chooser.folder
                    onTextEdited: root.chooser.pathEdited(path.text)
                    onAccepted: root.chooser.go(path.text)
                }
                Button {
                    objectName: "chooser_new_folder"
                    // Return and Enter press the button that has the focus, as Space does.
                    Keys.onReturnPressed: if (enabled) clicked()
                    Keys.onEnterPressed: if (enabled) clicked()
                    text: "Neuer Ordner"
                    enabled: !root.chooser.busy
                    onClicked: root.showFolderRow(!making.visible)
                }
            }

            RowLayout {
                id: making
                objectName: "chooser_new_folder_row"
                Layout.fillWidth: true
                visible: false
                spacing: 6
                Text {
                    text: "Name des neuen Ordners:"
                    textFormat: Text.PlainText
                    color: root.ink
                    font.pixelSize: 13
                }
                TextField {
                    id: folderName
                    objectName: "chooser_folder_name"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 80
                    selectByMouse: true
                    Accessible.name: "Name des neuen Ordners"
                    onAccepted: root.chooser.makeFolder(folderName.text)
                    Keys.onEscapePressed: event => {
                        root.showFolderRow(false);
                        event.accepted = true;
                    }
                }
                Button {
                    objectName: "chooser_make_folder"
                    // Return and Enter press the button that has the focus, as Space does.
                    Keys.onReturnPressed: if (enabled) clicked()
                    Keys.onEnterPressed: if (enabled) clicked()
                    text: "Anlegen"
                    enabled: !root.chooser.busy
                    onClicked: root.chooser.makeFolder(folderName.text)
                }
            }

            Rectangle {
                objectName: "chooser_list_frame"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 60
                color: root.listGround
                border.width: 1
                border.color: root.edge
                radius: 3

                Row {
                    id: header
                    x: 8
                    y: 4
                    width: parent.width - 16
                    height: 20
                    spacing: 8
                    Text {
                        width: header.width - root.sizeWidth - root.dateWidth - 16
                        text: "Name"
                        textFormat: Text.PlainText
                        color: root.faintInk
                        font.pixelSize: 12
                        font.bold: true
                    }
                    Text {
                        width: root.sizeWidth
                        horizontalAlignment: Text.AlignRight
                        text: "Größe"
                        textFormat: Text.PlainText
                        color: root.faintInk
                        font.pixelSize: 12
                        font.bold: true
                    }
                    Text {
                        width: root.dateWidth
                        text: "Geändert"
                        textFormat: Text.PlainText
                        color: root.faintInk
                        font.pixelSize: 12
                        font.bold: true
                    }
                }

                ListView {
                    id: list
                    objectName: "chooser_list"
                    x: 1
                    y: header.y + header.height + 2
                    width: parent.width - 2
                    height: parent.height - y - 1
                    clip: true
                    model: root.chooser
                    boundsBehavior: Flickable.StopAtBounds
                    activeFocusOnTab: true
                    ScrollBar.vertical: ScrollBar {}

                    Keys.onPressed: event => {
                        const at = root.chooser.selected;
                        if (event.key === Qt.Key_Down) {
                            root.chooser.select(Math.min(list.count - 1, at + 1));
                        } else if (event.key === Qt.Key_Up) {
                            root.chooser.select(Math.max(0, at - 1));
                        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            root.chooser.open(at);
                        } else if (event.key === Qt.Key_Backspace) {
                            root.chooser.up();
                        } else {
                            return;
                        }
                        list.positionViewAtIndex(root.chooser.selected, ListView.Contain);
                        event.accepted = true;
                    }

                    delegate: Rectangle {
                        id: row
                        objectName: "chooser_row"
                        required property int index
                        required property string name
                        required property bool isFolder
                        required property string sizeText
                        required property string dateText
                        readonly property bool marked: row.index === root.chooser.selected
                        width: list.width
                        height: 26
                        color: row.marked ? root.mark : touch.containsMouse ? root.hover : "transparent"

                        // A folder: a tab above a body; a file: a page.
                        Item {
                            x: 8
                            width: 16
                            height: 26
                            Rectangle {
                                visible: row.isFolder
                                x: 1
                                y: 7
                                width: 6
                                height: 3
                                radius: 1
                                color: root.folderInk
                            }
                            Rectangle {
                                visible: row.isFolder
                                x: 1
                                y: 9
                                width: 14
                                height: 10
                                radius: 1
                                color: root.folderInk
                            }
                            Rectangle {
                                visible: !row.isFolder
                                x: 3
                                y: 6
                                width: 10
                                height: 14
                                color: "transparent"
                                border.width: 1
                                border.color: row.marked ? root.markInk : root.faintInk
                            }
                        }
                        Text {
                            objectName: "chooser_row_name"
                            x: 30
                            width: row.width - x - root.sizeWidth - root.dateWidth - 24
                            height: 26
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            text: row.name
                            textFormat: Text.PlainText
                            color: row.marked ? root.markInk : root.ink
                            font.pixelSize: 13
                        }
                        Text {
                            x: row.width - root.sizeWidth - root.dateWidth - 16
                            width: root.sizeWidth
                            height: 26
                            verticalAlignment: Text.AlignVCenter
                            horizontalAlignment: Text.AlignRight
                            text: row.sizeText
                            textFormat: Text.PlainText
                            color: row.marked ? root.markInk : root.faintInk
                            font.pixelSize: 12
                        }
                        Text {
                            objectName: "chooser_row_date"
                            x: row.width - root.dateWidth - 8
                            width: root.dateWidth
                            height: 26
                            verticalAlignment: Text.AlignVCenter
                            text: row.dateText
                            textFormat: Text.PlainText
                            color: row.marked ? root.markInk : root.faintInk
                            font.pixelSize: 12
                        }
                        MouseArea {
                            id: touch
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: {
                                list.forceActiveFocus();
                                root.chooser.select(row.index);
                            }
                            onDoubleClicked: root.chooser.open(row.index)
                        }
                    }

                    Text {
                        objectName: "chooser_empty"
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, list.width - 24)
                        visible: list.count === 0 && text !== ""
                        text: root.chooser.emptyText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        color: root.faintInk
                        font.pixelSize: 13
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                visible: !root.chooser.folderMode
                spacing: 6
                Text {
                    text: "Dateiname:"
                    textFormat: Text.PlainText
                    color: root.ink
                    font.pixelSize: 13
                }
                TextField {
                    id: name
                    objectName: "chooser_name_field"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 80
                    selectByMouse: true
                    placeholderText: "Name, Pfad oder file://-Adresse"
                    Accessible.name: "Dateiname"
                    Component.onCompleted: name.text = root.chooser.proposedName
                    onAccepted: root.chooser.accept(name.text)
                }
                ComboBox {
                    objectName: "chooser_filter"
                    visible: root.chooser.filters.length > 0
                    // The whole filter where the row has room (at most half).
                    implicitContentWidthPolicy: ComboBox.WidestText
                    Layout.maximumWidth: root.availableWidth / 2
                    model: root.chooser.filters
                    currentIndex: root.chooser.filterIndex
                    Accessible.name: "Dateityp"
                    onActivated: index => name.text = root.chooser.chooseFilter(index, name.text)
                }
            }

            Text {
                objectName: "chooser_choice"
                Layout.fillWidth: true
                visible: root.chooser.folderMode
                text: "Gewählt: " + root.chooser.choice
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: root.ink
                font.pixelSize: 13
            }

            RowLayout {
                Layout.fillWidth: true
                visible: said.text !== ""
                spacing: 8
                Text {
                    id: said
                    objectName: "chooser_message"
                    Layout.fillWidth: true
                    text: root.chooser.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: root.alarm
                    font.pixelSize: 13
                }
                // A folder typed that is not there yet: made in one step,
                // with every level missing above it.
                Button {
                    objectName: "chooser_make_missing"
                    // Return and Enter press the button that has the focus, as Space does.
                    Keys.onReturnPressed: if (enabled) clicked()
                    Keys.onEnterPressed: if (enabled) clicked()
                    visible: root.chooser.missingFolder !== ""
                    text: "Ordner anlegen"
                    enabled: !root.chooser.busy
                    Accessible.name: "Ordner " + root.chooser.missingFolder + " anlegen"
                    onClicked: root.chooser.makeMissingFolder()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "chooser_accept"
                    // Return and Enter press the button that has the focus, as Space does.
                    Keys.onReturnPressed: if (enabled) clicked()
                    Keys.onEnterPressed: if (enabled) clicked()
                    text: root.chooser.acceptLabel
                    enabled: root.chooser.folderMode ? root.chooser.folder !== "" : name.text.trim() !== ""
                    onClicked: root.chooser.accept(name.text)
                }
                Button {
                    objectName: "chooser_cancel"
                    // Return and Enter press the button that has the focus, as Space does.
                    Keys.onReturnPressed: if (enabled) clicked()
                    Keys.onEnterPressed: if (enabled) clicked()
                    text: "Abbrechen"
                    onClicked: root.close()
                }
            }
        }
    }
}
