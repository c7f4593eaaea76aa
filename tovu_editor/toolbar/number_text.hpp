// Number text of the editor's number fields. Shown: the shortest decimal
// text that reads back as the same 32-bit float (as the same double from
// 2^24 on), never an exponent, "." as the separator, negative zero as "-0".
// Read: an optional sign, digits with an optional separator and fraction,
// an optional exponent; inf, infinity and nan in any case. Both "." and ","
// are read as the decimal point; no blanks, no group separators.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovu::editor {

std::string format_field_number(float value);
std::optional<float> read_field_number(std::string_view text);

// Whether the entry may hold `text` after an insertion: a number, or a
// start of one ("-", ".", ",", "-.", "-,"). Deletions are always taken.
bool field_text_acceptable(std::string_view text);

// Rounds to `decimals` places (halves away from zero, in double
// precision), narrows to float, then bounds: at most `maximum` (NaN gives
// `maximum`), then at least `minimum`.
float bound_field_number(float value, int decimals, float minimum, float maximum);

}  // namespace tovu::editor
