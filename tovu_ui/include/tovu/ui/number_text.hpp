// Number text of the window's numeric fields: printing a number, reading typed
// text back, and the rounding and clamping every stored value goes through.
//
// Printing: the shortest decimal text that reads back as the same 32-bit float
// (as the same double from 2^24 on), never with an exponent, no trailing zeros,
// whole numbers without a fraction; the first point is replaced by the locale's
// decimal separator when that is not the point.
//
// Reading: with a point separator, standard decimal syntax (optional sign,
// digits with at most one point, optional exponent, "inf"/"infinity" in any
// case); no blanks, an empty text or a lone point fail. With another separator
// a text holding a point is no number; every separator is read as the point.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QChar>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace tovu::ui {

// The decimal separator of the default locale (QLocale()).
QChar locale_decimal_separator();

QString format_number(float value, QChar separator);
std::optional<float> parse_number(QStringView text, QChar separator);

// Rounds x to `decimals` places (halves away from zero, in double precision),
// narrows to float, then clamps: at most `maximum`, then at least `minimum`
// (so `minimum` wins when the bounds cross).
float normalise_number(float x, int decimals, float minimum, float maximum);

// value + delta (added as floats), normalised.
float step_number(float value, float delta, int decimals, float minimum, float maximum);

// The same rules for QML, using the default locale's separator.
class NumberText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString format(double value) const;
    // The number read from `text`, or undefined when it is no number.
    Q_INVOKABLE QVariant parse(const QString& text) const;
    Q_INVOKABLE double normalise(double x, int decimals, double minimum, double maximum) const;
    Q_INVOKABLE double stepped(double value, double delta, int decimals, double minimum, double maximum) const;
    // Compares as 32-bit floats; two NaNs count as the same value.
    Q_INVOKABLE bool same_value(double a, double b) const;
};

}  // namespace tovu::ui
