import QtQuick

// The setup wizard's properties and signals, shared by its window and its
// pages (the program sets and reads them, the pages show and edit them).
QtObject {
    property int wizard_step: 0
    property string wizard_target_dir: "~/Aufnahmen"
    property string wizard_export_dir: "~/Export"
    property string wizard_free_space_text: ""
    property string wizard_active_channels: "0,1"
    property string wizard_output_format: "RAW"
    property list<string> wizard_output_formats: ["RAW", "Wav64"]
    property bool wizard_mono: false
    property string wizard_source_device: ""
    property list<string> wizard_devices_model: []
    property bool wizard_next_enabled: true
    property string wizard_chooser_problem: ""  // why a folder chooser could not open

    signal wizardNext()
    signal wizardBack()
    signal wizardFinish()
    signal wizardBrowseTargetDir()
    signal wizardBrowseExportDir()
    signal wizardRefreshDevices()
    signal wizardDeviceSelected(string name)
}
