/*
 * Pins down the number fields' text rules with literal cases: what is shown, read and accepted
 * while typing, and how values are rounded and bounded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "toolbar/number_text.hpp"

using namespace tovu::editor;

// As a float, 1e20 is really 100000002004087734272, and it is shown with all its digits.
TEST(FieldNumberText, ShowsTheShortestTextWithAPoint) {
    const struct {
        float value;
        const char* text;
    } cases[] = {{1.0f, "1"},       {0.5f, "0.5"},     {-120.0f, "-120"},         {0.1f, "0.1"},
                 {-0.0f, "-0"},     {-14.5f, "-14.5"}, {16777216.0f, "16777216"}, {1e20f, "100000002004087734272"},
                 {0.001f, "0.001"}, {-3.0f, "-3"}};
    for (const auto& c : cases) EXPECT_EQ(format_field_number(c.value), c.text) << c.text;
}

TEST(FieldNumberText, ReadsPointAndCommaAndRefusesTheRest) {
    // Numbers outside the float range are not refused: 1e60 reads as infinity and 1e-60 as zero.
    const struct {
        const char* text;
        float value;
    } good[] = {{"-14,5", -14.5f}, {"-14.5", -14.5f}, {"1e5", 100000.0f}, {"+3", 3.0f},   {".5", 0.5f},
                {"5.", 5.0f},      {"1E-2", 0.01f},   {"1e60", INFINITY}, {"1e-60", 0.0f}};
    for (const auto& c : good) {
        const auto v = read_field_number(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_FLOAT_EQ(*v, c.value) << c.text;
    }
    // Below even the double range without an exponent: zero, not infinity.
    EXPECT_EQ(read_field_number("0." + std::string(400, '0') + "1"), 0.0f);
    EXPECT_EQ(*read_field_number("-Infinity"), -INFINITY);
    // NaN is unequal even to itself, so an equality check could not pass.
    EXPECT_TRUE(std::isnan(*read_field_number("NaN")));
    for (const char* bad : {"", "-", ".", "-.", "1e", " 1", "1 ", "1.2.3", "1,000.5", "abc", "nan(1)", "0x10", "--1"})
        EXPECT_FALSE(read_field_number(bad)) << bad;
}

TEST(FieldNumberText, InsertionCheckAllowsStartsOfNumbersOnly) {
    for (const char* ok : {"-", ".", ",", "-.", "-,", "12", "-1,5", "1e5", "inf"})
        EXPECT_TRUE(field_text_acceptable(ok)) << ok;
    // "1e" is refused although "1e5" is accepted: only signs and separators count as a start.
    for (const char* bad : {"1e", "a", "1 ", "1,,2", "--"}) EXPECT_FALSE(field_text_acceptable(bad)) << bad;
}

TEST(FieldNumberText, BoundingRoundsHalfAwayAndSendsNanToTheMaximum) {
    // 1.25 is exact in binary, so this is a true tie.
    EXPECT_FLOAT_EQ(bound_field_number(1.25f, 1, -100, 100), 1.3f);
    EXPECT_FLOAT_EQ(bound_field_number(-1.25f, 1, -100, 100), -1.3f);
    // Negative places round to the left of the point, here to tens.
    EXPECT_FLOAT_EQ(bound_field_number(1234.0f, -1, -1e6f, 1e6f), 1230.0f);
    EXPECT_FLOAT_EQ(bound_field_number(2.6f, 0, -100, 100), 3.0f);
    EXPECT_FLOAT_EQ(bound_field_number(250.0f, 1, -100, 100), 100.0f);
    EXPECT_FLOAT_EQ(bound_field_number(std::numeric_limits<float>::quiet_NaN(), 1, -40, 0), 0.0f);
    EXPECT_FLOAT_EQ(bound_field_number(INFINITY, 1, -40, 0), 0.0f);
    EXPECT_FLOAT_EQ(bound_field_number(-INFINITY, 1, -40, 0), -40.0f);
    EXPECT_FLOAT_EQ(bound_field_number(5.0f, 1, 10, 0), 10.0f);  // crossed bounds: the minimum
    // −0.04 rounds to zero but keeps its sign; signbit is needed because -0 == 0 holds.
    EXPECT_TRUE(std::signbit(bound_field_number(-0.04f, 1, -40, 0)));
    EXPECT_EQ(format_field_number(bound_field_number(-0.04f, 1, -40, 0)), "-0");
}
