// Small text helpers: UTF-8 checks, trimming, ASCII lower-casing and the
// decimal number an operator types.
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
// The text with the ASCII capitals A–Z turned into small letters; every other
// byte stays as it is.
std::string ascii_lower(std::string_view s);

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

}  // namespace tovu
