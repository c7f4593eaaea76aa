// Completion of Bible references: a typed book name or abbreviation with
// chapter and verse becomes the book's full German name with the same
// chapter and verse.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovu::rec {

// Lower case (full Unicode mapping), blanks and full stops removed.
std::string normalize_bible_key(std::string_view text);

// The books' abbreviations as they stand in a title ("Joh", "Röm", "Kor";
// a book number dropped), words the spell checker knows.
std::vector<std::string> bible_abbreviation_words();

// Up to seven completions of the typed text, in canonical book order.
std::vector<std::string> suggest_bible_books(std::string_view typed);

}  // namespace tovu::rec
