/*
 * Turns typed text into suggestions by splitting it into a book part and the rest, folding the
 * book part to a key and comparing that with the books of a fixed table in order. The names go
 * through the same folding as the input, while the aliases are stored folded, so both sides of a
 * comparison have the same form. The table also feeds the word list for the spell checker.
 */
#include "suggestions/bible_books.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "tovu/core/text.hpp"
#include "tovu/core/unicode.hpp"

namespace tovu::rec {

namespace {

struct Book {
    std::string_view name;
    std::initializer_list<std::string_view> aliases;
};

// The 66 books in canonical order; aliases are already folded keys.
const std::array<Book, 66> kBooks = {{
    {"1. Mose", {"1mo", "1mose", "gen", "genesis"}},
    {"2. Mose", {"2mo", "2mose", "ex", "exodus"}},
    {"3. Mose", {"3mo", "3mose", "lev", "levitikus"}},
    {"4. Mose", {"4mo", "4mose", "num", "numeri"}},
    {"5. Mose", {"5mo", "5mose", "dtn", "deuteronomium"}},
    {"Josua", {"jos"}},
    {"Richter", {"ri", "richt"}},
    {"Rut", {"rut", "ruth"}},
    {"1. Samuel", {"1sam"}},
    {"2. Samuel", {"2sam"}},
    {"1. Könige", {"1kön", "1koe", "1kge"}},
    {"2. Könige", {"2kön", "2koe", "2kge"}},
    {"1. Chronik", {"1chr"}},
    {"2. Chronik", {"2chr"}},
    {"Esra", {"esr"}},
    {"Nehemia", {"neh"}},
    {"Ester", {"est"}},
    {"Hiob", {"hi", "hiob", "ijob"}},
    {"Psalm", {"ps", "psalm", "psalmen"}},
    {"Sprüche", {"spr", "sprüche", "sprueche"}},
    {"Prediger", {"pred", "koh", "kohelet"}},
    {"Hoheslied", {"hld", "hohelied", "hoheslied"}},
    {"Jesaja", {"jes"}},
    {"Jeremia", {"jer"}},
    {"Klagelieder", {"klgl", "klag"}},
    {"Hesekiel", {"hes", "ez", "ezechiel"}},
    {"Daniel", {"dan"}},
    {"Hosea", {"hos"}},
    {"Joel", {"joe", "joel"}},
    {"Amos", {"am", "amos"}},
    {"Obadja", {"obd", "ob"}},
    {"Jona", {"jon", "jona"}},
    {"Micha", {"mi", "micha"}},
    {"Nahum", {"nah"}},
    {"Habakuk", {"hab"}},
    {"Zefanja", {"zef"}},
    {"Haggai", {"hag"}},
    {"Sacharja", {"sach"}},
    {"Maleachi", {"mal"}},
    {"Matthäus", {"mt", "matth", "matthaeus"}},
    {"Markus", {"mk", "mark"}},
    {"Lukas", {"lk", "luk"}},
    {"Johannes", {"joh"}},
    {"Apostelgeschichte", {"apg", "apostelg"}},
    {"Römer", {"röm", "roem", "rom"}},
    {"1. Korinther", {"1kor"}},
    {"2. Korinther", {"2kor"}},
    {"Galater", {"gal"}},
    {"Epheser", {"eph"}},
    {"Philipper", {"phil", "php"}},
    {"Kolosser", {"kol"}},
    {"1. Thessalonicher", {"1thess", "1th"}},
    {"2. Thessalonicher", {"2thess", "2th"}},
    {"1. Timotheus", {"1tim"}},
    {"2. Timotheus", {"2tim"}},
    {"Titus", {"tit"}},
    {"Philemon", {"phlm", "phim"}},
    {"Hebräer", {"hebr", "heb", "hebraeer"}},
    {"Jakobus", {"jak"}},
    {"1. Petrus", {"1petr", "1pt"}},
    {"2. Petrus", {"2petr", "2pt"}},
    {"1. Johannes", {"1joh"}},
    {"2. Johannes", {"2joh"}},
    {"3. Johannes", {"3joh"}},
    {"Judas", {"jud", "judas"}},
    {"Offenbarung", {"offb", "off", "apk", "apokalypse"}},
}};

constexpr std::size_t kMaxSuggestions = 7;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Umlauts stay as they are: "röm" and "roem" are different keys, which is why the table lists
// both. Erasing single bytes cannot damage a multi-byte character, as UTF-8 uses no ASCII bytes
// inside one.
std::string normalize_bible_key(std::string_view text) {
    std::string key = unicode_lower(text);
    std::erase_if(key, [](char c) { return c == ' ' || c == '.'; });
    return key;
}

// Leading digits are cut and repeated words dropped: "1mo" to "5mo" all give "Mo", which is listed
// once, at its first place in the table.
std::vector<std::string> bible_abbreviation_words() {
    std::vector<std::string> out;
    for (const Book& book : kBooks) {
        for (std::string_view alias : book.aliases) {
            while (!alias.empty() && is_digit(alias.front())) alias.remove_prefix(1);
            if (alias.empty()) continue;
            // Upper case of the first letter (all abbreviations start with an ASCII one).
            std::string word(alias);
            if (word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
            if (std::ranges::find(out, word) == out.end()) out.push_back(std::move(word));
        }
    }
    return out;
}

std::vector<std::string> suggest_bible_books(std::string_view typed) {
    const std::string_view t = trim_unicode_space(typed);
    // Where the book name ends: a leading book number ("1. Mose") belongs to
    // it unless the next thing after blanks and full stops is a digit too.
    std::size_t book_from = 0;
    // "1. Mose" sets book_from to 3, the M, so the digit search below skips the 1. "12" and "1."
    // leave it at 0; the search then stops at the first character, the key is empty and nothing is
    // suggested.
    if (t.size() >= 2 && is_digit(t[0])) {
        for (std::size_t i = 1; i < t.size(); ++i) {
            if (t[i] == ' ' || t[i] == '.') continue;
            if (!is_digit(t[i])) book_from = i;
            break;
        }
    }
    std::size_t k = t.size();
    for (std::size_t i = book_from; i < t.size(); ++i) {
        if (is_digit(t[i])) {
            k = i;
            break;
        }
    }
    // "1. Joh 3,16" has k = 7, so the key is "1joh" and the rest "3,16".
    const std::string key = normalize_bible_key(trim_unicode_space(t.substr(0, k)));
    if (key.empty()) return {};
    const std::string_view rest = trim_unicode_space(t.substr(k));

    std::vector<std::string> out;
    for (const Book& book : kBooks) {
        // A key matches when it begins the folded name or an alias, or when an alias begins it.
        // The last test accepts longer spellings but is wide: "philem" finds Philipper through
        // "phil" and Philemon through its name.
        const bool matches = normalize_bible_key(book.name).starts_with(key) ||
                             std::ranges::any_of(book.aliases, [&](std::string_view alias) {
                                 return alias.starts_with(key) || std::string_view(key).starts_with(alias);
                             });
        if (!matches) continue;
        std::string suggestion(book.name);
        if (!rest.empty()) {
            suggestion += ' ';
            suggestion += rest;
        }
        // A suggestion that equals the trimmed input byte for byte would change nothing and is
        // dropped: "Psalm 23" yields none, "psalm 23" yields "Psalm 23".
        if (suggestion == t || std::ranges::find(out, suggestion) != out.end()) continue;
        out.push_back(std::move(suggestion));
        if (out.size() == kMaxSuggestions) break;
    }
    return out;
}

}  // namespace tovu::rec
