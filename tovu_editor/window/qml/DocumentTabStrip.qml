pragma ComponentBehavior: Bound
import QtQuick
import Tovu.Editor

// One tab per open document; a click selects it, its "×" asks to close it.
// A long name is cut short (whole in the tab's accessible name), a line break
// in it shows as a blank, and tabs that do not fit the strip are reached by
// dragging it sideways. Tab reaches every tab (framed while it has the
// keys); Space or Return selects it.
Item {
    id: strip
    required property EditorWindowObject ed

    objectName: "DocumentTabStrip"

    Flickable {
        id: tabScroll
        objectName: "DocumentTabScroll"
        anchors.fill: parent
        clip: true
        contentWidth: tabRow.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width + 0.5

        Row {
            id: tabRow
            spacing: 2
            Repeater {
                model: strip.ed.document.documentTabs
                delegate: Rectangle {
                    id: tab
                    required property int index
                    required property string modelData
                    readonly property bool current: index === strip.ed.document.activeDocument

                    objectName: "DocumentTab"
                    width: label.width + 36
                    height: 26
                    radius: 4
                    color: current ? "#333333" : "#222222"
                    Accessible.role: Accessible.PageTab
                    Accessible.name: modelData
                    border.width: activeFocus ? 2 : 0
                    border.color: "#5fa8e8"
                    activeFocusOnTab: true
                    readonly property bool pressedBySpace: true
                    Keys.onPressed: (event) => {
                        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space)
                            return;
                        event.accepted = true;
                        strip.ed.document.documentTabSelected(tab.index);
                    }

                    MouseArea {
                        objectName: "DocumentTabBody"
                        anchors.fill: parent
                        onClicked: strip.ed.document.documentTabSelected(tab.index)
                    }
                    Text {
                        id: label
                        objectName: "DocumentTabLabel"
                        x: 10
                        width: Math.min(implicitWidth, 240)
                        height: 26
                        text: tab.modelData.replace(/[\r\n]+/g, " ")
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.pixelSize: 12
                        color: tab.current ? "#ffffff" : "#999999"
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Rectangle {
                        objectName: "DocumentTabClose"
                        x: tab.width - 4 - 18
                        y: 4
                        width: 18
                        height: 18
                        radius: 3
                        color: closeArea.containsMouse ? "#aa3333" : "transparent"
                        Text {
                            anchors.centerIn: parent
                            text: "×"
                            textFormat: Text.PlainText
                            color: "#cccccc"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        MouseArea {
                            id: closeArea
                            objectName: "DocumentTabCloseArea"
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: strip.ed.document.documentCloseRequested(tab.index)
                        }
                    }
                }
            }
        }
    }
}
