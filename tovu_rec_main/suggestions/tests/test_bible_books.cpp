/*
 * Checks the key folding and the completion with fixed inputs against the real book table, so a
 * change to its names, aliases or order can change the expected lists.
 */
#include "suggestions/bible_books.hpp"

#include <gtest/gtest.h>

namespace tovu::rec {
namespace {

using Strings = std::vector<std::string>;

TEST(BibleBooks, KeysFoldCaseBlanksAndFullStopsOnly) {
    EXPECT_EQ(normalize_bible_key("1. Mose"), "1mose");
    EXPECT_EQ(normalize_bible_key("1. Könige"), "1könige");
    EXPECT_EQ(normalize_bible_key("RÖM"), "röm");
    EXPECT_EQ(normalize_bible_key("Matthäus"), "matthäus");
    EXPECT_EQ(normalize_bible_key("a-b,c"), "a-b,c");
}

TEST(BibleBooks, CompletionTable) {
    struct Case {
        const char* typed;
        Strings expected;
    };
    // "rita" is found because the alias "ri" begins it. "j" fits eight books, and the cut after
    // seven leaves out Judas.
    const std::vector<Case> cases = {
        {"1. Joh 3,16", {"1. Johannes 3,16"}},
        {"joh 3", {"Johannes 3"}},
        {"Psalm 23", {}},
        {"psalm 23", {"Psalm 23"}},
        {"Mt5", {"Matthäus 5"}},
        {"1", {}},
        {"1.", {}},
        {"12", {}},
        {"", {}},
        {"   ", {}},
        {"roem", {"Römer"}},
        {"röm", {"Römer"}},
        {"RÖM", {"Römer"}},
        {"ri", {"Richter"}},
        {"rita", {"Richter"}},
        {"j", {"Josua", "Jesaja", "Jeremia", "Joel", "Jona", "Johannes", "Jakobus"}},
        {"1 Mo", {"1. Mose"}},
        {"1.Mo", {"1. Mose"}},
        {"  1. Mo 2  ", {"1. Mose 2"}},
        {"offb 21,1-4", {"Offenbarung 21,1-4"}},
        {"1. Kö", {"1. Könige"}},
    };
    // The quotes keep the empty and the blank input visible in a failure message.
    for (const auto& c : cases) EXPECT_EQ(suggest_bible_books(c.typed), c.expected) << '"' << c.typed << '"';
}

}  // namespace
}  // namespace tovu::rec
