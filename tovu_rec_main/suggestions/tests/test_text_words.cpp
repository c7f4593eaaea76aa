/*
 * Table tests for splitting a text into words, replacing one word, cutting off the last token of a
 * list field and completing that token. Lists are compared whole, so order counts as much as
 * content. The completion tests run last_token as well, since complete_from_list calls it.
 */
#include "suggestions/list_completion.hpp"
#include "suggestions/text_words.hpp"

#include <gtest/gtest.h>

namespace tovu::rec {
namespace {

using Strings = std::vector<std::string>;
using Views = std::vector<std::string_view>;

TEST(TextWords, WordsAreRunsOfLetters) {
    struct Case {
        const char* text;
        Views words;
    };
    // Digits, the underscore and the apostrophe end a word, and so does the invalid UTF-8 byte
    // 0xff; "ª" is not ASCII but alphabetic, so it belongs to its word.
    const std::vector<Case> cases = {
        {"", {}},
        {"Gottesdienst am 3.Sonntag", {"Gottesdienst", "am", "Sonntag"}},
        {"Groß-Übung", {"Groß", "Übung"}},
        {"geht's", {"geht", "s"}},
        {"a1b_c", {"a", "b", "c"}},
        {"Straße\xff"
         "x",
         {"Straße", "x"}},
        {"ªbc", {"ªbc"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_words(c.text), c.words) << c.text;
}

TEST(TextWords, ReplaceWordChangesTheFirstWholeWordOnly) {
    struct Case {
        const char* text;
        const char* word;
        const char* replacement;
        const char* out;
    };
    // "3Haus-Haus" shows that a digit in front does not hide a word; "Übung übung" and "haus" show
    // that the comparison heeds case.
    const std::vector<Case> cases = {
        {"Haus Hausmeister Haus", "Haus", "Heim", "Heim Hausmeister Haus"},
        {"Hausmeister", "Haus", "Heim", "Hausmeister"},
        {"3Haus-Haus", "Haus", "Heim", "3Heim-Haus"},
        {"Gotesdienst am Sonntag", "Gotesdienst", "Gottes Dienst", "Gottes Dienst am Sonntag"},
        {"Übung übung", "übung", "Üben", "Übung Üben"},
        {"", "Haus", "Heim", ""},
        {"haus", "Haus", "Heim", "haus"},
    };
    for (const auto& c : cases) EXPECT_EQ(replace_word(c.text, c.word, c.replacement), c.out) << c.text;
}

TEST(TextWords, LastTokenAfterTheLastSeparator) {
    EXPECT_EQ(last_token("Meier, Sch").prefix, "Meier, ");
    EXPECT_EQ(last_token("Meier, Sch").token, "Sch");
    EXPECT_EQ(last_token("Sch").prefix, "");
    EXPECT_EQ(last_token("Sch").token, "Sch");
    EXPECT_EQ(last_token("a;b\tc").token, "c");
    EXPECT_EQ(last_token("a,").token, "");
}

TEST(ListCompletion, CaseInsensitivePrefixInListOrderAsStored) {
    const Strings entries = {"Anna", "Andreas", "anton", "Ännchen", "ÄRGER", "Bernd", "an", "Änne"};
    struct Case {
        const char* typed;
        Strings out;
    };
    // "anna" finds nothing because the one entry it begins, "Anna", equals it once lower-cased.
    const std::vector<Case> cases = {
        {"an", {"Anna", "Andreas", "anton"}},  // "an" equals the token
        {"AN", {"Anna", "Andreas", "anton"}},
        {"än", {"Ännchen", "Änne"}},
        {"ÄN", {"Ännchen", "Änne"}},
        {"Meier, b", {"Bernd"}},
        {"Meier, ", {}},
        {"Meier,", {}},
        {"", {}},
        {"x", {}},
        {"anna", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(complete_from_list(c.typed, entries), c.out) << c.typed;
}

TEST(ListCompletion, FirstEightQualifyingEntries) {
    Strings entries;
    for (int i = 0; i < 12; ++i) entries.push_back("Sch" + std::to_string(i));
    // Sch0 to Sch11 all qualify, and Sch0 to Sch7 are expected. The 8 below is written out, so it
    // has to change with kMaxListCompletions.
    const Strings out = complete_from_list("sch", entries);
    EXPECT_EQ(out, Strings(entries.begin(), entries.begin() + 8));
}

}  // namespace
}  // namespace tovu::rec
