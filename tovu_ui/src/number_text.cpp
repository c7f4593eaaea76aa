#include "tovu/ui/number_text.hpp"

#include <QLocale>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tovu::ui {

namespace {

constexpr float two_pow_24 = 16777216.0f;

// Shortest fixed-notation text of v (C locale, no exponent).
template <typename T>
std::string shortest_fixed(T v) {
    std::array<char, 400> buf{};
    const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
    return std::string(buf.data(), result.ptr);
}

// True when text (ASCII, no sign) is digits with at most one point, at least
// one digit, and an optional exponent "e[sign]digits".
bool plain_decimal(std::string_view text) {
    std::size_t i = 0;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (i == text.size()) return true;
    if (text[i] != 'e' && text[i] != 'E') return false;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

// Reads an unsigned plain decimal as a float; values beyond the float range
// become infinity or zero, as a float parser rounds them.
float read_unsigned(std::string_view text) {
    float f = 0.0f;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), f, std::chars_format::general);
    if (r.ec == std::errc()) return f;
    double d = 0.0;
    const auto rd = std::from_chars(text.data(), text.data() + text.size(), d, std::chars_format::general);
    if (rd.ec == std::errc()) return std::abs(d) >= 1.0 ? std::numeric_limits<float>::infinity() : 0.0f;
    // Beyond even the double range: the size of the decimal exponent decides.
    long exponent = 0;
    const auto e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, e);
    if (e != std::string_view::npos) {
        std::string_view exp_text = text.substr(e + 1);
        bool negative = false;
        if (!exp_text.empty() && (exp_text.front() == '+' || exp_text.front() == '-')) {
            negative = exp_text.front() == '-';
            exp_text.remove_prefix(1);
        }
        long value = 0;
        for (char c : exp_text) value = std::min(value * 10 + (c - '0'), 100000L);
        exponent = negative ? -value : value;
    }
    long integer_digits = 0;
    bool leading = true;
    for (char c : mantissa) {
        if (c == '.') break;
        if (leading && c == '0') continue;
        leading = false;
        ++integer_digits;
    }
    return integer_digits + exponent > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
}

}  // namespace

QChar locale_decimal_separator() {
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 ? point.front() : QLatin1Char('.');
}

QString format_number(float value, QChar separator) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (value == 0.0f) value = 0.0f;  // no "-0"
    const std::string text =
        std::abs(value) < two_pow_24 ? shortest_fixed(value) : shortest_fixed(static_cast<double>(value));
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
    const std::string ascii = work.toStdString();
    std::string_view rest(ascii);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    float value = 0.0f;
    if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity")) {
        value = std::numeric_limits<float>::infinity();
    } else if (plain_decimal(rest)) {
        value = read_unsigned(rest);
    } else {
        return std::nullopt;
    }
    return negative ? -value : value;
}

float normalise_number(float x, int decimals, float minimum, float maximum) {
    const float factor = static_cast<float>(std::pow(10.0, static_cast<double>(decimals)));
    double r = static_cast<double>(x);
    if (std::isfinite(factor) && factor > 0.0f) {
        r = std::round(r * static_cast<double>(factor)) / static_cast<double>(factor);
    }
    float result = static_cast<float>(r);
    // NaN bounds (or a NaN value) never propagate through a comparison here.
    if (result > maximum) result = maximum;
    if (result < minimum) result = minimum;
    return result;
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
