pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Controls
import TovuRecMain.Lists
import Tovu.Ui

// The "Listenverwaltung" page: the managed lists with their commands on the
// left, the entries of the selected list on the right.
Item {
    id: page
    objectName: "lists_page"
    required property ListsModel lists

    // "Neu" and Return in the name field: the list with the typed name.
    function createList() {
        page.lists.createList(newListField.text)
        newListField.text = ""
    }

    implicitWidth: leftColumn.implicitWidth + rightColumn.implicitWidth + 30
    implicitHeight: Math.max(leftColumn.implicitHeight, rightColumn.implicitHeight) + 20
    clip: true
    Layout.minimumHeight: Math.max(leftColumn.Layout.minimumHeight, rightColumn.Layout.minimumHeight) + 20

    // Narrower than its two columns need, the entries stand below the lists
    // and the page scrolls up and down when it is lower than both need.
    Flickable {
        id: pageScroll
        objectName: "lists_page_scroll"
        anchors.fill: parent
        clip: true
        readonly property real columnMinimum: Math.max(leftColumn.Layout.minimumWidth, rightColumn.Layout.minimumWidth)
        readonly property bool stacked: width < 2 * columnMinimum + 30
        readonly property real stackedMinimum: leftColumn.Layout.minimumHeight + rightColumn.Layout.minimumHeight + 30
        contentWidth: width
        // Lower than the columns need, the page scrolls (the entries keep room for a few lines).
        readonly property real sideBySideMinimum: Math.max(leftColumn.Layout.minimumHeight, rightColumn.Layout.minimumHeight) + 20
        contentHeight: Math.max(height, stacked ? stackedMinimum : sideBySideMinimum)
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height + 0.5
        ScrollBar.vertical: NeededScrollBar {}

        // Side by side the two columns share the row equally, 10 px apart;
        // stacked, each takes the full width and half the height.
        Item {
            id: columns
            objectName: "lists_page_columns"
            x: 10
            y: 10
            width: pageScroll.contentWidth - 20
            height: pageScroll.contentHeight - 20
            readonly property real leftWidth: pageScroll.stacked ? width : (width - 10) / 2
            readonly property real leftHeight: pageScroll.stacked ? Math.max(leftColumn.Layout.minimumHeight, (height - 10) / 2) : height

            ColumnLayout {
                id: leftColumn
                objectName: "lists_left_column"
                spacing: 6
                width: columns.leftWidth
                height: columns.leftHeight

                Text {
                    objectName: "lists_title"
                    text: "Listen"
                    font.weight: 700
                    color: Theme.text
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Rectangle {
                    objectName: "managed_lists_frame"
                    color: Theme.listBackground
                    // The list of lists shows when it has the keys.
                    border.width: listView.activeFocus ? 2 : 1
                    border.color: listView.activeFocus ? "#5fa8e8" : Theme.frameBorder
                    radius: 6
                    clip: true
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 50
                    Layout.minimumWidth: 50
                    ListView {
                        id: listView
                        objectName: "managed_lists_view"
                        anchors.fill: parent
                        anchors.margins: 2
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: page.lists.names
                        ScrollBar.vertical: NeededScrollBar {}
                        Accessible.role: Accessible.List
                        Accessible.focusable: true
                        // A Tab stop: Up and Down choose the list above or below.
                        activeFocusOnTab: true
                        keyNavigationEnabled: false
                        // The keys are with the chosen list's row (with the view while none is chosen).
                        currentIndex: page.lists.selectedListIndex
                        function step(by: int) {
                            const next = page.lists.selectedListIndex < 0 ? 0 : page.lists.selectedListIndex + by
                            if (next < 0 || next >= count) return
                            positionViewAtIndex(next, ListView.Contain)
                            page.lists.selectRow(next)
                        }
                        Keys.onUpPressed: listView.step(-1)
                        Keys.onDownPressed: listView.step(1)
                        delegate: Rectangle {
                            id: row
                            objectName: "ManagedListRow"
                            required property int index
                            required property string name
                            width: ListView.view.width
                            height: 30
                            color: index === page.lists.selectedListIndex ? Theme.listSelected
                                 : rowTouch.containsMouse ? Theme.listHovered : "transparent"
                            // At its natural size: a long name runs on past the row's edge.
                            Text {
                                text: row.name
                                color: Theme.listName
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            MouseArea {
                                id: rowTouch
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: page.lists.selectRow(row.index)
                            }
                        }
                    }
                }
                RowLayout {
                    objectName: "new_list_row"
                    spacing: 6
                    Layout.fillWidth: true
                    Layout.fillHeight: false
                    TextField {
                        placeholderTextColor: Theme.placeholder
                        id: newListField
                        objectName: "new_list_field"
                        placeholderText: "Neue Liste…"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Accessible.role: Accessible.EditableText
                        Accessible.description: placeholderText
                        onAccepted: page.createList()
                    }
                    PushButton {
                        objectName: "create_list_button"
                        text: "Neu"
                        iconName: "plus"
                        onClicked: page.createList()
                    }
                }
                RowLayout {
                    objectName: "rename_list_row"
                    spacing: 6
                    Layout.fillWidth: true
                    Layout.fillHeight: false
                    TextField {
                        placeholderTextColor: Theme.placeholder
                        objectName: "rename_list_field"
                        placeholderText: "Umbenennen…"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Accessible.role: Accessible.EditableText
                        Accessible.description: placeholderText
                        Binding on text { value: page.lists.listEditorName }
                        onTextEdited: page.lists.listEditorName = text
                    }
                    PushButton {
                        objectName: "rename_list_button"
                        text: "Übernehmen"
                        iconName: "check"
                        enabled: page.lists.listSelected
                        onClicked: page.lists.renameList(page.lists.selectedListIndex, page.lists.listEditorName)
                    }
                }
                PushButton {
                    objectName: "delete_list_button"
                    text: "Liste löschen"
                    iconName: "bin"
                    enabled: page.lists.listSelected
                    Layout.fillWidth: true
                    Layout.fillHeight: false
                    Layout.minimumWidth: implicitWidth
                    onClicked: page.lists.deleteList(page.lists.selectedListIndex)
                }
                RowLayout {
                    objectName: "list_file_row"
                    spacing: 6
                    Layout.fillWidth: true
                    Layout.fillHeight: false
                    PushButton {
                        objectName: "import_list_button"
                        text: "Importieren…"
                        iconName: "folder"
                        Layout.fillWidth: true
                        Layout.minimumWidth: implicitWidth
                        onClicked: page.lists.importList()
                    }
                    PushButton {
                        objectName: "export_list_button"
                        text: "Exportieren…"
                        iconName: "export"
                        enabled: page.lists.listSelected
                        Layout.fillWidth: true
                        Layout.minimumWidth: implicitWidth
                        onClicked: page.lists.exportList(page.lists.selectedListIndex)
                    }
                }
                PushButton {
                    objectName: "backup_lists_button"
                    text: "Sicherung aller Listen"
                    iconName: "backup"
                    Layout.fillWidth: true
                    Layout.fillHeight: false
                    Layout.minimumWidth: implicitWidth
                    onClicked: page.lists.backupLists()
                }
            }

            ColumnLayout {
                id: rightColumn
                objectName: "lists_right_column"
                spacing: 6
                x: pageScroll.stacked ? 0 : columns.leftWidth + 10
                y: pageScroll.stacked ? columns.leftHeight + 10 : 0
                width: pageScroll.stacked ? columns.width : columns.width - 10 - columns.leftWidth
                height: pageScroll.stacked ? columns.height - columns.leftHeight - 10 : columns.height

                Text {
                    objectName: "list_entries_label"
                    text: "Einträge (ein Eintrag pro Zeile)"
                    font.weight: 700
                    color: Theme.text
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                // Why a large list's entries cannot be typed into here.
                Text {
                    objectName: "list_entries_large_note"
                    visible: page.lists.listEditorLarge
                    text: "Diese Liste ist zu groß, um sie hier zu bearbeiten: Ihre Einträge werden nur angezeigt. "
                          + "„Sortieren“ und „Speichern“ wirken auf alle Einträge; zum Bearbeiten exportieren und "
                          + "wieder importieren."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.text
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                FontMetrics {
                    id: entriesMetrics
                }
                ScrollView {
                    objectName: "list_entries_scroll"
                    visible: !page.lists.listEditorLarge
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // Room for five entries at every size; below that the page scrolls.
                    Layout.minimumHeight: 5 * entriesMetrics.height + 20
                    TextArea {
                        id: entriesEditor
                        objectName: "list_entries_editor"
                        enabled: page.lists.listSelected
                        textFormat: TextEdit.PlainText
                        // A frame of its own, visible in both schemes.
                        background: Rectangle {
                            color: entriesEditor.palette.base
                            border.width: 1
                            border.color: entriesEditor.activeFocus ? entriesEditor.palette.highlight : Theme.secondary
                            radius: 2
                        }
                        Accessible.role: Accessible.EditableText
                        // A large list shows in the rows below; the editor then holds nothing.
                        Binding on text { value: page.lists.listEditorLarge ? "" : page.lists.listEditorText }
                        // Tab and Shift+Tab leave the entries (an entry never holds a tab).
                        Keys.onTabPressed: (event) => {
                            event.accepted = true
                            entriesEditor.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                        }
                        Keys.onBacktabPressed: (event) => {
                            event.accepted = true
                            entriesEditor.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                        }
                        onTextChanged: if (activeFocus && !page.lists.listEditorLarge) page.lists.listEditorText = text
                    }
                }
                // A large list's entries, read-only: only the rows in sight are laid out.
                Rectangle {
                    objectName: "list_entries_rows_frame"
                    visible: page.lists.listEditorLarge
                    color: entriesRows.palette.base
                    border.width: 1
                    border.color: entriesRows.activeFocus ? entriesRows.palette.highlight : Theme.secondary
                    radius: 2
                    clip: true
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 5 * entriesMetrics.height + 20
                    ListView {
                        id: entriesRows
                        objectName: "list_entries_rows"
                        anchors.fill: parent
                        anchors.margins: 1
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: page.lists.listEditorLarge ? page.lists.entryLines : null
                        ScrollBar.vertical: NeededScrollBar {}
                        Accessible.role: Accessible.List
                        Accessible.focusable: true
                        activeFocusOnTab: true
                        // Nothing can be typed here: a letter meant for the
                        // entries never reaches the recording's and markers' keys.
                        Keys.onPressed: (event) => {
                            if (event.text.length > 0 && !(event.modifiers & Qt.ControlModifier)
                                    && event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab)
                                event.accepted = true
                        }
                        delegate: Text {
                            objectName: "ListEntryRow"
                            required property string entry
                            width: ListView.view.width
                            // A fixed height: a row laid out before the view has its size still takes its room.
                            height: Math.ceil(entriesMetrics.height) + 2
                            verticalAlignment: Text.AlignVCenter
                            leftPadding: 6
                            rightPadding: 6
                            text: entry
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: entriesRows.palette.text
                            font: entriesMetrics.font
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
                RowLayout {
                    objectName: "list_edit_buttons"
                    spacing: 6
                    Layout.fillWidth: true
                    Layout.fillHeight: false
                    Item {
                        Layout.fillWidth: true
                    }
                    PushButton {
                        objectName: "sort_list_button"
                        text: "Sortieren"
                        iconName: "sort"
                        enabled: page.lists.listSelected
                        onClicked: page.lists.sortList(page.lists.selectedListIndex)
                    }
                    PushButton {
                        objectName: "save_list_button"
                        text: "Speichern"
                        iconName: "disk"
                        enabled: page.lists.listSelected
                        onClicked: page.lists.saveList(page.lists.selectedListIndex, page.lists.listEditorText)
                    }
                }
                StatusText {
                    objectName: "list_status_line"
                    text: page.lists.listStatusText
                    lines: 3
                    font.pixelSize: Theme.listStatusFontSize
                    color: Theme.secondary
                    slotMinimum: 0
                    Layout.fillHeight: false
                }
            }
        }
    }
}
