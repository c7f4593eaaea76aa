// Small text helpers: UTF-8 checks, trimming, ASCII lower-casing and the
// decimal numbers an operator types.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace tovu {

bool is_valid_utf8(std::string_view s);
// Removes characters with the Unicode White_Space property from both ends.
std::string_view trim_unicode_space(std::string_view s);
// Replaces invalid UTF-8 sequences with U+FFFD.
std::string to_utf8_lossy(std::string_view s);
// Text from outside (a server, a file) made fit for one log line: invalid
// UTF-8 as in to_utf8_lossy, the backslash as "\\", line breaks and tabs as
// "\n", "\r", "\t", every other control character (C0, DEL, C1) and the
// Unicode line and paragraph separators as "\xHH" / "\uHHHH".
std::string escape_controls(std::string_view s);
// The text with the ASCII capitals A–Z turned into small letters; every other
// byte stays as it is.
std::string ascii_lower(std::string_view s);
// The text with every control character (C0 U+0000–U+001F, DEL U+007F, C1
// U+0080–U+009F) replaced by `with`; everything else stays byte for byte.
std::string replace_control_characters(std::string_view s, std::string_view with);
// The longest start of `s` of at most `max_bytes` bytes that does not end
// inside a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view s, std::size_t max_bytes);

// An unsigned decimal number as an operator types it: digits with at most
// one leading "+", nothing else (no white space, no sign "-"). None when the
// text is not such a number or its value does not fit T.
template <class T>
requires(std::is_unsigned_v<T> && !std::is_same_v<T, bool>) std::optional<T> parse_decimal(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    T value{};
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// The shortest fixed-notation text that reads back as the same float (from
// 2^24 on, as the same double): "." as the point, never an exponent, no
// trailing zeros, negative zero "-0", infinities "inf" and "-inf", NaN "nan".
std::string float_text(float value);

// A float as an operator types it: an optional sign, then digits with at
// most one "." (at least one digit) and an optional exponent
// ("e"/"E", optional sign, digits), or "inf"/"infinity" in any case, and
// "nan" in any case when `nan_allowed`. No blanks. Values beyond the float
// range read as infinity, values below it as zero. None when the text is
// no such number.
std::optional<float> read_float_text(std::string_view text, bool nan_allowed);

// value rounded to `decimals` places (halves away from zero, in double
// precision, a negative count rounds to tens and beyond), narrowed to float.
float round_float_places(float value, int decimals);

// value bounded: at most `maximum`, then at least `minimum` (so `minimum`
// wins when the bounds cross); a NaN value stays NaN.
float clamp_float(float value, float minimum, float maximum);

}  // namespace tovu
