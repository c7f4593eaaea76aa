// Number text of the numeric fields: printing, reading under a comma and a
// point separator and under the rules that read either point and take NaN,
// the check while typing, rounding, clamping, stepping and comparing.
#include "tovu/ui/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tovu::ui {
namespace {

// These two differ in the separator only and leave the other rules at their defaults: one
// separator is read, NaN is no number and negative zero prints as "0".
const NumberRules point{QLatin1Char('.')};
const NumberRules comma{QLatin1Char(',')};
// Shown with a point, read with a point or a comma, NaN a number, "-0" shown.
const NumberRules either{
    .separator = QLatin1Char('.'), .either_point = true, .nan_is_number = true, .negative_zero = true};

// Shortest means the fewest digits that still read back as the same float, so 0.1f prints as "0.1"
// and not as its long binary value. Large values are written out in full: 100000002004087734272 is
// exactly the float nearest to 1e20.
TEST(NumberText, PrintsTheShortestFormWithoutExponent) {
    struct Case {
        float value;
        const char* point_text;
        const char* comma_text;
    };
    const Case cases[] = {
        {30.0f, "30", "30"},
        {-90.0f, "-90", "-90"},
        {0.1f, "0.1", "0,1"},
        {0.5f, "0,5", "0,5"},  // replaced below for the point separator
        {-0.0f, "0", "0"},
        {12.3f, "12.3", "12,3"},
        {1e-5f, "0.00001", "0,00001"},
        {16777215.0f, "16777215", "16777215"},
        {1e20f, "100000002004087734272", "100000002004087734272"},
        {std::numeric_limits<float>::infinity(), "inf", "inf"},
    };
    for (const Case& c : cases) {
        // Turns a comma in the point column into a point, which makes the "0,5" of the 0.5 row the
        // expected "0.5".
        const QString expected_point = QString::fromUtf8(c.point_text).replace(',', '.');
        EXPECT_EQ(format_number(c.value, point), expected_point) << c.value;
        EXPECT_EQ(format_number(c.value, comma), QString::fromUtf8(c.comma_text)) << c.value;
    }
}

// Numbers outside the float range are still numbers: "1e39" lies above the largest float, about
// 3.4e38, and reads as infinity, and "1e-50" reads as zero. Blanks are not trimmed, an exponent
// needs digits on both sides, and only ASCII digits count, so the full-width one is refused.
TEST(NumberText, ReadsStandardDecimalSyntaxWithAPointSeparator) {
    struct Case {
        const char* text;
        std::optional<float> value;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"1.5", 1.5f},
        {"-7", -7.0f},
        {"+2", 2.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1e2", 100.0f},
        {"1E-2", 0.01f},
        {"2.5e+1", 25.0f},
        {"inf", inf},
        {"-Infinity", -inf},
        {"1e39", inf},
        {"-1e400", -inf},
        {"1e-50", 0.0f},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,5", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {"１", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_number(QString::fromUtf8(c.text), point), c.value) << c.text;
    }
}

// Under a comma the point is refused outright, neither skipped as a grouping mark nor taken as a
// second separator: "1.5" must not turn into 15.
TEST(NumberText, ReadsCommaTextAndRefusesAPointUnderACommaSeparator) {
    EXPECT_EQ(parse_number(u"1,5", comma), 1.5f);
    EXPECT_EQ(parse_number(u"-0,5", comma), -0.5f);
    EXPECT_EQ(parse_number(u"12", comma), 12.0f);
    EXPECT_EQ(parse_number(u"1.5", comma), std::nullopt);
    EXPECT_EQ(parse_number(u"1,5,3", comma), std::nullopt);
    EXPECT_EQ(parse_number(u",", comma), std::nullopt);
}

// Rounding comes first and the bounds have the last word, so the result never leaves them even
// when rounding moves the value. Infinities end at the bound on their side. With crossed bounds
// the minimum wins: 3 between 10 and 5 gives 10.
TEST(NumberText, NormalisesByRoundingHalvesAwayFromZeroThenClamping) {
    struct Case {
        float x;
        int decimals;
        float minimum;
        float maximum;
        float expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {12.34f, 1, -100, 100, 12.3f}, {12.35f, 1, -100, 100, 12.4f}, {7.5f, 0, -100, 100, 8.0f},
        {-7.5f, 0, -100, 100, -8.0f},  {500.0f, 0, 5, 120, 120.0f},   {-500.0f, 1, -90, 0, -90.0f},
        {inf, 1, -24, 0, 0.0f},        {-inf, 1, -24, 0, -24.0f},     {3.0f, 1, 10, 5, 10.0f},
        {0.26f, 1, 0, 10, 0.3f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(normalise_number(c.x, c.decimals, c.minimum, c.maximum), c.expected)
            << c.x << " decimals " << c.decimals;
    }
}

TEST(NumberText, StepsAddAsFloatsThenNormalise) {
    EXPECT_FLOAT_EQ(step_number(7.0f, 0.5f, 0, -100, 100), 8.0f);
    EXPECT_FLOAT_EQ(step_number(-7.0f, -0.5f, 0, -100, 100), -8.0f);
    EXPECT_FLOAT_EQ(step_number(-60.0f, 0.1f, 1, -90, 0), -59.9f);
    EXPECT_FLOAT_EQ(step_number(120.0f, 5.0f, 0, 5, 120), 120.0f);
    // Ten fine steps land on the decimal value, not on an accumulated float error.
    float v = 0.0f;
    // Adding 0.1f ten times without rounding gives 1.0000001 in float. Here each step is rounded
    // to one decimal before the next one starts, so the error cannot build up and the text is "1".
    for (int i = 0; i < 10; ++i) v = step_number(v, 0.1f, 1, -24, 24);
    EXPECT_EQ(format_number(v, point), "1");
}

TEST(NumberText, ComparesValuesAsFloatsAndNaNAsItself) {
    NumberEntryRules text;
    text.set_locale_separator(true);
    // As doubles these two differ, since 0.1f widened is not 0.1; they are the same only once both
    // are narrowed to float.
    EXPECT_TRUE(text.same(0.1, static_cast<double>(0.1f)));
    EXPECT_FALSE(text.same(1.0, 1.5));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With NaN not a number, two NaN values count as the same, unlike under the language's own ==.
    // The second half of the test switches the rule and gets the opposite answer.
    EXPECT_TRUE(text.same(nan, nan));
    EXPECT_FALSE(text.same(nan, 0.0));
    // Where NaN is a number, a NaN on either side is a difference.
    text.set_nan_is_number(true);
    EXPECT_TRUE(text.same(0.1, static_cast<double>(0.1f)));
    EXPECT_FALSE(text.same(nan, nan));
    EXPECT_FALSE(text.same(nan, 0.0));
}

// Unlike the other two sets of rules, these keep the sign of negative zero in the text.
TEST(EitherPointNumberText, ShowsTheShortestTextWithAPoint) {
    const struct {
        float value;
        const char* text;
    } cases[] = {{1.0f, "1"},       {0.5f, "0.5"},     {-120.0f, "-120"},         {0.1f, "0.1"},
                 {-0.0f, "-0"},     {-14.5f, "-14.5"}, {16777216.0f, "16777216"}, {1e20f, "100000002004087734272"},
                 {0.001f, "0.001"}, {-3.0f, "-3"}};
    for (const auto& c : cases) EXPECT_EQ(format_number(c.value, either), c.text) << c.text;
}

// Either separator is read, but only one in a number: "1,000.5" is refused and the comma is not
// taken for grouping. Of the NaN spellings the plain word is read, while "nan(1)" is not.
TEST(EitherPointNumberText, ReadsPointAndCommaAndRefusesTheRest) {
    const struct {
        const char* text;
        float value;
    } good[] = {{"-14,5", -14.5f}, {"-14.5", -14.5f}, {"1e5", 100000.0f}, {"+3", 3.0f},   {".5", 0.5f},
                {"5.", 5.0f},      {"1E-2", 0.01f},   {"1e60", INFINITY}, {"1e-60", 0.0f}};
    for (const auto& c : good) {
        const auto v = parse_number(QString::fromUtf8(c.text), either);
        // Stops the test before the next line reads an empty optional.
        ASSERT_TRUE(v) << c.text;
        EXPECT_FLOAT_EQ(*v, c.value) << c.text;
    }
    // Below even the double range without an exponent: zero, not infinity.
    EXPECT_EQ(parse_number(QString::fromStdString("0." + std::string(400, '0') + "1"), either), 0.0f);
    EXPECT_EQ(*parse_number(u"-Infinity", either), -INFINITY);
    EXPECT_TRUE(std::isnan(*parse_number(u"NaN", either)));
    for (const char* bad : {"", "-", ".", "-.", "1e", " 1", "1 ", "1.2.3", "1,000.5", "abc", "nan(1)", "0x10", "--1"})
        EXPECT_FALSE(parse_number(QString::fromUtf8(bad), either)) << bad;
}

// The check takes lone signs and separators, which do not parse yet, because a number may begin
// with them. An unfinished exponent is not let through: "1e" is refused although "1e5" is
// accepted.
TEST(EitherPointNumberText, InsertionCheckAllowsStartsOfNumbersOnly) {
    for (const char* ok : {"-", ".", ",", "-.", "-,", "12", "-1,5", "1e5", "inf"})
        EXPECT_TRUE(number_text_start(QString::fromUtf8(ok), either)) << ok;
    for (const char* bad : {"1e", "a", "1 ", "1,,2", "--"})
        EXPECT_FALSE(number_text_start(QString::fromUtf8(bad), either)) << bad;
    // Under a comma separator alone the point starts no number.
    const struct {
        const char* text;
        bool start;
    } comma_cases[] = {{",", true},  {"-,", true},  {"1,5", true},  {"-", true},
                       {".", false}, {"-.", false}, {"1.5", false}, {"", false}};
    // Empty text is no start either. Apart from "1,5" the accepted texts here are beginnings that
    // parse_number does not read yet.
    for (const auto& c : comma_cases) EXPECT_EQ(number_text_start(QString::fromUtf8(c.text), comma), c.start) << c.text;
}

// 1.25 is exact in binary, so it is a true tie and shows the rule: 1.3, and -1.3 for the negative.
// Negative decimals round ahead of the separator: with -1, 1234 goes to the nearest ten, 1230. NaN
// takes the maximum, here 0.
TEST(EitherPointNumberText, BoundingRoundsHalfAwayAndSendsNanToTheMaximum) {
    EXPECT_FLOAT_EQ(normalise_number(1.25f, 1, -100, 100, either), 1.3f);
    EXPECT_FLOAT_EQ(normalise_number(-1.25f, 1, -100, 100, either), -1.3f);
    EXPECT_FLOAT_EQ(normalise_number(1234.0f, -1, -1e6f, 1e6f, either), 1230.0f);
    EXPECT_FLOAT_EQ(normalise_number(2.6f, 0, -100, 100, either), 3.0f);
    EXPECT_FLOAT_EQ(normalise_number(250.0f, 1, -100, 100, either), 100.0f);
    EXPECT_FLOAT_EQ(normalise_number(std::numeric_limits<float>::quiet_NaN(), 1, -40, 0, either), 0.0f);
    EXPECT_FLOAT_EQ(normalise_number(INFINITY, 1, -40, 0, either), 0.0f);
    EXPECT_FLOAT_EQ(normalise_number(-INFINITY, 1, -40, 0, either), -40.0f);
    EXPECT_FLOAT_EQ(normalise_number(5.0f, 1, 10, 0, either), 10.0f);  // crossed bounds: the minimum
    // The sign needs a check of its own, because -0 and 0 compare equal. -0.04 at one decimal
    // rounds to zero, keeps its sign and lies within the bounds, so it reaches the text as "-0".
    EXPECT_TRUE(std::signbit(normalise_number(-0.04f, 1, -40, 0, either)));
    EXPECT_EQ(format_number(normalise_number(-0.04f, 1, -40, 0, either), either), "-0");
}

}  // namespace
}  // namespace tovu::ui
