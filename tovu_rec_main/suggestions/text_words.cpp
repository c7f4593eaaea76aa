/*
 * One scan finds the words as byte ranges, and both splitting and replacing run on it, so they
 * agree on what a word is. The callback returns true to stop the scan. The last token is found
 * separately, by its separators and not by letters.
 */
#include "suggestions/text_words.hpp"

#include "tovu/core/unicode.hpp"

namespace tovu::rec {

namespace {

// Calls fn(begin, end) for every word of the text.
template <class F>
void for_each_word(std::string_view text, F&& fn) {
    std::size_t pos = 0;
    std::size_t start = std::string_view::npos;
    while (pos < text.size()) {
        const std::size_t at = pos;
        const bool letter = is_word_letter(next_code_point(text, pos));
        if (letter && start == std::string_view::npos) start = at;
        if (!letter && start != std::string_view::npos) {
            if (fn(start, at)) return;
            start = std::string_view::npos;
        }
    }
    // A word that reaches the end of the text has no following character to close it.
    if (start != std::string_view::npos) fn(start, text.size());
}

}  // namespace

std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    for_each_word(text, [&](std::size_t b, std::size_t e) {
        words.push_back(text.substr(b, e - b));
        return false;
    });
    return words;
}

std::string replace_word(std::string_view text, std::string_view word, std::string_view replacement) {
    std::string out(text);
    for_each_word(text, [&](std::size_t b, std::size_t e) {
        if (text.substr(b, e - b) != word) return false;
        // The ranges refer to `text`, so the result is rebuilt from it, and the scan ends after
        // this first match.
        out = std::string(text.substr(0, b));
        out += replacement;
        out += text.substr(e);
        return true;
    });
    return out;
}

LastToken last_token(std::string_view text) {
    const std::size_t sep = text.find_last_of("\t\n\r ,;");
    if (sep == std::string_view::npos) return {{}, text};
    return {text.substr(0, sep + 1), text.substr(sep + 1)};
}

}  // namespace tovu::rec
