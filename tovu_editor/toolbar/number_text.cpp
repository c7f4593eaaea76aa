/*
 * Converts field values to text and back through the core text helpers, and judges a typed entry
 * by trying to read it.
 */
#include "toolbar/number_text.hpp"

#include <cmath>

#include "tovu/core/text.hpp"

namespace tovu::editor {

std::string format_field_number(float value) {
    return float_text(value);
}

std::optional<float> read_field_number(std::string_view text) {
    std::string t(text);
    for (char& c : t)
        if (c == ',') c = '.';
    return read_float_text(t, true);
}

bool field_text_acceptable(std::string_view text) {
    if (text == "-" || text == "." || text == "," || text == "-." || text == "-,") return true;
    return read_field_number(text).has_value();
}

float bound_field_number(float value, int decimals, float minimum, float maximum) {
    const float v = round_float_places(value, decimals);
    // NaN is replaced before bounding, because it compares false with both limits and would slip
    // through.
    return clamp_float(std::isnan(v) ? maximum : v, minimum, maximum);
}

}  // namespace tovu::editor
