/*
 * Validates, repairs, trims and escapes UTF-8 text, and turns floats into decimal text and back.
 * One decoding step, utf8_seq_len, decides what counts as valid: is_valid_utf8 and to_utf8_lossy
 * walk a string with it, and escape_controls repairs its input first so that its byte matching
 * meets whole sequences. The other text functions compare bytes directly and do not validate.
 * utf8_prefix and trim_unicode_space return views into the caller's buffer, which must outlive
 * them. For floats, read_float_text takes off the sign and checks the grammar before a number is
 * parsed, and it reads what float_text writes.
 */
#include "tovu/core/text.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "tovu/core/desktop.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/process.hpp"
#include "tovu/core/text.hpp"

namespace tovu {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is invalid.
std::size_t utf8_seq_len(std::string_view s, std::size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    std::size_t len;
    unsigned int cp;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string is invalid. Testing this first keeps s[i + k]
    // below in range.
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms are refused, so each code point has one accepted spelling: C0 80 decodes to 0
    // in two bytes, which is below 0x80.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return 0;
    // Surrogates and values past the last code point are well formed bitwise but not valid UTF-8;
    // F4 90 80 80 would be 0x110000.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_seq_len(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Only A to Z change, whatever the locale. Bytes from 0x80 up stay as they are, so multi-byte
// sequences survive.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string to_utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_seq_len(s, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a good character after a broken sequence is kept: E2 82
            // 41 becomes two replacement characters and "A".
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string escape_controls(std::string_view raw) {
    // After the repair each 0xC2 is followed by a continuation byte, which is why the C1 test
    // below checks only the upper bound.
    const std::string s = to_utf8_lossy(raw);
    std::string out;
    out.reserve(s.size());
    constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        switch (c) {
            case '\\':
                // Doubling the backslash keeps a typed "\n" (two characters) apart from an escaped
                // line feed.
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xa0) {
            // C1 controls U+0080..U+009F (the next byte is a continuation byte).
            const auto low = static_cast<unsigned char>(s[i + 1]);
            out += "\\u00";
            out += kHex[low >> 4];
            out += kHex[low & 0xf];
            ++i;
        } else if (c == 0xe2 && s.compare(i, 3, "\xE2\x80\xA8") == 0) {
            out += "\\u2028";
            // Together with the loop's own ++i this passes all three bytes.
            i += 2;
        } else if (c == 0xe2 && s.compare(i, 3, "\xE2\x80\xA9") == 0) {
            out += "\\u2029";
            i += 2;
        } else {
            out += char(c);
        }
    }
    return out;
}

// Works on the raw bytes without repair, so both bounds of the second byte are tested and a stray
// 0xC2 is copied through. Each control character yields one copy of `with`: CR LF gives two.
std::string replace_control_characters(std::string_view s, std::string_view with) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) {
            out += with;
        } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
            out += with;  // U+0080–U+009F
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string_view utf8_prefix(std::string_view s, std::size_t max_bytes) {
    if (s.size() <= max_bytes) return s;
    // s[n] is the first byte dropped, and it exists because s is longer than max_bytes. For "aé"
    // (61 C3 A9) and a limit of 2, s[2] is a continuation byte, so n falls to 1 and "a" remains.
    std::size_t n = max_bytes;
    // Back to the first byte of the sequence the cut falls into.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

namespace {

// UTF-8 forms of the characters with the Unicode White_Space property.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

}  // namespace

std::string_view trim_unicode_space(std::string_view s) {
    // Removes one character per round and rescans the table until nothing matches. Each multi-byte
    // entry starts with a lead byte and the others are ASCII, so a match in valid UTF-8 is a whole
    // character, at the back end too.
    auto strip = [&](auto matches, auto remove) {
        for (bool again = true; again && !s.empty();) {
            again = false;
            for (auto ws : kWhiteSpace) {
                if (matches(ws)) {
                    remove(ws.size());
                    again = true;
                    break;
                }
            }
        }
    };
    strip([&](std::string_view ws) { return s.starts_with(ws); }, [&](std::size_t n) { s.remove_prefix(n); });
    strip([&](std::string_view ws) { return s.ends_with(ws); }, [&](std::size_t n) { s.remove_suffix(n); });
    return s;
}

namespace {

template <typename T>
std::string shortest_fixed(T v) {
    // float_text passes values up to about 3.4e38 or down to the smallest subnormal float; both
    // need well under 100 characters in fixed notation.
    std::array<char, 400> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
    return std::string(buf.data(), r.ptr);
}

// `lower_word` must already be lower case, as only `text` is folded.
bool same_word_ignoring_case(std::string_view text, std::string_view lower_word) {
    if (text.size() != lower_word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_word[i]) return false;
    }
    return true;
}

// Digits with at most one point (at least one digit), then an optional
// exponent with at least one digit.
bool plain_decimal(std::string_view text) {
    std::size_t i = 0;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    // Stops "", "." and "e5", while "5." and ".5" go on.
    if (!digits) return false;
    if (i == text.size()) return true;
    if (text[i] != 'e' && text[i] != 'E') return false;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// An unsigned plain decimal as a float; values beyond the float range become
// infinity or zero, as a float parser rounds them.
float read_unsigned_float(std::string_view text) {
    // Expects text that plain_decimal accepted. from_chars reports overflow and underflow with the
    // same error, so a second parse as double tells them apart: "1e39" is at least 1 and becomes
    // infinity, "1e-60" becomes zero.
    float f = 0.0f;
    const char* end = text.data() + text.size();
    if (std::from_chars(text.data(), end, f).ec == std::errc()) return f;
    double d = 0.0;
    if (std::from_chars(text.data(), end, d).ec == std::errc())
        return std::abs(d) >= 1.0 ? std::numeric_limits<float>::infinity() : 0.0f;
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
        // The cap keeps a very long exponent from overflowing `value`.
        for (char c : exp_text) value = std::min(value * 10 + (c - '0'), 100000L);
        exponent = negative ? -value : value;
    }
    long integer_digits = 0;
    bool leading = true;
    // Counts digits before the point without leading zeros. "1e400" gives 1 + 400, above zero, so
    // infinity; "1e-400" gives 1 - 400, so zero.
    for (char c : mantissa) {
        if (c == '.') break;
        if (leading && c == '0') continue;
        leading = false;
        ++integer_digits;
    }
    return integer_digits + exponent > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
}

}  // namespace

