// A thin line across the column.
import QtQuick
import QtQuick.Layouts

Rectangle {
    color: Theme.line
    implicitHeight: 1
    Layout.fillWidth: true
    Layout.maximumHeight: 1
}
