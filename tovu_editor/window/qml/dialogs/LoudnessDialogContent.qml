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
    readonly property bool shown: root.ed.loudnessDialog.selectedPreset >= 0
    readonly property bool compressing: shown && root.ed.loudnessDialog.presetCompressorEnabled
    readonly property real labelWidth: Math.max(label0.implicitWidth, label1.implicitWidth, label2.implicitWidth, label3.implicitWidth, label4.implicitWidth, label5.implicitWidth, label6.implicitWidth)

    // The width the card gives its rows (set by the card, never by this content).
    readonly property real availableWidth: root.parent ? root.parent.width : 0
    // The lower fields as two label-field pairs per row.
    readonly property real pairedWidth: root.labelWidth + Math.max(ratioLabel.implicitWidth, releaseLabel.implicitWidth) + threshold.implicitWidth + release.implicitWidth + 3 * fields.columnSpacing
    // Everything the fields ask for without cutting a caption.
    readonly property real fieldsWidth: Math.max(graph.implicitWidth, root.labelWidth + nameGrid.columnSpacing + Math.max(name.Layout.minimumWidth, compressor.implicitWidth), root.pairedWidth)
    readonly property bool sideBySide: root.availableWidth - 166 >= root.fieldsWidth
    readonly property real fieldsAvailable: root.sideBySide ? root.availableWidth - 166 : root.availableWidth

    // One line; a label wider than its column is cut short, never wrapped.
    component FieldLabel: Text {
        id: label
        // The first columns of both grids are as wide as their widest label.
        property bool firstColumn: false
        Layout.fillHeight: true
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Layout.maximumWidth: label.firstColumn ? root.labelWidth : implicitWidth
        Layout.preferredWidth: label.firstColumn ? root.labelWidth : implicitWidth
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
        id: darkField
        color: "#dddddd"
        placeholderTextColor: "#9a9a9a"
        selectionColor: "#2d5a8a"
        selectedTextColor: "#ffffff"
        background: Rectangle {
            implicitHeight: 30
            color: "#2b2b2b"
            radius: 4
            border.width: 1
            border.color: darkField.activeFocus ? "#2d5a8a" : "#444444"
            opacity: darkField.enabled ? 1.0 : 0.4
        }
    }

    component PresetField: Kit.NumberField {
        id: field
        required property EditorWindowObject ed
        required property string key
        property bool redraws: false
        Layout.alignment: Qt.AlignLeft | Qt.AlignTop
        inputWidth: 60
        decimals: 1
        step: 1
        fineStep: 0.1
        Binding on value {
            value: field.ed.loudnessDialog[field.key]
        }
        onChanged: {
            if (Math.fround(field.value) === Math.fround(field.ed.loudnessDialog[field.key]))
                return;
            field.ed.loudnessDialog[field.key] = field.value;
            if (field.redraws)
                field.ed.loudnessDialog.compressorFieldEdited();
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
        color: row.index === row.ed.loudnessDialog.selectedPreset ? "#2d5a8a" : touch.containsMouse ? "#3a3a3a" : "transparent"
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
            onClicked: row.ed.loudnessDialog.presetSelected(row.index)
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
        columns: root.sideBySide ? 2 : 1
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
                model: root.ed.loudnessDialog.presetNames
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
                    onClicked: root.ed.loudnessDialog.presetNewClicked()
                }
                ToolButton {
                    objectName: "PresetDelete"
                    focusable: true
                    text: "Löschen"
                    enabled: root.shown
                    onClicked: root.ed.loudnessDialog.presetDeleteClicked()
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
                id: nameGrid
                Layout.fillWidth: true
                columns: 4
                columnSpacing: 6
                rowSpacing: 6

                FieldLabel { id: label0; text: "Name"; firstColumn: true }
                DarkTextField {
                    id: name
                    objectName: "PresetName"
                    Layout.columnSpan: 3
                    Layout.fillWidth: true
                    Layout.minimumWidth: 160
                    enabled: root.shown
                    Binding on text {
                        value: root.ed.loudnessDialog.presetName
                    }
                    onTextEdited: root.ed.loudnessDialog.presetName = name.text
                }

                FieldLabel { id: label1; firstColumn: true; text: "Ziel (LUFS)" }
                PresetField { ed: root.ed; key: "presetTargetLufs"; minimum: -40; maximum: 0; enabled: root.shown }
                Item { Layout.columnSpan: 2; Layout.fillWidth: true }

                FieldLabel { id: label2; firstColumn: true; text: "True Peak (dBTP)" }
                PresetField { ed: root.ed; key: "presetTruePeakDb"; minimum: -40; maximum: 0; enabled: root.shown }
                Item { Layout.columnSpan: 2; Layout.fillWidth: true }

                FieldLabel { id: label3; firstColumn: true; text: "Kompressor" }
                CheckBox {
                    id: compressor
                    objectName: "PresetCompressor"
                    // Below its caption when the row is too narrow for both.
                    Layout.columnSpan: root.fieldsAvailable >= root.labelWidth + nameGrid.columnSpacing + compressor.implicitWidth ? 3 : 4
                    Layout.fillWidth: true
                    Layout.minimumHeight: 18
                    Layout.minimumWidth: 0
                    palette.windowText: "#dddddd"
                    Accessible.name: text
                    text: "verwenden (sonst leiser)"
                    enabled: root.shown
                    Binding on checked {
                        value: root.ed.loudnessDialog.presetCompressorEnabled
                    }
                    Accessible.onToggleAction: {
                        compressor.toggle();
                        compressor.toggled();
                    }
                    onToggled: root.ed.loudnessDialog.presetCompressorEnabled = compressor.checked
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
                columns: root.fieldsAvailable >= root.pairedWidth ? 4 : 2
                columnSpacing: 6
                rowSpacing: 6

                FieldLabel { id: label4; firstColumn: true; text: "Threshold min. (dBFS)"; color: "#64b5f6" }
                PresetField {
                    id: threshold
                    ed: root.ed
                    objectName: "PresetThreshold"
                    key: "presetThresholdDb"
                    minimum: -60
                    maximum: 0
                    redraws: true
                    enabled: root.compressing
                }
                FieldLabel { id: ratioLabel; text: "Ratio (n:1)"; color: "#ffa726" }
                DarkTextField {
                    id: ratio
                    objectName: "PresetRatio"
                    Layout.preferredWidth: 99
                    Layout.minimumHeight: 32
                    horizontalAlignment: TextInput.AlignRight
                    enabled: root.compressing
                    Binding on text {
                        value: root.ed.loudnessDialog.presetRatioText
                    }
                    onTextEdited: {
                        root.ed.loudnessDialog.presetRatioText = ratio.text;
                        root.ed.loudnessDialog.compressorFieldEdited();
                    }
                }

                FieldLabel { id: label5; firstColumn: true; text: "Attack (ms)" }
                PresetField { ed: root.ed; key: "presetAttackMs"; minimum: 0; maximum: 500; enabled: root.compressing }
                FieldLabel { id: releaseLabel; text: "Release (ms)" }
                PresetField { id: release; ed: root.ed; key: "presetReleaseMs"; minimum: 0; maximum: 2000; step: 10; fineStep: 1; enabled: root.compressing }

                FieldLabel { id: label6; firstColumn: true; text: "Soft-Knee (dB)"; color: "#66bb6a" }
                PresetField {
                    ed: root.ed
                    objectName: "PresetKnee"
                    key: "presetKneeDb"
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
            text: root.ed.loudnessDialog.presetMessageText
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
            onClicked: root.ed.loudnessDialog.presetSaveClicked()
        }
        ToolButton {
            objectName: "LoudnessClose"
            focusable: true
            text: "Schließen"
            onClicked: root.ed.loudnessDialog.loudnessDialogClosed()
        }
    }
}