std::string float_text(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // The sign of zero is written out, so read_float_text returns negative zero for "-0".
    if (value == 0.0f) return std::signbit(value) ? "-0" : "0";
    // From 2^24 on every float is a whole number. Widening to double is exact, and the digits then
    // come from the double's precision.
    return std::abs(value) < 16777216.0f ? shortest_fixed(value) : shortest_fixed(static_cast<double>(value));
}

std::optional<float> read_float_text(std::string_view text, bool nan_allowed) {
    bool negative = false;
    // At most one sign is taken; a second one, as in "+-1", fails plain_decimal. Spaces and empty
    // text are refused as well.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    float value = 0.0f;
    if (same_word_ignoring_case(text, "inf") || same_word_ignoring_case(text, "infinity"))
        value = std::numeric_limits<float>::infinity();
    else if (nan_allowed && same_word_ignoring_case(text, "nan"))
        value = std::numeric_limits<float>::quiet_NaN();
    else if (plain_decimal(text))
        value = read_unsigned_float(text);
    else
        return std::nullopt;
    // The sign is applied last, so "-1e39" ends as negative infinity.
    return negative ? -value : value;
}

// Rounds in double, with halves going away from zero: 0.125 to 2 places is 12.5, then 13, then
// 0.13. A scale that is infinite or zero as a float skips the rounding and returns the value
// unchanged.
float round_float_places(float value, int decimals) {
    const float scale = static_cast<float>(std::pow(10.0, static_cast<double>(decimals)));
    double r = static_cast<double>(value);
    if (std::isfinite(scale) && scale > 0.0f)
        r = std::round(r * static_cast<double>(scale)) / static_cast<double>(scale);
    return static_cast<float>(r);
}

float clamp_float(float value, float minimum, float maximum) {
    // NaN bounds (or a NaN value) never pass through a comparison here.
    if (value > maximum) value = maximum;
    // The minimum is applied last and wins when the bounds cross: 5 with minimum 10 and maximum 0
    // becomes 0, then 10.
    if (value < minimum) value = minimum;
    return value;
}

}  // namespace tovu
