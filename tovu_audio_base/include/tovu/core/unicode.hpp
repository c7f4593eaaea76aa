// Unicode character classes and case mapping for UTF-8 text, from ICU.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovu {

// The code point starting at `pos`, and `pos` moved past it. A byte that
// starts no valid sequence gives U+FFFD and moves one byte on.
char32_t next_code_point(std::string_view s, std::size_t& pos);

// The Unicode Alphabetic property.
bool is_unicode_alphabetic(char32_t c);
// Alphabetic or numeric (general categories Nd, Nl, No).
bool is_unicode_alphanumeric(char32_t c);

// The full Unicode lower-case mapping, independent of any locale (Ö → ö,
// İ → i̇). Invalid UTF-8 is passed on as U+FFFD.
std::string unicode_lower(std::string_view s);

// A letter of a word: an ASCII letter, or a character from U+0080 on with
// the Alphabetic property. Digits, hyphens, apostrophes, blanks and all
// other characters separate words.
bool is_word_letter(char32_t c);

}  // namespace tovu
