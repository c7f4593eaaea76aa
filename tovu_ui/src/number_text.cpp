#include "tovu/ui/number_text.hpp"

#include <QLocale>

#include <cmath>
#include <string>

#include "tovu/core/text.hpp"

namespace tovu::ui {

QChar locale_decimal_separator() {
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 ? point.front() : QLatin1Char('.');
}

QString format_number(float value, QChar separator) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (value == 0.0f) value = 0.0f;  // no "-0"
    const std::string text = float_text(value);
    QString out = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    if (separator != QLatin1Char('.')) {
        const qsizetype point = out.indexOf(QLatin1Char('.'));
        if (point >= 0) out[point] = separator;
    }
    return out;
}

std::optional<float> parse_number(QStringView text, QChar separator) {
    QString work = text.toString();
    if (separator != QLatin1Char('.')) {
        if (work.contains(QLatin1Char('.'))) return std::nullopt;
        work.replace(separator, QLatin1Char('.'));
    }
    // Only ASCII can be a number.
    for (QChar c : work) {
        if (c.unicode() > 0x7f) return std::nullopt;
    }
    return read_float_text(work.toStdString(), false);
}

float normalise_number(float x, int decimals, float minimum, float maximum) {
    return clamp_float(round_float_places(x, decimals), minimum, maximum);
}

float step_number(float value, float delta, int decimals, float minimum, float maximum) {
    const float candidate = value + delta;
    return normalise_number(candidate, decimals, minimum, maximum);
}

QString NumberText::format(double value) const {
    return format_number(static_cast<float>(value), locale_decimal_separator());
}

QVariant NumberText::parse(const QString& text) const {
    const auto value = parse_number(text, locale_decimal_separator());
    if (!value) return {};
    return QVariant(static_cast<double>(*value));
}

double NumberText::normalise(double x, int decimals, double minimum, double maximum) const {
    return normalise_number(static_cast<float>(x), decimals, static_cast<float>(minimum), static_cast<float>(maximum));
}

double NumberText::stepped(double value, double delta, int decimals, double minimum, double maximum) const {
    return step_number(static_cast<float>(value), static_cast<float>(delta), decimals, static_cast<float>(minimum),
                       static_cast<float>(maximum));
}

bool NumberText::same_value(double a, double b) const {
    const float fa = static_cast<float>(a);
    const float fb = static_cast<float>(b);
    if (std::isnan(fa) || std::isnan(fb)) return std::isnan(fa) && std::isnan(fb);
    return fa == fb;
}

}  // namespace tovu::ui
