// A thin line across the column.
import QtQuick
import QtQuick.Layouts

Rectangle {
    color: "#cccccc"
    implicitHeight: 1
    Layout.fillWidth: true
    Layout.minimumHeight: 1
    Layout.maximumHeight: 1
}
