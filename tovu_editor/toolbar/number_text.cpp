#include "toolbar/number_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace tovu::editor {

namespace {

template <typename T>
std::string shortest_fixed(T v) {
    std::array<char, 400> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
    return std::string(buf.data(), r.ptr);
}

bool same_word(std::string_view a, std::string_view word) {
    if (a.size() != word.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// Digits with at most one point (at least one digit), then an optional
// exponent with at least one digit.
bool plain_decimal(std::string_view t) {
    std::size_t i = 0;
    bool digits = false;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            digits = true;
        else if (t[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits) return false;
    if (i == t.size()) return true;
    if (t[i] != 'e' && t[i] != 'E') return false;
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

}  // namespace

std::string format_field_number(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (value == 0.0f) return std::signbit(value) ? "-0" : "0";
    return std::abs(value) < 16777216.0f ? shortest_fixed(value) : shortest_fixed(static_cast<double>(value));
}

std::optional<float> read_field_number(std::string_view text) {
    std::string t(text);
    for (char& c : t)
        if (c == ',') c = '.';
    std::string_view rest(t);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    float value = 0.0f;
    if (same_word(rest, "inf") || same_word(rest, "infinity")) {
        value = std::numeric_limits<float>::infinity();
    } else if (same_word(rest, "nan")) {
        value = std::numeric_limits<float>::quiet_NaN();
    } else if (plain_decimal(rest)) {
        const char* end = rest.data() + rest.size();
        if (auto r = std::from_chars(rest.data(), end, value); r.ec != std::errc()) {
            // Out of the float range: beyond it upwards is infinity, below it zero.
            double d = 0.0;
            if (auto rd = std::from_chars(rest.data(), end, d); rd.ec == std::errc())
                value = std::abs(d) >= 1.0 ? std::numeric_limits<float>::infinity() : 0.0f;
            else
                value = rest.find("e-") != std::string_view::npos || rest.find("E-") != std::string_view::npos
                            ? 0.0f
                            : std::numeric_limits<float>::infinity();
        }
    } else {
        return std::nullopt;
    }
    return negative ? -value : value;
}

bool field_text_acceptable(std::string_view text) {
    if (text == "-" || text == "." || text == "," || text == "-." || text == "-,") return true;
    return read_field_number(text).has_value();
}

float bound_field_number(float value, int decimals, float minimum, float maximum) {
    const float scale = static_cast<float>(std::pow(10.0, static_cast<double>(decimals)));
    double r = static_cast<double>(value);
    if (std::isfinite(scale) && scale > 0.0f)
        r = std::round(r * static_cast<double>(scale)) / static_cast<double>(scale);
    float v = static_cast<float>(r);
    v = std::isnan(v) ? maximum : std::min(v, maximum);
    return std::max(v, minimum);
}

}  // namespace tovu::editor
