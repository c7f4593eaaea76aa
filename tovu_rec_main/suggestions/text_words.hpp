// Words of a typed text: the runs of letters the spell check looks at, the
// replacement of one word by a suggestion, and the last entry of a list
// field that the list completion works on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovu::rec {

// The maximal runs of letters (ASCII letters and alphabetic characters,
// see is_word_letter), in text order; views into `text`.
std::vector<std::string_view> split_words(std::string_view text);

// The text with its first word equal to `word` (byte for byte, whole word)
// replaced by `replacement`; unchanged when there is none.
std::string replace_word(std::string_view text, std::string_view word, std::string_view replacement);

// A list field holds entries separated by tab, line feed, carriage return,
// blank, comma or semicolon. `prefix` runs up to and including the last
// separator (empty without one); `token` is the rest.
struct LastToken {
    std::string_view prefix;
    std::string_view token;
};
LastToken last_token(std::string_view text);

}  // namespace tovu::rec
