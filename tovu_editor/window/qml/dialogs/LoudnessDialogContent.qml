pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovu.Editor
import Tovu.Ui as Kit

// The loudness presets: the list of presets with "Neu" and "Löschen" on the
// left, the shown preset's fields and the compressor graph on the right,
// "Übernehmen" and "Schließen" below. The program fills every field and
// highlights the shown row; the fields write back only what the operator
// changed. Threshold, knee and each ratio keystroke redraw the graph.
// On a narrow card the preset column moves above the fields, and on a still
// narrower one the lower fields stand one pair to a row, so nothing runs past
// the card or has its caption cut.
ColumnLayout {
    id: root

    required property EditorWindowObject ed
    readonly property bool shown: root.ed.loudnessDialog.selected_preset >= 0
    readonly property bool compressing: shown && root.ed.loudnessDialog.preset_compressor_enabled
    readonly property real label_width: Math.max(label_0.implicitWidth, label_1.implicitWidth, label_2.implicitWidth, label_3.implicitWidth, label_4.implicitWidth, label_5.implicitWidth, label_6.implicitWidth)

    // The width the card gives its rows (set by the card, never by this content).
    readonly property real available_width: root.parent ? root.parent.width : 0
    // The lower fields as two label-field pairs per row.
    readonly property real paired_width: root.label_width + Math.max(ratio_label.implicitWidth, release_label.implicitWidth) + threshold.implicitWidth + release.implicitWidth + 3 * fields.columnSpacing
    // Everything the fields ask for without cutting a caption.
    readonly property real fields_width: Math.max(graph.implicitWidth, root.label_width + name_grid.columnSpacing + Math.max(name.Layout.minimumWidth, compressor.implicitWidth), root.paired_width)
    readonly property bool side_by_side: root.available_width - 166 >= root.fields_width
    readonly property real fields_available: root.side_by_side ? root.available_width - 166 : root.available_width

    // One line; a label wider than its column is cut short, never wrapped.
    component FieldLabel: Text {
        id: label
        // The first columns of both grids are as wide as their widest label.
        property bool first_column: false
        Layout.fillHeight: true
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Layout.maximumWidth: label.first_column ? root.label_width : implicitWidth
        Layout.preferredWidth: label.first_column ? root.label_width : implicitWidth
        elide: Text.ElideRight
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font.pixelSize: 12
        color: "#bbbbbb"
        verticalAlignment: Text.AlignVCenter
    }

    // A number field over one float property of the dialog.
    // A text field drawn as the number fields beside it: dark box, light text.
    component DarkTextField: TextField {
        id: dark_field
        color: "#dddddd"
        placeholderTextColor: "#9a9a9a"
        selectionColor: "#2d5a8a"
        selectedTextColor: "#ffffff"
        background: Rectangle {
            implicitHeight: 30
            color: "#2b2b2b"
            radius: 4
            border.width: 1
            border.color: dark_field.activeFocus ? "#2d5a8a" : "#444444"
            opacity: dark_field.enabled ? 1.0 : 0.4
        }
    }

    component PresetField: Kit.NumberField {
        id: field
        required property EditorWindowObject ed
        required property string key
        property bool redraws: false
        Layout.alignment: Qt.AlignLeft | Qt.AlignTop
        input_width: 60
        decimals: 1
        step: 1
        fine_step: 0.1
        Binding on value {
            value: field.ed.loudnessDialog[field.key]
        }
        onChanged: {
            if (Math.fround(field.value) === Math.fround(field.ed.loudnessDialog[field.key]))
                return;
            field.ed.loudnessDialog[field.key] = field.value;
            if (field.redraws)
                field.ed.loudnessDialog.compressor_field_edited();
        }
    }

    component PresetRow: Rectangle {
        id: row
        objectName: "PresetRow" + row.index
        required property EditorWindowObject ed
        required property int index
        required property string modelData
        width: 150
        height: 26
        radius: 4
        color: row.index === row.ed.loudnessDialog.selected_preset ? "#2d5a8a" : touch.containsMouse ? "#3a3a3a" : "transparent"
        // A long name is cut short inside its row (whole in the name field).
        Text {
            objectName: "PresetRowName" + row.index
            x: 8
            width: row.width - 16
            height: 26
            elide: Text.ElideRight
            text: row.modelData
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.pixelSize: 12
            color: "#dddddd"
            verticalAlignment: Text.AlignVCenter
        }
        MouseArea {
            id: touch
            anchors.fill: parent
            hoverEnabled: true
            onClicked: row.ed.loudnessDialog.preset_selected(row.index)
        }
    }

    Layout.fillWidth: true
    Layout.fillHeight: true
    spacing: 8

    Text {
        Layout.fillWidth: true
        text: "Lautheits-Einstellungen"
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font.pixelSize: 14
        color: "#eeeeee"
    }

    // Takes the card's surplus below the fields, above the buttons.
    GridLayout {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.maximumHeight: Infinity
        columns: root.side_by_side ? 2 : 1
        columnSpacing: 16
        rowSpacing: 8

        ColumnLayout {
            objectName: "PresetColumn"
            Layout.fillHeight: false
            Layout.preferredWidth: 150
            Layout.maximumWidth: 150
            Layout.alignment: Qt.AlignTop
            spacing: 2

            Repeater {
                model: root.ed.loudnessDialog.preset_names
                delegate: PresetRow {
                    ed: root.ed
                    Layout.preferredWidth: 150
                    Layout.preferredHeight: 26
                }
            }
            Item {
                Layout.preferredWidth: 150
                Layout.preferredHeight: 6
            }
            RowLayout {
                spacing: 4
                ToolButton {
                    objectName: "PresetNew"
                    focusable: true
                    text: "Neu"
                    onClicked: root.ed.loudnessDialog.preset_new_clicked()
                }
                ToolButton {
                    objectName: "PresetDelete"
                    focusable: true
                    text: "Löschen"
                    enabled: root.shown
                    onClicked: root.ed.loudnessDialog.preset_delete_clicked()
                }
            }
        }

        // The fields: two grids whose first columns are equally wide, and
        // the wrapped help text between them.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.alignment: Qt.AlignTop
            spacing: 6

            GridLayout {
                id: name_grid
                Layout.fillWidth: true
                columns: 4
                columnSpacing: 6
                rowSpacing: 6

                FieldLabel { id: label_0; text: "Name"; first_column: true }
                DarkTextField {
                    id: name
                    objectName: "PresetName"
                    Layout.columnSpan: 3
                    Layout.fillWidth: true
                    Layout.minimumWidth: 160
                    enabled: root.shown
                    Binding on text {
                        value: root.ed.loudnessDialog.preset_name
                    }
                    onTextEdited: root.ed.loudnessDialog.preset_name = name.text
                }

                FieldLabel { id: label_1; first_column: true; text: "Ziel (LUFS)" }
                PresetField { ed: root.ed; key: "preset_target_lufs"; minimum: -40; maximum: 0; enabled: root.shown }
                Item { Layout.columnSpan: 2; Layout.fillWidth: true }

                FieldLabel { id: label_2; first_column: true; text: "True Peak (dBTP)" }
                PresetField { ed: root.ed; key: "preset_true_peak_db"; minimum: -40; maximum: 0; enabled: root.shown }
                Item { Layout.columnSpan: 2; Layout.fillWidth: true }

                FieldLabel { id: label_3; first_column: true; text: "Kompressor" }
                CheckBox {
                    id: compressor
                    objectName: "PresetCompressor"
                    // Below its caption when the row is too narrow for both.
                    Layout.columnSpan: root.fields_available >= root.label_width + name_grid.columnSpacing + compressor.implicitWidth ? 3 : 4
                    Layout.fillWidth: true
                    Layout.minimumHeight: 18
                    Layout.minimumWidth: 0
                    palette.windowText: "#dddddd"
                    Accessible.name: text
                    text: "verwenden (sonst leiser)"
                    enabled: root.shown
                    Binding on checked {
                        value: root.ed.loudnessDialog.preset_compressor_enabled
                    }
                    Accessible.onToggleAction: {
                        compressor.toggle();
                        compressor.toggled();
                    }
                    onToggled: root.ed.loudnessDialog.preset_compressor_enabled = compressor.checked
                }

                CompressorGraph {
                    id: graph
                    objectName: "CompressorGraph"
                    Layout.columnSpan: 4
                    Layout.preferredWidth: 230
                    Layout.preferredHeight: 230
                    Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                    ed: root.ed
                }

            }

            Text {
                objectName: "PresetHelp"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: "Wirksamen Threshold ermittelt die Normalisierung aus der True-Peak-Messung; eingestellt wird die Untergrenze. Ratio „Limiter“ = ∞:1."
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font.pixelSize: 10
                // 5.4:1 on the dialog's ground.
                color: "#9a9a9a"
                wrapMode: Text.WordWrap
            }

            GridLayout {
                id: fields
                objectName: "PresetCompressorFields"
                Layout.fillWidth: true
                columns: root.fields_available >= root.paired_width ? 4 : 2
                columnSpacing: 6
                rowSpacing: 6

                FieldLabel { id: label_4; first_column: true; text: "Threshold min. (dBFS)"; color: "#64b5f6" }
                PresetField {
                    id: threshold
                    ed: root.ed
                    objectName: "PresetThreshold"
                    key: "preset_threshold_db"
                    minimum: -60
                    maximum: 0
                    redraws: true
                    enabled: root.compressing
                }
                FieldLabel { id: ratio_label; text: "Ratio (n:1)"; color: "#ffa726" }
                DarkTextField {
                    id: ratio
                    objectName: "PresetRatio"
                    Layout.preferredWidth: 99
                    Layout.minimumHeight: 32
                    horizontalAlignment: TextInput.AlignRight
                    enabled: root.compressing
                    Binding on text {
                        value: root.ed.loudnessDialog.preset_ratio_text
                    }
                    onTextEdited: {
                        root.ed.loudnessDialog.preset_ratio_text = ratio.text;
                        root.ed.loudnessDialog.compressor_field_edited();
                    }
                }

                FieldLabel { id: label_5; first_column: true; text: "Attack (ms)" }
                PresetField { ed: root.ed; key: "preset_attack_ms"; minimum: 0; maximum: 500; enabled: root.compressing }
                FieldLabel { id: release_label; text: "Release (ms)" }
                PresetField { id: release; ed: root.ed; key: "preset_release_ms"; minimum: 0; maximum: 2000; step: 10; fine_step: 1; enabled: root.compressing }

                FieldLabel { id: label_6; first_column: true; text: "Soft-Knee (dB)"; color: "#66bb6a" }
                PresetField {
                    ed: root.ed
                    objectName: "PresetKnee"
                    key: "preset_knee_db"
                    minimum: 0
                    maximum: 24
                    redraws: true
                    enabled: root.compressing
                }
                Item { Layout.columnSpan: 2; visible: fields.columns === 4 }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Text {
            objectName: "PresetMessage"
            Layout.fillWidth: true
            text: root.ed.loudnessDialog.preset_message_text
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.pixelSize: 12
            color: "#ff6666"
            wrapMode: Text.Wrap
            Layout.minimumWidth: 0
        }
        ToolButton {
            objectName: "PresetSave"
            focusable: true
            text: "Übernehmen"
            active: true
            enabled: root.shown
            onClicked: root.ed.loudnessDialog.preset_save_clicked()
        }
        ToolButton {
            objectName: "LoudnessClose"
            focusable: true
            text: "Schließen"
            onClicked: root.ed.loudnessDialog.loudness_dialog_closed()
        }
    }
}
