// A thin line across the column.
import QtQuick
import QtQuick.Layouts
import Tovu.Ui

Rectangle {
    color: Theme.line
    implicitHeight: 1
    Layout.fillWidth: true
    Layout.maximumHeight: 1
}
