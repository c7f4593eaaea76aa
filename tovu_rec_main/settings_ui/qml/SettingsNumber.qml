import QtQuick
import Tovu.Ui

// A number field of the settings pages tied to one value of the settings
// form: it starts from the value and writes every change back. Numbers are
// shown and read with the locale's separator; NaN is no number, "-0" shows
// as "0", and the entry keeps whatever is typed until it loses focus. One
// pair of buttons steps by the step; Up/Down step by the fine step.
NumberField {
    id: field
    required property real formValue
    signal edited(real value)

    inputWidth: 50
    localeSeparator: true
    nanIsNumber: false
    negativeZero: false
    checksTyping: false
    fineButtons: false
    // The settings pages follow the scheme.
    light: !Theme.dark
    value: formValue
    onChanged: if (field.value !== field.formValue) field.edited(field.value)
}
