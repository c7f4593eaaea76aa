import QtQuick
import QtQuick.Layouts

// The place of one settings page below its section header: the page is made
// each time the section opens (from the current values) and goes when it
// closes, together with any tooltip it shows.
Loader {
    id: slot
    required property bool open
    required property string pageFile
    // The page's required properties: its own page model (and, for a page that
    // shows the "Aktualisierung" page's state, `about`).
    required property var pageProperties

    Layout.fillWidth: true
    visible: open
    active: open
    Component.onCompleted: setSource(Qt.resolvedUrl(slot.pageFile), slot.pageProperties)
}
