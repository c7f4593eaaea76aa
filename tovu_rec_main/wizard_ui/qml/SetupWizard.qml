import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovu.Ui

// The first-start wizard: header "Schritt n von 3", accent bar, the page of
// the current step, separator and the back and next/finish buttons. The
// window only shows and edits its properties and raises its signals; the
// program answers them (the step changes too).
Window {
    id: root
    objectName: "setup_wizard"
    title: "tovuRecorder – Erststart-Assistent"
    width: 640
    height: 480
    // Wide enough for the fields of every step; lower than a step's page,
    // the page scrolls, down to a few of its lines.
    minimumWidth: Math.max(header.implicitWidth, buttonRow.implicitWidth, 520) + 32
    minimumHeight: header.implicitHeight + 2 + 1 + buttonRow.implicitHeight + 64 + 160
    color: Theme.background

    // Properties and signals: see WizardState.
    readonly property WizardState wizardState: WizardState { id: wizardStore }
    property alias wizardStep: wizardStore.wizardStep
    property alias wizardTargetDir: wizardStore.wizardTargetDir
    property alias wizardExportDir: wizardStore.wizardExportDir
    property alias wizardFreeSpaceText: wizardStore.wizardFreeSpaceText
    property alias wizardActiveChannels: wizardStore.wizardActiveChannels
    property alias wizardOutputFormat: wizardStore.wizardOutputFormat
    property alias wizardOutputFormats: wizardStore.wizardOutputFormats
    property alias wizardMono: wizardStore.wizardMono
    property alias wizardSourceDevice: wizardStore.wizardSourceDevice
    property alias wizardDevicesModel: wizardStore.wizardDevicesModel
    property alias wizardNextEnabled: wizardStore.wizardNextEnabled
    property alias wizardChooserProblem: wizardStore.wizardChooserProblem

    // Each page, as it comes, gives the keys to its first control (its
    // `firstFocus`; without one the default button), its focus frame shown
    // as after a Tab: a keyboard user sees where the keys are on every page.
    function focusPage(page) {
        const first = page && page.firstFocus ? page.firstFocus : nextButton
        first.forceActiveFocus(Qt.TabFocusReason)
    }

    FocusFrameKeeper {
        window: root
    }

    function pressDefault(event: KeyEvent) {
        event.accepted = true
        if (nextButton.enabled) nextButton.clicked()
    }

    // Return or Enter that no control took (a field, a check box, the
    // page) presses the default button: "Weiter →", on the last step
    // "Fertigstellen".
    FocusScope {
        id: keys
        anchors.fill: parent
        focus: true
        Keys.onReturnPressed: (event) => root.pressDefault(event)
        Keys.onEnterPressed: (event) => root.pressDefault(event)

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8

            Text {
                id: header
                objectName: "wizard_header"
                Layout.fillWidth: true
                text: "Schritt " + (root.wizardStep + 1) + " von 3"
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: Theme.onWindow("#666666", "#aaaaaa", false)
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Rectangle {
                objectName: "wizard_accent_bar"
                Layout.fillWidth: true
                Layout.preferredHeight: 2
                Layout.minimumHeight: 2
                Layout.maximumHeight: 2
                color: "#2196f3"
            }
            // The step's page; a window lower than the page scrolls it.
            Flickable {
                id: content
                objectName: "wizard_content"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: width
                contentHeight: Math.max(height, page.implicitHeight)
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height + 0.5
                ScrollBar.vertical: ScrollBar {
                    objectName: "wizard_scroll_bar"
                    policy: content.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }

                Item {
                    id: page
                    width: content.width - (content.interactive ? 12 : 0)
                    height: content.contentHeight
                    implicitHeight: Math.max(folderStep.implicitHeight, formatStep.implicitHeight, summaryStep.implicitHeight)
                    Loader {
                        id: folderStep
                        anchors.fill: parent
                        active: root.wizardStep === 0
                        onLoaded: root.focusPage(item)
                        // Made anew each time its step comes, with the wizard's state.
                        Component.onCompleted: setSource(Qt.resolvedUrl("WizardFolderStep.qml"), { wizard: root.wizardState })
                    }
                    Loader {
                        id: formatStep
                        anchors.fill: parent
                        active: root.wizardStep === 1
                        onLoaded: root.focusPage(item)
                        Component.onCompleted: setSource(Qt.resolvedUrl("WizardFormatStep.qml"), { wizard: root.wizardState })
                    }
                    Loader {
                        id: summaryStep
                        anchors.fill: parent
                        active: root.wizardStep === 2
                        onLoaded: root.focusPage(item)
                        Component.onCompleted: setSource(Qt.resolvedUrl("WizardSummaryStep.qml"), { wizard: root.wizardState })
                    }
                }
            }
            Rectangle {
                objectName: "wizard_separator"
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                Layout.minimumHeight: 1
                Layout.maximumHeight: 1
                color: "#cccccc"
            }
            RowLayout {
                id: buttonRow
                Layout.fillWidth: true
                spacing: 8

                Button {
                    objectName: "wizard_back"
                    text: "← Zurück"
                    enabled: root.wizardStep > 0
                    Layout.minimumWidth: 32
                    Layout.minimumHeight: 32
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: if (enabled) wizardStore.wizardBack()
                    // Return and Enter press the button that has the focus, as Space does.
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: wizardStore.wizardBack()
                }
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    id: nextButton
                    objectName: "wizard_next"
                    text: root.wizardStep >= 2 ? "Fertigstellen" : "Weiter →"
                    enabled: root.wizardNextEnabled
                    Layout.minimumWidth: 32
                    Layout.minimumHeight: 32
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: if (enabled) clicked()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: {
                        if (root.wizardStep < 2)
                            wizardStore.wizardNext()
                        else
                            wizardStore.wizardFinish()
                    }
                }
            }
        }
    }
}
