/*
 * Checks lowercasing, character classes and stepping through UTF-8 text on literal samples. An
 * invalid byte is expected to come out as U+FFFD from both the lowercasing and the decoding.
 */
#include "tovu/core/unicode.hpp"

#include <gtest/gtest.h>

namespace tovu {
namespace {

TEST(Unicode, LowerCaseIsTheFullMappingWithoutLocale) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Lowercasing can lengthen the text: İ becomes i followed by the combining dot U+0307.
    for (auto [in, out] : {Case{"", ""}, Case{"ABC xyz 12", "abc xyz 12"}, Case{"ÖL ÄRGER ÜBER", "öl ärger über"},
                           Case{"Straße", "straße"}, Case{"ΣΟΦΙΑ", "σοφια"}, Case{"İ", "i\xCC\x87"},
                           Case{"a\xff"
                                "B",
                                "a\xEF\xBF\xBD"
                                "b"}})
        EXPECT_EQ(unicode_lower(in), out) << in;
}

TEST(Unicode, WordLettersAreAsciiLettersAndAlphabeticCharacters) {
    for (char32_t c : {U'a', U'Z', U'ä', U'ß', U'ª', U'é', U'Ж', U'中'}) EXPECT_TRUE(is_word_letter(c)) << int(c);
    for (char32_t c : {U'0', U'-', U'\'', U' ', U'_', U'·', U'²', U'€', U'\u00A0'})
        EXPECT_FALSE(is_word_letter(c)) << int(c);
    // Numeric characters count here, so ² passes although is_word_letter refuses it.
    EXPECT_TRUE(is_unicode_alphanumeric(U'²'));
    EXPECT_TRUE(is_unicode_alphanumeric(U'Ⅻ'));
    EXPECT_FALSE(is_unicode_alphanumeric(U'/'));
}

TEST(Unicode, CodePointsStepOverInvalidBytesOneAtATime) {
    const std::string s = "aö\xff€";
    std::size_t pos = 0;
    EXPECT_EQ(next_code_point(s, pos), U'a');
    EXPECT_EQ(next_code_point(s, pos), U'ö');
    // One byte for a and two for ö; the invalid byte then advances the position by just one.
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(next_code_point(s, pos), U'\uFFFD');
    EXPECT_EQ(pos, 4u);
    EXPECT_EQ(next_code_point(s, pos), U'€');
    EXPECT_EQ(pos, s.size());
}

}  // namespace
}  // namespace tovu
