pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TovuRecMain.Markers
import TovuRecMain.Titles
import TovuRecMain.LiveView
import TovuRecMain.Lists
import TovuRecMain.Settings
import Tovu.Ui

// The right panel: five tabs above their pages. A hidden page keeps its state.
ColumnLayout {
    id: panel
    objectName: "right_panel"
    required property TitleModel titles
    required property MarkerModel markers
    required property ListsModel lists
    required property SettingsGlobal settings
    required property AboutModel about
    required property SuggestionModel suggestions
    required property ViewModel view
    required property WaveCModel waveC
    spacing: 0

    readonly property var tabTitles: ["Titel", "Marker", "Einstellungen", "Aktualisierung", "Listenverwaltung"]
    // Its areas for F6: the tabs (entered at the open one) and the open page.
    readonly property Item tabArea: tabStrip
    readonly property Item pageArea: pages

    Item {
        id: tabStrip
        objectName: "right_tab_area"
        // F6 gives the keys to the tab that is open.
        readonly property Item focusEntry: tabs.currentItem
        Layout.fillWidth: true
        implicitHeight: tabs.implicitHeight
        implicitWidth: tabs.implicitWidth

        TabBar {
            id: tabs
            objectName: "right_tab_bar"
            anchors.fill: parent
            Accessible.role: Accessible.PageTabList
            Repeater {
                model: panel.tabTitles
                delegate: TabButton {
                    id: tabButton
                    required property string modelData
                    required property int index
                    objectName: "tab_" + index
                    text: modelData
                    // Small enough that all five fit the panel's starting width.
                    font.pixelSize: 11
                    leftPadding: 4
                    rightPadding: 4
                    width: Math.max(32, implicitWidth)
                    Accessible.role: Accessible.PageTab
                    Accessible.name: text
                    Keys.onLeftPressed: tabs.itemAt(Math.max(index - 1, 0)).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onRightPressed: tabs.itemAt(Math.min(index + 1, 4)).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onReturnPressed: tabs.currentIndex = index
                    Keys.onEnterPressed: tabs.currentIndex = index

                    // The style draws no focus on a tab: a frame of its own
                    // once the keyboard brought the keys here.
                    Rectangle {
                        objectName: "tab_focus_frame_" + tabButton.index
                        anchors.fill: parent
                        anchors.margins: 1
                        visible: tabButton.visualFocus
                        color: "transparent"
                        border.width: 2
                        border.color: Theme.accent
                        radius: 2
                    }
                }
            }
        }
        // A wheel turn over the tab bar steps through the tabs (no wrap-around).
        MouseArea {
            objectName: "tab_bar_wheel"
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: (wheel) => {
                const next = panel.view.tabAfterWheel(tabs.currentIndex, wheel.angleDelta.y)
                if (next >= 0) tabs.currentIndex = next
                else wheel.accepted = false
            }
        }
    }

    StackLayout {
        id: pages
        objectName: "right_pages"
        currentIndex: tabs.currentIndex
        Layout.fillWidth: true
        Layout.fillHeight: true

        TitlePage {
            titles: panel.titles
            suggestions: panel.suggestions
            markers: panel.markers
            waveC: panel.waveC
            Accessible.role: Accessible.Pane
            Accessible.name: panel.tabTitles[0]
        }
        MarkerPage {
            markers: panel.markers
            Accessible.role: Accessible.Pane
            Accessible.name: panel.tabTitles[1]
        }
        SettingsPage {
            settings: panel.settings
            about: panel.about
            Accessible.role: Accessible.Pane
            Accessible.name: panel.tabTitles[2]
        }
        AboutPage {
            about: panel.about
            Accessible.role: Accessible.Pane
            Accessible.name: panel.tabTitles[3]
        }
        ListsPage {
            lists: panel.lists
            Accessible.role: Accessible.Pane
            Accessible.name: panel.tabTitles[4]
        }
    }
}
