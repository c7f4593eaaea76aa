import QtQuick
import QtQuick.Layouts
import TovuRecMain

// The place of one settings page below its section header: the page is made
// each time the section opens (from the current values) and goes when it
// closes, together with any tooltip it shows.
Loader {
    id: slot
    required property SettingsGlobal settings
    required property bool open
    required property string pageFile
    // Given only to a page that shows the "Aktualisierung" page's state.
    property AboutModel about: null

    Layout.fillWidth: true
    visible: open
    active: open
    Component.onCompleted: setSource(Qt.resolvedUrl(slot.pageFile),
                                     slot.about ? { settings: slot.settings, about: slot.about }
                                                : { settings: slot.settings })
}
