/*
 * Feeds small hand-built interleaved buffers to the fade, compressor, limiter-gain and
 * channel-mean kernels and compares the results with values worked out by hand. The fades and the
 * compressor change their buffer in place, so a buffer of ones ends up holding the fade gains
 * themselves. The gain and mean kernels leave the input alone and return one value per frame.
 * Comparisons are exact where the arithmetic is, bitwise where NaN or the sign of zero matters,
 * and otherwise within a tolerance, for levels in dB.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "kernels/kernels.hpp"

using namespace tovu::editor;

namespace {

std::vector<float> ones(std::size_t n) {
    return std::vector<float>(n, 1.0f);
}

// Compares bytes because == would call two equal NaNs different and −0 equal to +0. The size check
// comes first, so memcmp stays inside both buffers.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Has no floor and takes no magnitude: 0 gives −infinity and a negative sample NaN, so pass
// positive samples.
float db(float x) {
    return 20.0f * std::log10(x);
}

}  // namespace

// With 101 frames, frame 50 sits at t = 50 / 100 = 0.5 from either end, so one expected value
// serves both directions.
TEST(FadeKernel, GainAtTheMiddleOfA101FrameFadePerCurve) {
    struct Row {
        FadeCurve curve;
        float expected;
        float tolerance;
    };
    // A tolerance of 0 demands the exact float, which 0.5 and 0.25 allow.
    const Row rows[] = {
        {FadeCurve::Linear, 0.5f, 0.0f},  {FadeCurve::Log, 0.7404f, 5e-5f},        {FadeCurve::Exp, 0.25f, 0.0f},
        {FadeCurve::SCurve, 0.5f, 1e-7f}, {FadeCurve::EqualPower, 0.7071f, 5e-5f},
    };
    for (const Row& row : rows) {
        for (const bool fade_in : {true, false}) {
            auto buf = ones(101);
            apply_fade(buf, 1, row.curve, fade_in, {});
            EXPECT_NEAR(buf[50], row.expected, row.tolerance) << static_cast<int>(row.curve);
            EXPECT_EQ(buf[fade_in ? 0 : 100], 0.0f);
            EXPECT_EQ(buf[fade_in ? 100 : 0], 1.0f);
        }
    }
    auto linear = ones(101);
    apply_fade(linear, 1, FadeCurve::Linear, true, {});
    EXPECT_EQ(linear[50], 0.5f);  // exactly
}

TEST(FadeKernel, OneFrameMasksAndPartialFrames) {
    // Two samples in two channels are a single frame, both first and last. The first-frame rule
    // wins: a fade-in silences it, a fade-out leaves it at full level.
    auto in = ones(2);
    apply_fade(in, 2, FadeCurve::Linear, true, {});
    EXPECT_EQ(in, (std::vector<float>{0.0f, 0.0f}));
    auto out = ones(2);
    apply_fade(out, 2, FadeCurve::Exp, false, {});
    EXPECT_EQ(out, (std::vector<float>{1.0f, 1.0f}));

    const std::uint8_t left_only[] = {1, 0};
    auto masked = ones(6);
    apply_fade(masked, 2, FadeCurve::Linear, true, left_only);
    EXPECT_EQ(masked, (std::vector<float>{0.0f, 1.0f, 0.5f, 1.0f, 1.0f, 1.0f}));
    // Channels beyond the mask are faded.
    const std::uint8_t first_off[] = {0};
    auto beyond = ones(6);
    apply_fade(beyond, 2, FadeCurve::Linear, true, first_off);
    EXPECT_EQ(beyond, (std::vector<float>{1.0f, 0.0f, 1.0f, 0.5f, 1.0f, 1.0f}));

    // The samples of an incomplete last frame stay; fewer samples than one
    // frame change nothing.
    auto partial = ones(7);
    // 7 samples in 2 channels make 3 whole frames, so the gains are 0, 0.5 and 1; the odd sample
    // does not lengthen the fade.
    apply_fade(partial, 2, FadeCurve::Linear, true, {});
    EXPECT_EQ(partial, (std::vector<float>{0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f}));
    auto short_range = ones(1);
    apply_fade(short_range, 2, FadeCurve::Linear, true, {});
    EXPECT_EQ(short_range[0], 1.0f);
}

TEST(FadeKernel, CurveNames) {
    EXPECT_EQ(fade_curve_from_name("linear"), FadeCurve::Linear);
    EXPECT_EQ(fade_curve_from_name("log"), FadeCurve::Log);
    EXPECT_EQ(fade_curve_from_name("exp"), FadeCurve::Exp);
    EXPECT_EQ(fade_curve_from_name("equalpower"), FadeCurve::EqualPower);
    EXPECT_EQ(fade_curve_from_name("scurve"), FadeCurve::SCurve);
    EXPECT_EQ(fade_curve_from_name("Linear"), FadeCurve::SCurve);
    EXPECT_EQ(fade_curve_from_name(""), FadeCurve::SCurve);
}

TEST(CompressorKernel, RatioOfOneOrBelowLeavesTheBufferBitForBit) {
    std::vector<float> buf = {0.9f, -0.7f, std::nanf(""), 1.5f, -0.0f, 1e-30f};
    const auto before = buf;
    // The −40 dB threshold lies far below the loud samples, so any compression would show. NaN is
    // neither above nor below 1 and must count as "leave alone" too.
    for (const float ratio : {1.0f, 0.5f, 0.0f, -3.0f, std::nanf("")}) {
        apply_compressor(buf, 2, 48000, {-40.0f, ratio, 0.0f, 0.0f, 0.0f});
        EXPECT_TRUE(same_bits(buf, before)) << ratio;
    }
}

TEST(CompressorKernel, HardKneeWithoutSmoothingFollowsTheStaticCurve) {
    // Frame peaks from −40 to 0 dBFS; threshold −20, ratio 4: below the
    // threshold untouched, above it the amount over is divided by 4.
    std::vector<float> buf;
    std::vector<float> peaks;
    // The loudest frame comes first, so a release time would carry its reduction into the quieter
    // ones; with both times 0 each frame stands alone.
    for (int k = 0; k <= 40; k += 5) {
        const float p = std::pow(10.0f, static_cast<float>(-k) / 20.0f);
        peaks.push_back(p);
        buf.push_back(p);
        buf.push_back(-p / 2.0f);  // the louder channel decides for both
    }
    apply_compressor(buf, 2, 48000, {-20.0f, 4.0f, 0.0f, 0.0f, 0.0f});
    for (std::size_t f = 0; f < peaks.size(); ++f) {
        const float in_db = db(peaks[f]);
        // A peak of −10 dBFS is 10 dB over and comes out at −20 + 10 / 4 = −17.5. At −20 both
        // branches agree, so rounding there does no harm.
        const float expected_db = in_db <= -20.0f ? in_db : -20.0f + (in_db + 20.0f) / 4.0f;
        EXPECT_NEAR(db(buf[2 * f]), expected_db, 1e-3f) << in_db;
        // Shows the linking: in the first frame the quieter channel, at about −6 dBFS, would get
        // only some 10.5 dB of reduction by its own level, not the shared 15 dB.
        EXPECT_NEAR(buf[2 * f + 1], -buf[2 * f] / 2.0f, 1e-7f);
    }
}

TEST(CompressorKernel, SoftKneeSilenceAndAttack) {
    // At the threshold with a 10 dB knee: y = (1/4 − 1) · 5² / 20 = −0.9375 dB.
    std::vector<float> knee = {0.1f};
    apply_compressor(knee, 1, 48000, {-20.0f, 4.0f, 0.0f, 0.0f, 10.0f});
    EXPECT_NEAR(db(knee[0]), -20.9375f, 1e-3f);

    // Silence reads as −200 dBFS and gets no gain change; NaN is ignored.
    std::vector<float> quiet = {0.0f, std::nanf("")};
    apply_compressor(quiet, 2, 48000, {-20.0f, 4.0f, 0.0f, 0.0f, 0.0f});
    // Had the NaN reached the shared gain, 0 · NaN would have made this sample NaN.
    EXPECT_EQ(quiet[0], 0.0f);
    EXPECT_TRUE(std::isnan(quiet[1]));

    // Attack of 1 ms at 1 kHz: the first frame over the threshold gets
    // (1 − e^−1) of the 15 dB reduction.
    std::vector<float> attack = {1.0f, 1.0f};
    // Full scale is 20 dB over, so the target gain is 20 / 4 − 20 = −15 dB. The first frame
    // reaches about −9.5 dB and the second, smoothed further, about −13 dB.
    apply_compressor(attack, 1, 1000, {-20.0f, 4.0f, 1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(db(attack[0]), -15.0f * (1.0f - std::exp(-1.0f)), 1e-3f);
    EXPECT_LT(db(attack[1]), db(attack[0]));
}

TEST(LimiterKernel, GainsAndMeans) {
    const std::vector<float> buf = {0.8f, -0.2f, 0.5f, -0.5f, std::nanf(""), 0.1f, -1.0f, 0.0f};
    // Peaks go by magnitude: 0.5 / 0.8 = 0.625, and −1.0 gives 0.5. A peak equal to the ceiling
    // keeps gain 1, as does the frame whose NaN is skipped.
    const auto g = limiter_frame_gains(buf, 2, 0.5f, 0, 4);
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0], 0.625f);
    EXPECT_EQ(g[1], 1.0f);
    EXPECT_EQ(g[2], 1.0f);
    EXPECT_EQ(g[3], 0.5f);
    EXPECT_EQ(limiter_frame_gains(buf, 2, 0.5f, 1, 3), (std::vector<float>{1.0f, 1.0f}));
    // Zero channels still yield one gain per frame, all 1; reading the buffer as mono would give
    // 0.625 for the first.
    EXPECT_EQ(limiter_frame_gains(buf, 0, 0.5f, 0, 2), (std::vector<float>{1.0f, 1.0f}));

    const auto m = frame_channel_means(buf, 2, 0, 4);
    EXPECT_EQ(m[0], 0.3f);
    EXPECT_EQ(m[1], 0.0f);
    // EXPECT_EQ treats both zeros as equal, so the sign is checked apart: 0.5 − 0.5 is +0, while a
    // frame of −0 samples keeps −0.
    EXPECT_FALSE(std::signbit(m[1]));
    EXPECT_TRUE(std::isnan(m[2]));
    EXPECT_EQ(m[3], -0.5f);
    const std::vector<float> neg_zero = {-0.0f, -0.0f};
    EXPECT_TRUE(std::signbit(frame_channel_means(neg_zero, 2, 0, 1)[0]));
}
