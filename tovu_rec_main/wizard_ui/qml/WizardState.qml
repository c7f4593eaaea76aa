import QtQuick

// The setup wizard's properties and signals, shared by its window and its
// pages (the program sets and reads them, the pages show and edit them).
QtObject {
    property int wizardStep: 0
    property string wizardTargetDir: "~/Aufnahmen"
    property string wizardExportDir: "~/Export"
    property string wizardFreeSpaceText: ""
    property string wizardActiveChannels: "0,1"
    property string wizardOutputFormat: "RAW"
    property list<string> wizardOutputFormats: ["RAW", "Wav64"]
    property bool wizardMono: false
    property string wizardSourceDevice: ""
    property list<string> wizardDevicesModel: []
    property bool wizardNextEnabled: true
    property string wizardChooserProblem: ""  // why a folder chooser could not open

    signal wizardNext()
    signal wizardBack()
    signal wizardFinish()
    signal wizardBrowseTargetDir()
    signal wizardBrowseExportDir()
    signal wizardRefreshDevices()
    signal wizardDeviceSelected(string name)
}
