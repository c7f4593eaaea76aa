// A number field of the toolbar bound two-way to one window property:
// enabled while a document is open, step 1, fine step 0.1, one decimal. Its
// tooltip shows once the pointer has rested on the field for `tooltip_delay`
// ms, also while the field is disabled.
import QtQuick
import Tovu.Editor
import Tovu.Ui as Kit

Kit.NumberField {
    id: field

    required property EditorWindowObject ed
    property string property_name
    property string tooltip
    property int tooltip_delay: 500

    readonly property var cell: ({ minimum: field.width, maximum: field.width, preferred: field.width, stretch: 0 })

    step: 1
    fine_step: 0.1
    decimals: 1
    enabled: field.ed.document.has_document
    value: field.ed.toolbar[field.property_name]
    onChanged: {
        if (!field.rules.same(field.ed.toolbar[field.property_name], field.value))
            field.ed.toolbar[field.property_name] = field.value;
    }

    Connections {
        target: field.ed.toolbar
        function onGain_dbChanged() { field.take("gain_db"); }
        function onPeak_target_dbChanged() { field.take("peak_target_db"); }
        function onTrue_peak_target_dbChanged() { field.take("true_peak_target_db"); }
    }

    function take(name: string) {
        if (name === field.property_name && !field.rules.same(field.ed.toolbar[name], field.value))
            field.value = field.ed.toolbar[name];
    }

    HoverHandler {
        id: hover
    }

    TooltipArea {
        objectName: "tooltip_area"
        anchors.fill: parent
        text: field.tooltip
        delay: field.tooltip_delay
        hovered: hover.hovered && field.tooltip !== ""
        pointer: hover.point.position
    }
}
