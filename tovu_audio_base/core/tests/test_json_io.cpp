/*
 * Pins down the JSON text layer: how numbers and containers are written, and what strict parsing
 * and typed reading refuse. Values go out through json_float or json_double and dump_json_pretty,
 * and come back through parse_json_strict or Json::parse followed by read_json. The parse step
 * guards the syntax, the read step the type and range, and the refusals tested here surface as
 * JsonError from either.
 */
#include <gtest/gtest.h>

#include "tovu/core/json_io.hpp"

using namespace tovu;

// Every value in the one shortest form that reads back to it: positional
// with ".0" for whole numbers, an exponent without "+" or leading zeros
// outside 1e-5 .. 1e16.
TEST(JsonIo, FloatsAreWrittenInShortestFormWithPoint) {
    struct Case {
        float v;
        const char* text;
    };
    // Floats near 123456792 lie 8 apart, so the eight digits 12345679 already identify the value;
    // the place after them is filled with a zero, giving 123456790.0.
    const Case cases[] = {{0.0f, "0.0"},
                          {-0.0f, "-0.0"},
                          {-12.5f, "-12.5"},
                          {0.1f, "0.1"},
                          {-3.5f, "-3.5"},
                          {20.0f, "20.0"},
                          {320.5f, "320.5"},
                          {1e-7f, "1e-7"},
                          {-1.5e-7f, "-1.5e-7"},
                          {1e20f, "1e20"},
                          {123456792.0f, "123456790.0"},
                          {0.00001f, "0.00001"},
                          {3.0517578e-05f, "0.000030517578"},
                          {1e16f, "1e16"},
                          {std::numeric_limits<float>::max(), "3.4028235e38"},
                          {std::numeric_limits<float>::denorm_min(), "1e-45"}};
    for (const auto& c : cases) {
        const std::string text = dump_json_pretty(json_float(c.v));
        EXPECT_EQ(text, c.text) << c.v;
        float back = 0;
        read_json(parse_json_strict(text), back);
        // Negative zero equals zero here, so its sign is checked by the text comparison alone.
        EXPECT_EQ(back, c.v);
    }
    // Doubles follow the same form with their own shortest digits.
    EXPECT_EQ(dump_json_pretty(json_double(0.1)), "0.1");
    EXPECT_EQ(dump_json_pretty(json_double(1e300)), "1e300");
    EXPECT_EQ(dump_json_pretty(json_double(123456789.0)), "123456789.0");
    EXPECT_EQ(dump_json_pretty(json_double(2.5e-8)), "2.5e-8");
    // The integer 5 gets no ".0": the point follows the stored number type, not the value. The
    // float keeps its own short digits inside an array too.
    EXPECT_EQ(dump_json_pretty(Json::array({json_float(1e-7f), 5})), "[\n  1e-7,\n  5\n]");
    // JSON has no notation for NaN or infinity, so both become null.
    EXPECT_TRUE(json_float(std::numeric_limits<float>::quiet_NaN()).is_null());
    EXPECT_TRUE(json_float(std::numeric_limits<float>::infinity()).is_null());
}

TEST(JsonIo, PrettyFormMatchesTheFileForm) {
    Json j = Json::object();
    j["name"] = "Früh \"a\"";
    j["empty_obj"] = Json::object();
    j["empty_arr"] = Json::array();
    j["list"] = Json::array({1, 2});
    j["nested"] = Json::object({{"x", nullptr}});
    // Names keep their insertion order ("name" stays ahead of "empty_obj"), empty containers stay
    // on one line and the umlaut is not escaped.
    EXPECT_EQ(dump_json_pretty(j),
              "{\n  \"name\": \"Früh \\\"a\\\"\",\n  \"empty_obj\": {},\n  \"empty_arr\": [],\n  \"list\": [\n    1,\n"
              "    2\n  ],\n  \"nested\": {\n    \"x\": null\n  }\n}");
}

TEST(JsonIo, StrictParsingRejectsDuplicatesAndTrailingText) {
    EXPECT_THROW(parse_json_strict(R"({"a": 1, "a": 2})"), JsonError);
    EXPECT_THROW(parse_json_strict(R"({"o": {"b": 1, "b": 2}})"), JsonError);
    EXPECT_THROW(parse_json_strict("{} {}"), JsonError);
    EXPECT_THROW(parse_json_strict(""), JsonError);
    EXPECT_THROW(parse_json_strict("\xEF\xBB\xBF{}"), JsonError);
    EXPECT_THROW(parse_json_strict("{} // note"), JsonError);
    EXPECT_NO_THROW(parse_json_strict(" \t\r\n{\"a\": [1, {\"a\": 2}]}\n "));
    // A parse that did not throw would slip through this block unnoticed; the first check above
    // covers that for the same text.
    try {
        parse_json_strict(R"({"a": 1, "a": 2})");
    } catch (const JsonError& e) {
        EXPECT_STREQ(e.what(), "duplicate field `a`");
    }
    // Free-form maps keep the last value of a repeated name.
    const std::string_view maps[] = {"window_positions"};
    // Only the listed field is exempt from the duplicate check; here the later "w" replaces the
    // earlier one.
    Json j = parse_json_strict(R"({"window_positions": {"w": 1, "w": 2}})", maps);
    EXPECT_EQ(j["window_positions"]["w"], 2);
}

TEST(JsonIo, IntegerRangesAndTypes) {
    std::uint32_t u = 0;
    EXPECT_THROW(read_json(Json::parse("-1"), u), JsonError);
    // A whole number written with a point is still a floating-point number in JSON, so an integer
    // target refuses it.
    EXPECT_THROW(read_json(Json::parse("192.0"), u), JsonError);
    EXPECT_THROW(read_json(Json::parse("4294967296"), u), JsonError);
    read_json(Json::parse("4294967295"), u);
    EXPECT_EQ(u, 4294967295u);
    std::int32_t i = 0;
    EXPECT_THROW(read_json(Json::parse("2147483648"), i), JsonError);
    read_json(Json::parse("-10"), i);
    EXPECT_EQ(i, -10);
    float f = 0;
    read_json(Json::parse("-30"), f);
    EXPECT_EQ(f, -30.0f);
    EXPECT_THROW(read_json(Json::parse("\"1\""), f), JsonError);
}

TEST(JsonIo, FloatRangeEdges) {
    // The largest float survives a round trip; a number that would become
    // infinity is out of range instead of turning into null on the next save.
    const float big = std::numeric_limits<float>::max();
    float f = 0;
    // The shortest text of the largest float, 3.4028235e38, lies slightly above its exact value,
    // so a bare comparison of that number with the maximum would refuse it.
    read_json(Json::parse(json_float(big).dump()), f);
    EXPECT_EQ(f, big);
    read_json(Json::parse(json_float(-big).dump()), f);
    EXPECT_EQ(f, -big);
    EXPECT_THROW(read_json(Json::parse("1e39"), f), JsonError);
    EXPECT_THROW(read_json(Json::parse("-1e39"), f), JsonError);
    // Underflow is no error: 1e-50 is far below the smallest float and rounds to zero.
    read_json(Json::parse("1e-50"), f);
    EXPECT_EQ(f, 0.0f);
}
