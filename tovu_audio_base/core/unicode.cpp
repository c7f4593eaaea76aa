/*
 * Reads UTF-8 one code point at a time, classifies code points and lower-cases text, using ICU
 * beyond ASCII. Callers can pass what next_code_point returns straight to the classifiers.
 */
#include "tovu/core/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace tovu {

char32_t next_code_point(std::string_view s, std::size_t& pos) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto length = static_cast<std::int32_t>(s.size());
    auto i = static_cast<std::int32_t>(pos);
    UChar32 c = 0;
    // Moves i on even over malformed bytes, where c turns negative, so a loop over the string
    // ends. `pos` must be below s.size() on entry.
    U8_NEXT(bytes, i, length, c);
    pos = static_cast<std::size_t>(i);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

bool is_unicode_alphabetic(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool is_unicode_alphanumeric(char32_t c) {
    if (is_unicode_alphabetic(c)) return true;
    const auto type = u_charType(static_cast<UChar32>(c));
    // Letter and other numbers count too, so "Ⅷ" and "²" are alphanumeric.
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_word_letter(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    return is_unicode_alphabetic(c);
}

std::string unicode_lower(std::string_view s) {
    bool ascii = true;
    for (const char ch : s) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
    }
    std::string out;
    if (ascii) {
        out.assign(s);
        for (char& ch : out) {
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
    // The root locale makes the result independent of the user's language; Turkish rules would
    // turn "I" into a dotless i. The byte length may change.
    text.toLower(icu::Locale::getRoot());
    text.toUTF8String(out);
    return out;
}

}  // namespace tovu
