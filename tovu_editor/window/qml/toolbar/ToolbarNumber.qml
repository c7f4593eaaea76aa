// A number field of the toolbar bound two-way to one window property:
// a Tab stop, enabled while a document is open, step 1, fine step 0.1, one decimal. Its
// tooltip shows once the pointer has rested on the field for `tooltipDelay`
// ms, also while the field is disabled.
import QtQuick
import Tovu.Editor
import Tovu.Ui as Kit

Kit.NumberField {
    id: field

    required property EditorWindowObject ed
    property string propertyName
    property string tooltip
    property int tooltipDelay: 500

    readonly property var cell: ({ minimum: field.width, maximum: field.width, preferred: field.width, stretch: 0 })

    tabStop: true
    step: 1
    fineStep: 0.1
    decimals: 1
    enabled: field.ed.document.hasDocument
    value: field.ed.toolbar[field.propertyName]
    onChanged: {
        if (!field.rules.same(field.ed.toolbar[field.propertyName], field.value))
            field.ed.toolbar[field.propertyName] = field.value;
    }

    Connections {
        target: field.ed.toolbar
        function onGainDbChanged() { field.take("gainDb"); }
        function onPeakTargetDbChanged() { field.take("peakTargetDb"); }
        function onTruePeakTargetDbChanged() { field.take("truePeakTargetDb"); }
    }

    function take(name: string) {
        if (name === field.propertyName && !field.rules.same(field.ed.toolbar[name], field.value))
            field.value = field.ed.toolbar[name];
    }

    HoverHandler {
        id: hover
    }

    TooltipArea {
        objectName: "tooltip_area"
        anchors.fill: parent
        text: field.tooltip
        delay: field.tooltipDelay
        hovered: hover.hovered && field.tooltip !== ""
        pointer: hover.point.position
    }
}
