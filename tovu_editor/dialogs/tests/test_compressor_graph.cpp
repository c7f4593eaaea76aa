#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dialogs/compressor_graph.hpp"

namespace tovu::editor {
namespace {

CompressorParams params(float t, float r, float k) {
    CompressorParams p;
    p.threshold_db = t;
    p.ratio = r;
    p.knee_db = k;
    return p;
}

TEST(CompressorGraph, RatioTextReadsNumbersCommasAndWords) {
    struct Case {
        const char* text;
        std::optional<float> ratio;
    };
    const Case cases[] = {
        {"4,5 ", 4.5f},         {" 2.5 ", 2.5f},    {"0,5", 1.0f},         {"limiter", 1000.0f},  {"LIMITER", 1000.0f},
        {"unendlich", 1000.0f}, {"∞", 1000.0f},     {"inf", 1000.0f},      {"nan", 1.0f},         {"-3", 1.0f},
        {"3:1", std::nullopt},  {"", std::nullopt}, {"abc", std::nullopt}, {"3 1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_ratio(c.text), c.ratio) << "'" << c.text << "'";
    EXPECT_EQ(ratio_text(3.0f), "3.0");
    EXPECT_EQ(ratio_text(2.5f), "2.5");
    EXPECT_EQ(ratio_text(99.9f), "99.9");
    EXPECT_EQ(ratio_text(100.0f), "Limiter");
    EXPECT_EQ(ratio_text(150.0f), "Limiter");
}

TEST(CompressorGraph, CurvePathHas121PointsOnTheSoftKneeCurve) {
    const std::string path = compressor_curve_path(params(-30.0f, 3.0f, 6.0f));
    // Below the knee the curve is the diagonal; at the threshold the knee
    // takes half a dB; at 0 dB input the output is −30 + 30/3 = −20.
    EXPECT_TRUE(path.starts_with("M 0.00 60.00 L 0.50 59.50 L 1.00 59.00")) << path.substr(0, 60);
    EXPECT_NE(path.find(" L 30.00 30.50 L "), std::string::npos);
    EXPECT_NE(path.find(" L 27.00 33.00 L "), std::string::npos);  // knee start −33 dB: still on the diagonal
    EXPECT_TRUE(path.ends_with(" L 59.50 20.17 L 60.00 20.00")) << path.substr(path.size() - 40);
    std::size_t segments = 0;
    for (std::size_t at = path.find(" L "); at != std::string::npos; at = path.find(" L ", at + 1)) ++segments;
    EXPECT_EQ(segments, 120u);
    EXPECT_EQ(path.find("-0.00"), std::string::npos);
    // Output below −60 dB is drawn at the bottom edge; no compression gives
    // the plain diagonal, whose top point is 0, not −0.
    EXPECT_TRUE(compressor_curve_path(params(0.0f, 1.0f, 0.0f)).ends_with(" L 60.00 0.00"));
    EXPECT_EQ(compressor_threshold_path(-30.0f), "M 30.00 0 L 30.00 60");
    EXPECT_EQ(compressor_threshold_path(-75.0f), "M 0.00 0 L 0.00 60");
    EXPECT_EQ(compressor_threshold_path(6.0f), "M 60.00 0 L 60.00 60");
}

TEST(CompressorGraph, HandlesSitOnTheCurve) {
    auto h = compressor_curve_points(params(-20.0f, 4.0f, 0.0f));
    EXPECT_FLOAT_EQ(h[0].x, 40.0f / 60.0f);
    EXPECT_FLOAT_EQ(h[0].y, 20.0f / 60.0f);
    EXPECT_FLOAT_EQ(h[1].x, 1.0f);
    EXPECT_FLOAT_EQ(h[1].y, 15.0f / 60.0f);
    EXPECT_FLOAT_EQ(h[2].x, h[0].x);  // no knee: the knee handle is the threshold's
    EXPECT_FLOAT_EQ(compressor_curve_points(params(-20.0f, 4.0f, 6.0f))[2].x, 37.0f / 60.0f);
    EXPECT_FLOAT_EQ(compressor_curve_points(params(-58.0f, 4.0f, 10.0f))[2].x, 0.0f);
    // A ratio of 1 never raises the curve above the diagonal.
    EXPECT_FLOAT_EQ(compressor_curve_points(params(-20.0f, 1.0f, 0.0f))[1].y, 0.0f);
}

TEST(CompressorGraph, HitTestReachesSixteenPixels) {
    const auto p = params(-20.0f, 4.0f, 0.0f);  // ratio handle at (230, 57.5) on 230 × 230
    EXPECT_EQ(compressor_curve_hit_test(p, 214.0f, 57.5f, 230, 230), kRatioHandle);
    EXPECT_EQ(compressor_curve_hit_test(p, 213.99f, 57.5f, 230, 230), kNoHandle);
    EXPECT_EQ(compressor_curve_hit_test(p, 230.0f, 57.5f + 16.0f, 230, 230), kRatioHandle);
    // Threshold and knee handles coincide: the lower number wins.
    EXPECT_EQ(compressor_curve_hit_test(p, 230.0f * 40 / 60, 230.0f * 20 / 60, 230, 230), kThresholdHandle);
    EXPECT_EQ(compressor_curve_hit_test(p, 230.0f, 57.5f, 0, 230), kNoHandle);
    EXPECT_EQ(compressor_curve_hit_test(p, 230.0f, 57.5f, 230, -1), kNoHandle);
    // The nearest of two handles in reach wins.
    const auto knee = params(-20.0f, 4.0f, 6.0f);  // knee handle 3 dB left of the threshold
    const float step = 230.0f / 60.0f;
    EXPECT_EQ(compressor_curve_hit_test(knee, 230.0f * 37 / 60 + step, 230.0f * 23 / 60, 230, 230), kKneeHandle);
}

TEST(CompressorGraph, RatioDragAtMinusThirty) {
    struct Case {
        float output_db;  // pointer height as an output level
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "1.0"},       {-15.0f, "2.0"},     {-20.0f, "3.0"},     {-29.0f, "20.0"},
        {-29.8f, "Limiter"}, {-30.0f, "Limiter"}, {-60.0f, "Limiter"}, {5.0f, "1.0"},
    };
    const auto p = params(-30.0f, 3.0f, 6.0f);
    for (const Case& c : cases) {
        const auto drag = compressor_drag(kRatioHandle, p, 230.0f, -c.output_db / 60.0f * 230.0f, 230, 230);
        ASSERT_TRUE(drag);
        EXPECT_EQ(drag->ratio_text, c.text) << c.output_db;
        EXPECT_FALSE(drag->threshold_db);
        EXPECT_FALSE(drag->knee_db);
    }
    const auto flat = compressor_drag(kRatioHandle, params(0.0f, 3.0f, 0.0f), 230.0f, 200.0f, 230, 230);
    EXPECT_EQ(flat->ratio_text, "1.0");
}

TEST(CompressorGraph, ThresholdAndKneeDrags) {
    const auto p = params(-30.0f, 3.0f, 6.0f);
    auto right = compressor_drag(kThresholdHandle, p, 500.0f, 0.0f, 230, 230);  // past the edge
    EXPECT_EQ(right->threshold_db, -0.5f);
    EXPECT_EQ(right->knee_db, 1.0f);  // the largest knee at −0.5 is 1
    auto left = compressor_drag(kThresholdHandle, p, -10.0f, 0.0f, 230, 230);
    EXPECT_EQ(left->threshold_db, -59.0f);
    EXPECT_EQ(left->knee_db, 2.0f);
    auto middle = compressor_drag(kThresholdHandle, p, 230.0f * 0.4f, 0.0f, 230, 230);
    EXPECT_EQ(middle->threshold_db, -36.0f);
    EXPECT_FALSE(middle->knee_db);  // 6 still fits: not rewritten
    EXPECT_EQ(compressor_drag(kKneeHandle, p, 230.0f * 0.75f, 0.0f, 230, 230)->knee_db, 0.0f);
    EXPECT_EQ(compressor_drag(kKneeHandle, p, 230.0f * 27 / 60, 0.0f, 230, 230)->knee_db, 6.0f);
    EXPECT_EQ(compressor_drag(kKneeHandle, p, 0.0f, 0.0f, 230, 230)->knee_db, 60.0f);
    EXPECT_FALSE(compressor_drag(kNoHandle, p, 10.0f, 10.0f, 230, 230));
    EXPECT_FALSE(compressor_drag(kKneeHandle, p, 10.0f, 10.0f, 0, 230));
}

}  // namespace
}  // namespace tovu::editor
