pragma ComponentBehavior: Bound
// The editor's three toolbar rows: file, history, transport and view with
// the monitor and output controls (row 1); edit, cursor and marker groups
// with the output format (row 2); fades, processing and loudness (row 3).
// Buttons take their content from the unit table; controls show the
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

        Unit { unit: 0 }
        Unit { unit: 1 }
        Unit { unit: 2 }
        Unit { unit: 3 }
        Gap {}
        Unit { unit: 4 }
        Unit { unit: 5 }
        Gap {}
        Unit { unit: 6 }
        Unit { unit: 7 }
        Gap {}
        Unit { unit: 8 }
        Unit { unit: 9 }
        Unit { unit: 10 }
        Unit { unit: 11 }
        Text {
            id: zoom_label
            objectName: "zoom_text"
            readonly property var cell: ({ minimum: zoom_label.implicitWidth, maximum: zoom_label.implicitWidth,
                                           preferred: zoom_label.implicitWidth, stretch: 0 })
            height: 30
            text: rows.ed.toolbar.zoom_text
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: "#888888"
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Gap {}
        Unit { unit: 12 }
        Unit { unit: 13 }
        Gap {}
        Unit { unit: 14 }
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
            id: volume_slider
            objectName: "monitor_volume"
            readonly property var cell: ({ minimum: 110, maximum: 110, preferred: 110, stretch: 0 })
            width: 110
            height: 30
            from: -40
            to: 0
            stepSize: 1
            focusPolicy: Qt.NoFocus
            value: rows.ed.toolbar.monitor_volume
            onMoved: {
                rows.ed.toolbar.monitor_volume = volume_slider.value;
                rows.ed.toolbar.monitor_volume_moved(volume_slider.value);
            }
            onPressedChanged: {
                if (!volume_slider.pressed)
                    rows.ed.toolbar.monitor_volume_changed(volume_slider.value);
            }
        }
        VolumeText {
            objectName: "volume_text"
            db: volume_slider.value
        }
        ChoiceBox {
            objectName: "output_device"
            model: rows.ed.toolbar.output_device_options
            current_text: rows.ed.toolbar.output_device_text
            onChosen: text => {
                rows.ed.toolbar.output_device_text = text;
                rows.ed.toolbar.output_device_selected(text);
            }
        }
        OptionBox {
            objectName: "follow_cursor"
            text: "Ansicht folgt Cursor"
            checked: rows.ed.toolbar.view_follows_cursor
            onToggled: rows.ed.toolbar.follow_cursor_toggled(checked)
        }
        Unit { unit: 15 }
    }

    ToolbarRow {
        objectName: "ToolbarRow2"
        width: rows.width

        Unit { unit: 16 }
        Unit { unit: 17 }
        Unit { unit: 18 }
        Unit { unit: 19 }
        Unit { unit: 20 }
        Unit { unit: 21 }
        Unit { unit: 22 }
        Gap {}
        Unit { unit: 23 }
        Unit { unit: 24 }
        Unit { unit: 25 }
        Unit { unit: 26 }
        Unit { unit: 27 }
        Unit { unit: 28 }
        Gap {}
        Unit { unit: 29 }
        Unit { unit: 30 }
        Unit { unit: 31 }
        Unit { unit: 32 }
        Unit { unit: 33 }
        Unit { unit: 34 }
        Gap { size: -1 }
        ChoiceBox {
            objectName: "save_format"
            model: rows.ed.toolbar.save_format_options
            current_text: rows.ed.toolbar.save_format_text
            onChosen: text => {
                rows.ed.toolbar.save_format_text = text;
                rows.ed.toolbar.save_format_selected(text);
            }
        }
        ChoiceBox {
            objectName: "save_rate"
            model: rows.ed.toolbar.save_rate_options
            current_text: rows.ed.toolbar.save_rate_text
            onChosen: text => {
                rows.ed.toolbar.save_rate_text = text;
                rows.ed.toolbar.save_rate_selected(text);
            }
        }
        OptionBox {
            objectName: "dither"
            text: "Dither"
            checked: rows.ed.toolbar.dither_enabled
            onToggled: {
                rows.ed.toolbar.dither_enabled = checked;
                rows.ed.toolbar.dither_toggled(checked);
            }
        }
    }

    ToolbarRow {
        objectName: "ToolbarRow3"
        width: rows.width

        Unit { unit: 35 }
        Unit { unit: 36 }
        Unit { unit: 37 }
        Unit { unit: 38 }
        Unit { unit: 39 }
        Gap { size: 6 }
        Unit { unit: 40 }
        Unit { unit: 41 }
        Unit { unit: 42 }
        Unit { unit: 43 }
        Unit { unit: 44 }
        OptionBox {
            objectName: "fade_preview"
            text: "Vorschau"
            checked: rows.ed.toolbar.fade_preview_enabled
            onToggled: rows.ed.toolbar.fade_preview_enabled = checked
        }
        Gap {}
        ToolbarNumber {
            objectName: "gain_field"
            ed: rows.ed
            property_name: "gain_db"
            minimum: -60
            maximum: 24
            input_width: 44
            tooltip: "Gain (dB) – tippen; Pfeiltasten = ±0,1, PageUp/PageDown & Mausrad = ±1"
        }
        Unit { unit: 45 }
        Unit { unit: 46 }
        Gap {}
        Unit { unit: 47 }
        Unit { unit: 48 }
        ChoiceBox {
            objectName: "channel_target"
            enabled: rows.ed.document.channel_count >= 2
            model: rows.ed.toolbar.channel_target_options
            current_text: rows.ed.toolbar.channel_target_text
            onChosen: text => {
                rows.ed.toolbar.channel_target_text = text;
                rows.ed.toolbar.channel_target_selected(text);
            }
        }
        Gap {}
        ToolbarNumber {
            objectName: "peak_target_field"
            ed: rows.ed
            property_name: "peak_target_db"
            minimum: -40
            maximum: 0
            tooltip: "Ziel-Pegel Peak-Normalisierung (dBFS) – tippen; Pfeiltasten = ±0,1, PageUp/PageDown & Mausrad = ±1"
        }
        Unit { unit: 49 }
        ToolbarNumber {
            objectName: "true_peak_target_field"
            ed: rows.ed
            property_name: "true_peak_target_db"
            minimum: -40
            maximum: 0
            tooltip: "Ziel-Pegel True-Peak-Normalisierung (dBTP) – tippen; Pfeiltasten = ±0,1, PageUp/PageDown & Mausrad = ±1"
        }
        Unit { unit: 50 }
        Repeater {
            model: rows.ed.loudnessDialog.preset_names
            delegate: Unit {
                required property int index
                required property string modelData
                unit: 51
                preset: index
                text: modelData
                tooltip: "LUFS-Normalisierung: " + modelData
            }
        }
        Unit { unit: 52 }
        Unit { unit: 53 }
        Unit { unit: 54 }
        Gap { size: -1 }
    }
}
