// Number text of the windows' numeric fields: printing a number, reading typed
// text back, checking an entry's text while it is typed, and the rounding and
// clamping every stored value goes through. Where the programs' fields differ,
// NumberRules says which way a field goes.
//
// Printing: the shortest decimal text that reads back as the same 32-bit float
// (as the same double from 2^24 on), never with an exponent, no trailing zeros,
// whole numbers without a fraction; the first point is replaced by the rules'
// separator when that is not the point. Negative zero is "0" unless the rules
// show it as "-0"; NaN is "nan" where NaN is a number, else "NaN".
//
// Reading: with a point separator, standard decimal syntax (optional sign,
// digits with at most one point, optional exponent, "inf"/"infinity" in any
// case, "nan" in any case where NaN is a number); no blanks, an empty text or a
// lone point fail. With another separator a text holding a point is no
// number; every separator is read as the point. Where the rules read either
// point, "." and "," both read as the decimal point, whatever the separator.
//
// Everything here runs on the UI thread.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QChar>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QValidator>
#include <QVariant>

#include <optional>

namespace tovu::ui {

struct NumberRules {
    // The separator numbers are shown with (and read with, unless
    // `either_point`).
    QChar separator = QLatin1Char('.');
    // "." and "," both read as the decimal point.
    bool either_point = false;
    // NaN is a number: "nan" reads as one, a NaN to be stored becomes the
    // maximum, and a NaN never equals a value last seen (so every NaN written
    // counts as a change).
    bool nan_is_number = false;
    // Negative zero is shown as "-0" (otherwise as "0").
    bool negative_zero = false;
};

// The decimal separator of the default locale (QLocale()).
QChar locale_decimal_separator();

QString format_number(float value, const NumberRules& rules);
std::optional<float> parse_number(QStringView text, const NumberRules& rules);

// Whether an entry may hold `text` after an insertion: a number, or a start of
// one (a lone sign, a lone separator, a sign and a separator).
bool number_text_start(QStringView text, const NumberRules& rules);

// Rounds x to `decimals` places (halves away from zero, in double precision),
// narrows to float, then clamps: at most `maximum`, then at least `minimum`
// (so `minimum` wins when the bounds cross). A NaN stays NaN unless NaN is a
// number, then it becomes `maximum` (and then at least `minimum`).
float normalise_number(float x, int decimals, float minimum, float maximum, const NumberRules& rules = {});

// value + delta (added as floats), normalised.
float step_number(float value, float delta, int decimals, float minimum, float maximum, const NumberRules& rules = {});

// Compares as 32-bit floats. Two NaNs count as the same value unless NaN is a
// number; then a NaN on either side is a difference.
bool same_number(float a, float b, const NumberRules& rules = {});

// The same rules for one field's entry in QML, and its check while typing:
// an insertion is taken only when the whole text is a number or a start of
// one; a deletion (the old text with one stretch taken out) always.
class NumberEntryRules : public QValidator {
    Q_OBJECT
    QML_ELEMENT
    // Shown and read with the default locale's separator; a point under
    // another separator is then no number. Otherwise shown with "." and
    // read with "." or ",".
    Q_PROPERTY(bool localeSeparator READ locale_separator WRITE set_locale_separator NOTIFY rulesChanged)
    Q_PROPERTY(bool nanIsNumber READ nan_is_number WRITE set_nan_is_number NOTIFY rulesChanged)
    Q_PROPERTY(bool negativeZero READ negative_zero WRITE set_negative_zero NOTIFY rulesChanged)
    // The entry's text before the edit; the field keeps it up to date.
    Q_PROPERTY(QString previous MEMBER previous_)

public:
    using QValidator::QValidator;

    bool locale_separator() const { return locale_separator_; }
    bool nan_is_number() const { return nan_is_number_; }
    bool negative_zero() const { return negative_zero_; }
    void set_locale_separator(bool on);
    void set_nan_is_number(bool on);
    void set_negative_zero(bool on);
    // The rules as they stand now (the locale's separator read at the call).
    NumberRules rules() const;

    Q_INVOKABLE QString format(double value) const;
    // The number read from `text`, or undefined when it is no number.
    Q_INVOKABLE QVariant parse(const QString& text) const;
    Q_INVOKABLE double normalise(double x, int decimals, double minimum, double maximum) const;
    Q_INVOKABLE double stepped(double value, double delta, int decimals, double minimum, double maximum) const;
    Q_INVOKABLE bool same(double a, double b) const;

    State validate(QString& input, int& pos) const override;

signals:
    void rulesChanged();

private:
    bool locale_separator_ = false;
    bool nan_is_number_ = false;
    bool negative_zero_ = false;
    QString previous_;
};

}  // namespace tovu::ui
