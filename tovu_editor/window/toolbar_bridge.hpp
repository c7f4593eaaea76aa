// What the toolbar's markup asks of the program: the unit table, the row
// layout and the number text of the number fields, and the validator that
// lets a number field's entry take only starts of numbers.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QValidator>
#include <QVariant>
#include <QVariantList>

namespace tovu::editor {

class ToolbarUnits : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The number of the unit named `name` in the unit table; −1 for none.
    Q_INVOKABLE int unit_of(const QString& name) const;
    // `playing`: whether playback runs (the play unit then shows stop).
    Q_INVOKABLE QString icon(int unit, bool playing) const;
    Q_INVOKABLE QString tooltip(int unit, bool playing) const;
    // "always", "document", "selection", "paste", "can_save", "can_undo",
    // "can_redo", "stereo".
    Q_INVOKABLE QString condition(int unit) const;
    // Runs the unit's click on the window object when the unit is enabled
    // now; false when it was ignored.
    Q_INVOKABLE bool click(QObject* window, int unit, int preset = 0) const;
    // `cells` holds one object per cell with minimum, maximum (absent: no
    // maximum), preferred, stretch and gap (true for the gap between two
    // groups); the cells take as many lines of `line_height` px, `line_spacing`
    // apart, as they need. The result: three numbers per cell, x, y and
    // width, then the height of all lines.
    Q_INVOKABLE QList<double> layout(const QVariantList& cells, double row_width, double line_height,
                                     double line_spacing) const;
};

// Number text of the number fields: shown with ".", read with "." or ",".
class FieldNumbers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString format(double value) const;
    // The number, or undefined when the text is none.
    Q_INVOKABLE QVariant read(const QString& text) const;
    Q_INVOKABLE double bound(double value, int decimals, double minimum, double maximum) const;
    // value + delta as 32-bit floats, then bounded.
    Q_INVOKABLE double stepped(double value, double delta, int decimals, double minimum, double maximum) const;
    // As 32-bit floats; a NaN on either side counts as a difference.
    Q_INVOKABLE bool same(double a, double b) const;
};

// Takes an insertion only when the whole text is a number or a start of
// one; a deletion (the old text with one stretch taken out) always.
class FieldNumberValidator : public QValidator {
    Q_OBJECT
    QML_ELEMENT
    // The entry's text before the edit; the field keeps it up to date.
    Q_PROPERTY(QString previous MEMBER previous_)

public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;

private:
    QString previous_;
};

}  // namespace tovu::editor
