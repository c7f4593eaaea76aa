/*
 * Converts between floats and the text of a number field, under rules for the decimal separator,
 * NaN and negative zero. The free functions take those rules as an argument; NumberEntryRules
 * keeps the switches, builds a fresh NumberRules for each call and narrows its doubles to float.
 * Typed text passes through validate(), which accepts a complete number, tolerates a beginning of
 * one and lets deletions pass.
 */
#include "tovu/ui/number_text.hpp"

#include <QLocale>

#include <cmath>
#include <string>

#include "tovu/core/text.hpp"

namespace tovu::ui {

QChar locale_decimal_separator() {
    const QString point = QLocale().decimalPoint();
    // A separator of more than one character cannot fit the single QChar the rules carry, so the
    // point stands in.
    return point.size() == 1 ? point.front() : QLatin1Char('.');
}

QString format_number(float value, const NumberRules& rules) {
    if (std::isnan(value)) return rules.nan_is_number ? QStringLiteral("nan") : QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // -0.0f == 0.0f holds, so the assignment replaces a negative zero with a positive one.
    if (value == 0.0f && !rules.negative_zero) value = 0.0f;  // no "-0"
    const std::string text = float_text(value);
    QString out = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    if (rules.separator != QLatin1Char('.')) {
        const qsizetype point = out.indexOf(QLatin1Char('.'));
        if (point >= 0) out[point] = rules.separator;
    }
    return out;
}

std::optional<float> parse_number(QStringView text, const NumberRules& rules) {
    QString work = text.toString();
    // With either_point both "1,5" and "1.5" read as 1.5. With a comma as the only separator,
    // "1.5" is refused instead of being taken for the same number.
    if (rules.either_point) {
        work.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (rules.separator != QLatin1Char('.')) {
        if (work.contains(QLatin1Char('.'))) return std::nullopt;
        work.replace(rules.separator, QLatin1Char('.'));
    }
    // Only ASCII can be a number.
    for (QChar c : work) {
        if (c.unicode() > 0x7f) return std::nullopt;
    }
    return read_float_text(work.toStdString(), rules.nan_is_number);
}

bool number_text_start(QStringView text, const NumberRules& rules) {
    // The minus is set aside so that "-" and "-," count as beginnings just as "," does; empty text
    // does not.
    const QStringView rest = text.startsWith(QLatin1Char('-')) ? text.sliced(1) : text;
    if (rest.isEmpty()) return !text.isEmpty();  // a lone minus
    if (rest.size() == 1) {
        const QChar c = rest.front();
        if (c == rules.separator) return true;
        if (rules.either_point && (c == QLatin1Char('.') || c == QLatin1Char(','))) return true;
    }
    return parse_number(text, rules).has_value();
}

float normalise_number(float x, int decimals, float minimum, float maximum, const NumberRules& rules) {
    const float rounded = round_float_places(x, decimals);
    // Rounding comes before clamping, so the limits themselves are not rounded. Where NaN counts
    // as a number it turns into the maximum.
    return clamp_float(std::isnan(rounded) && rules.nan_is_number ? maximum : rounded, minimum, maximum);
}

float step_number(float value, float delta, int decimals, float minimum, float maximum, const NumberRules& rules) {
    const float candidate = value + delta;
    return normalise_number(candidate, decimals, minimum, maximum, rules);
}

bool same_number(float a, float b, const NumberRules& rules) {
    // Where NaN is no number, two NaNs are the same, although == would deny it; where it is one,
    // NaN equals nothing, itself included.
    if (std::isnan(a) || std::isnan(b)) return !rules.nan_is_number && std::isnan(a) && std::isnan(b);
    return a == b;
}

void NumberEntryRules::set_locale_separator(bool on) {
    // Only a real change emits rulesChanged(); setting the same value again is silent. The other
    // two setters do likewise.
    if (on == locale_separator_) return;
    locale_separator_ = on;
    emit rulesChanged();
}

void NumberEntryRules::set_nan_is_number(bool on) {
    if (on == nan_is_number_) return;
    nan_is_number_ = on;
    emit rulesChanged();
}

void NumberEntryRules::set_negative_zero(bool on) {
    if (on == negative_zero_) return;
    negative_zero_ = on;
    emit rulesChanged();
}

NumberRules NumberEntryRules::rules() const {
    // The locale is asked on every call, so a changed default locale takes effect at the next one.
    // Without the locale switch numbers are written with a point, and both point and comma are
    // read.
    return NumberRules{.separator = locale_separator_ ? locale_decimal_separator() : QLatin1Char('.'),
                       .either_point = !locale_separator_,
                       .nan_is_number = nan_is_number_,
                       .negative_zero = negative_zero_};
}

QString NumberEntryRules::format(double value) const {
    return format_number(static_cast<float>(value), rules());
}

QVariant NumberEntryRules::parse(const QString& text) const {
    const auto value = parse_number(text, rules());
    // An invalid QVariant marks text that is no number, which keeps it apart from a parsed 0.
    if (!value) return {};
    return QVariant(static_cast<double>(*value));
}

double NumberEntryRules::normalise(double x, int decimals, double minimum, double maximum) const {
    return normalise_number(static_cast<float>(x), decimals, static_cast<float>(minimum), static_cast<float>(maximum),
                            rules());
}

double NumberEntryRules::stepped(double value, double delta, int decimals, double minimum, double maximum) const {
    return step_number(static_cast<float>(value), static_cast<float>(delta), decimals, static_cast<float>(minimum),
                       static_cast<float>(maximum), rules());
}

bool NumberEntryRules::same(double a, double b) const {
    // Compared as floats, so 0.1 and the same value after a trip through float, about
    // 0.10000000149, are the same.
    return same_number(static_cast<float>(a), static_cast<float>(b), rules());
}

QValidator::State NumberEntryRules::validate(QString& input, int&) const {
    // A deletion: the old text with one stretch taken out.
    if (input.size() < previous_.size()) {
        // Counts the matching start, then the matching end; if together they cover the input, only
        // a removal happened. From "12.5" to "1.5" the head is 1 and the tail 2, which makes all 3
        // characters.
        qsizetype head = 0;
        while (head < input.size() && input[head] == previous_[head]) ++head;
        qsizetype tail = 0;
        // The bound stops the tail before the head, so no character counts twice: "111" to "11"
        // gives head 2 and tail 0.
        while (tail < input.size() - head && input[input.size() - 1 - tail] == previous_[previous_.size() - 1 - tail])
            ++tail;
        // Passes even when the rest is no number, so the user can delete through unfinished
        // states; shorter text that was typed over a selection goes on to the checks below.
        if (head + tail == input.size()) return Intermediate;
    }
    const NumberRules now = rules();
    if (parse_number(input, now)) return Acceptable;
    return number_text_start(input, now) ? Intermediate : Invalid;
}

}  // namespace tovu::ui
