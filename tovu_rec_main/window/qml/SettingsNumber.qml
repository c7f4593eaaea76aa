import QtQuick
import Tovu.Ui

// A number field of the settings pages tied to one value of the settings
// form: it starts from the value and writes every change back.
NumberField {
    id: field
    required property real formValue
    signal edited(real value)

    field_width: 50
    value: formValue
    onValue_changed: if (field.value !== field.formValue) field.edited(field.value)
}
