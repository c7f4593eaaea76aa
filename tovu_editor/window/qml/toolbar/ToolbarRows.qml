pragma ComponentBehavior: Bound
// The editor's three toolbar rows: file, history, transport and view with
// the monitor and output controls (row 1); edit, cursor and marker groups
// with the output format (row 2); fades, processing and loudness (row 3).
// Buttons take their content from the button table; controls show the
// window's values and report only what the operator does.
import QtQuick
import QtQuick.Controls
import Tovu.Editor

Column {
    id: rows

    required property EditorWindowObject ed

    spacing: 6

    component Unit: UnitButton {
        ed: rows.ed
    }

    ToolbarRow {
        objectName: "ToolbarRow1"
        width: rows.width

        Unit { name: "open" }
        Unit { name: "save" }
        Unit { name: "save_as" }
        Unit { name: "export" }
        Gap {}
        Unit { name: "undo" }
        Unit { name: "redo" }
        Gap {}
        Unit { name: "play" }
        Unit { name: "loop" }
        Gap {}
        Unit { name: "zoom_out" }
        Unit { name: "zoom_in" }
        Unit { name: "zoom_fit" }
        Unit { name: "zoom_one_to_one" }
        Text {
            id: zoomLabel
            objectName: "zoom_text"
            readonly property var cell: ({ minimum: zoomLabel.implicitWidth, maximum: zoomLabel.implicitWidth,
                                           preferred: zoomLabel.implicitWidth, stretch: 0 })
            height: 30
            text: rows.ed.toolbar.zoomText
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: "#888888"
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Gap {}
        Unit { name: "vertical_zoom_in" }
        Unit { name: "vertical_zoom_out" }
        Gap {}
        Unit { name: "spectrogram" }
        Gap { size: -1 }
        Item {
            readonly property var cell: ({ minimum: 16, maximum: 16, preferred: 16, stretch: 0 })
            width: 16
            height: 30
            Image {
                objectName: "monitor_volume_icon"
                y: 7
                width: 16
                height: 16
                source: Qt.resolvedUrl("icons/speaker.svg")
                sourceSize.width: 16
                sourceSize.height: 16
                Accessible.role: Accessible.Graphic
            }
        }
        Slider {
            id: volumeSlider
            objectName: "monitor_volume"
            readonly property var cell: ({ minimum: 110, maximum: 110, preferred: 110, stretch: 0 })
            width: 110
            height: 30
            from: -40
            to: 0
            stepSize: 1
            focusPolicy: Qt.TabFocus
            value: rows.ed.toolbar.monitorVolume
            onMoved: {
                rows.ed.toolbar.monitorVolume = volumeSlider.value;
                rows.ed.toolbar.monitorVolumeMoved(volumeSlider.value);
            }
            onPressedChanged: {
                if (!volumeSlider.pressed)
                    rows.ed.toolbar.monitorVolumeCommitted(volumeSlider.value);
            }
        }
        VolumeText {
            objectName: "volume_text"
            db: volumeSlider.value
        }
        ChoiceBox {
            objectName: "output_device"
            model: rows.ed.toolbar.outputDeviceOptions
            shownText: rows.ed.toolbar.outputDeviceText
            onChosen: text => {
                rows.ed.toolbar.outputDeviceText = text;
                rows.ed.toolbar.outputDeviceSelected(text);
            }
        }
        OptionBox {
            objectName: "follow_cursor"
            text: "Ansicht folgt Cursor"
            checked: rows.ed.toolbar.viewFollowsCursor
            onToggled: rows.ed.toolbar.followCursorToggled(checked)
        }
        Unit { name: "editor_settings" }
    }

    ToolbarRow {
        objectName: "ToolbarRow2"
        width: rows.width

        Unit { name: "cut" }
        Unit { name: "copy" }
        Unit { name: "paste" }
        Unit { name: "delete" }
        Unit { name: "zero_selection" }
        Unit { name: "trim_to_selection" }
        Unit { name: "insert_silence" }
        Gap {}
        Unit { name: "cursor_to_start" }
        Unit { name: "cursor_to_first_signal" }
        Unit { name: "cursor_to_last_signal" }
        Unit { name: "cursor_to_end" }
        Unit { name: "fit_start_to_target" }
        Unit { name: "fit_end_to_target" }
        Gap {}
        Unit { name: "toggle_marker" }
        Unit { name: "detect_silence" }
        Unit { name: "detect_blocks" }
        Unit { name: "previous_marker" }
        Unit { name: "next_marker" }
        Unit { name: "delete_all_markers" }
        Gap { size: -1 }
        ChoiceBox {
            objectName: "save_format"
            model: rows.ed.toolbar.saveFormatOptions
            shownText: rows.ed.toolbar.saveFormatText
            onChosen: text => {
                rows.ed.toolbar.saveFormatText = text;
                rows.ed.toolbar.saveFormatSelected(text);
            }
        }
        ChoiceBox {
            objectName: "save_rate"
            model: rows.ed.toolbar.saveRateOptions
            shownText: rows.ed.toolbar.saveRateText
            onChosen: text => {
                rows.ed.toolbar.saveRateText = text;
                rows.ed.toolbar.saveRateSelected(text);
            }
        }
        OptionBox {
            objectName: "dither"
            text: "Dither"
            checked: rows.ed.toolbar.ditherEnabled
            onToggled: {
                rows.ed.toolbar.ditherEnabled = checked;
                rows.ed.toolbar.ditherToggled(checked);
            }
        }
    }

    ToolbarRow {
        objectName: "ToolbarRow3"
        width: rows.width

        Unit { name: "fade_in_linear" }
        Unit { name: "fade_in_log" }
        Unit { name: "fade_in_exp" }
        Unit { name: "fade_in_scurve" }
        Unit { name: "fade_in_equalpower" }
        Gap { size: 6 }
        Unit { name: "fade_out_linear" }
        Unit { name: "fade_out_log" }
        Unit { name: "fade_out_exp" }
        Unit { name: "fade_out_scurve" }
        Unit { name: "fade_out_equalpower" }
        OptionBox {
            objectName: "fade_preview"
            text: "Vorschau"
            checked: rows.ed.toolbar.fadePreviewEnabled
            onToggled: rows.ed.toolbar.fadePreviewEnabled = checked
        }
        Gap {}
        ToolbarNumber {
            objectName: "gain_field"
            ed: rows.ed
            propertyName: "gainDb"
            minimum: -60
            maximum: 24
            inputWidth: 44
            tooltip: "Gain (dB) – tippen; Pfeiltasten = ±0,1, PageUp/PageDown & Mausrad = ±1"
        }
        Unit { name: "gain" }
        Unit { name: "dc_offset" }
        Gap {}
        Unit { name: "swap_channels" }
        Unit { name: "mix_to_mono" }
        ChoiceBox {
            objectName: "channel_target"
            enabled: rows.ed.document.channelCount >= 2
            model: rows.ed.toolbar.channelTargetOptions
            shownText: rows.ed.toolbar.channelTargetText
            onChosen: text => {
                rows.ed.toolbar.channelTargetText = text;
                rows.ed.toolbar.channelTargetSelected(text);
            }
        }
        Gap {}
        ToolbarNumber {
            objectName: "peak_target_field"
            ed: rows.ed
            propertyName: "peakTargetDb"
            minimum: -40
            maximum: 0
            tooltip: "Ziel-Pegel Peak-Normalisierung (dBFS) – tippen; Pfeiltasten = ±0,1, PageUp/PageDown & Mausrad = ±1"
        }
        Unit { name: "normalize_peak" }
        ToolbarNumber {
            objectName: "true_peak_target_field"
            ed: rows.ed
            propertyName: "truePeakTargetDb"
            minimum: -40
            maximum: 0
            tooltip: "Ziel-Pegel True-Peak-Normalisierung (dBTP) – tippen; Pfeiltasten = ±0,1, PageUp/PageDown & Mausrad = ±1"
        }
        Unit { name: "normalize_true_peak" }
        Repeater {
            model: rows.ed.loudnessDialog.presetNames
            delegate: Unit {
                required property int index
                required property string modelData
                name: "lufs_normalize"
                preset: index
                text: modelData
                tooltip: "LUFS-Normalisierung: " + modelData
            }
        }
        Unit { name: "loudness_settings" }
        Unit { name: "statistics" }
        Unit { name: "spectrum" }
        Gap { size: -1 }
    }
}
