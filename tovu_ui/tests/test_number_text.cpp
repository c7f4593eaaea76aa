// Number text of the numeric fields: printing, reading under a comma and a
// point separator, rounding, clamping and stepping.
#include "tovu/ui/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovu::ui {
namespace {

const QChar point('.');
const QChar comma(',');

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
        const QString expected_point = QString::fromUtf8(c.point_text).replace(',', '.');
        EXPECT_EQ(format_number(c.value, point), expected_point) << c.value;
        EXPECT_EQ(format_number(c.value, comma), QString::fromUtf8(c.comma_text)) << c.value;
    }
}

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

TEST(NumberText, ReadsCommaTextAndRefusesAPointUnderACommaSeparator) {
    EXPECT_EQ(parse_number(u"1,5", comma), 1.5f);
    EXPECT_EQ(parse_number(u"-0,5", comma), -0.5f);
    EXPECT_EQ(parse_number(u"12", comma), 12.0f);
    EXPECT_EQ(parse_number(u"1.5", comma), std::nullopt);
    EXPECT_EQ(parse_number(u"1,5,3", comma), std::nullopt);
    EXPECT_EQ(parse_number(u",", comma), std::nullopt);
}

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
    for (int i = 0; i < 10; ++i) v = step_number(v, 0.1f, 1, -24, 24);
    EXPECT_EQ(format_number(v, point), "1");
}

TEST(NumberText, ComparesValuesAsFloatsAndNaNAsItself) {
    const NumberText text;
    EXPECT_TRUE(text.same_value(0.1, static_cast<double>(0.1f)));
    EXPECT_FALSE(text.same_value(1.0, 1.5));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(text.same_value(nan, nan));
    EXPECT_FALSE(text.same_value(nan, 0.0));
}

}  // namespace
}  // namespace tovu::ui
