#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "loudness/lufs_normalize.hpp"
#include "test_support/loudness_reference.hpp"
#include "tovu/dsp/loudness.hpp"

using namespace tovu::editor;
namespace loud = tovu::dsp;

namespace {

// The true peak as a user reads it, in dBTP.
float tp_db(const std::vector<float>& v, unsigned ch) {
    return 20.0f * std::log10(loud::exact_true_peak(v, ch));
}

// The true peak by its sixteenfold truth, in dBTP.
double truth_db(const std::vector<float>& v, unsigned ch) {
    return 20.0 * std::log10(tovu::test::sixteenfold_true_peak(v, ch, 48000));
}

void scale(std::vector<float>& v, float db) {
    const float f = std::pow(10.0f, db / 20.0f);
    for (float& x : v) x *= f;
}

// Pink-ish noise (a one-pole low pass of white noise plus white), stereo.
std::vector<float> noise(std::size_t frames, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> n(0.0f, 0.2f);
    std::vector<float> v(frames * 2);
    float lp = 0.0f;
    for (std::size_t i = 0; i < v.size(); ++i) {
        lp = 0.97f * lp + 0.03f * n(rng) * 8.0f;
        v[i] = lp + 0.3f * n(rng);
    }
    return v;
}

LufsNote collect(std::vector<std::string>& lines) {
    return [&lines](const std::string& t) {
        lines.push_back(t);
        return true;
    };
}

}  // namespace

TEST(LufsNormalize, WithoutCompressorTheGainIsCappedAtTheCeiling) {
    // 10 s of a 1 kHz tone at −30 LUFS with one click whose true peak is
    // −10 dBTP: +14 dB would pass the −1 dBTP ceiling, so +8.95 dB it is
    // (the ceiling less the measurement's tolerance).
    std::vector<float> v(480000);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = 0.04f * std::sin(2.0f * 3.14159265f * static_cast<float>(i % 48) / 48.0f);
    scale(v, -30.0f - loud::integrated_loudness(v, 1, 48000));
    v[240000] = 0.3f;
    for (int k = 0; k < 3; ++k) v[240000] *= std::pow(10.0f, (-10.0f - tp_db(v, 1)) / 20.0f);
    ASSERT_NEAR(tp_db(v, 1), -10.0f, 0.01f);
    ASSERT_NEAR(loud::integrated_loudness(v, 1, 48000), -30.0f, 0.02f);

    std::vector<std::string> lines;
    const auto out = lufs_normalize(SampleStore(v), 1, 48000, {-16.0f, -1.0f, false}, collect(lines));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->report,
              (std::vector<std::string>{
                  "Gemessen: -30.0 LUFS → Gain +14.0 dB",
                  "Kompressor aus: Gain +14.0 → +8.9 dB gekappt (Decke -1.0 dBTP) – Ergebnis bleibt leiser",
                  "Ergebnis: -21.0 LUFS, True Peak -1.1 dBTP",
                  "Ziel verfehlt: -21.0 statt -16.0 LUFS",
              }));
    EXPECT_EQ(lines.front(), "Messe Integrated LUFS …");
    EXPECT_EQ(lines[2], "Prüfe True Peak …");
    ASSERT_EQ(out->samples.size(), v.size());
    // Under the ceiling by the truth (which reads the one-sample click below
    // its sample: the band it keeps ends short of Nyquist).
    EXPECT_LE(truth_db(out->samples, 1), -1.0);
    EXPECT_NEAR(tp_db(out->samples, 1), -1.05f, 0.02f);
}

TEST(LufsNormalize, CompressorAndLimiterReachTheTargetUnderTheCeiling) {
    const std::vector<float> v = noise(48000 * 20, 3);
    std::vector<std::string> lines;
    const LufsParams p{-9.0f, -1.0f, true, -30.0f, 4.0f, 5.0f, 100.0f, 6.0f};
    const auto out = lufs_normalize(SampleStore(v), 2, 48000, p, collect(lines));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->report.front().rfind("Gemessen: ", 0), 0u);
    EXPECT_EQ(out->report[1].rfind("Pre-Gain ", 0), 0u) << out->report[1];
    EXPECT_EQ(out->report.back().rfind("Ergebnis: ", 0), 0u);
    // Several repetitions, each started again from the compressed range.
    EXPECT_NE(out->report[3].find("→ Korrektur +"), std::string::npos) << out->report[3];
    EXPECT_NEAR(loud::integrated_loudness(out->samples, 2, 48000), -9.0f, kLufsTolerance);
    EXPECT_LE(truth_db(out->samples, 2), -1.0);
}

// A 5.1 range (L R C LFE Ls Rs, the LFE loud) reaches its target as BS.1770
// weighs it, with the file's mask or by the usual order, and as libebur128
// measures it with that layout; every channel at 1.0 would count the LFE.
TEST(LufsNormalize, SurroundChannelsAreWeighed) {
    const std::vector<double> dbfs = {-28, -28, -24, -12, -30, -30};
    std::vector<float> v(48000 * 10 * 6);
    for (std::size_t i = 0; i < v.size() / 6; ++i)
        for (std::size_t c = 0; c < 6; ++c)
            v[i * 6 + c] =
                static_cast<float>(std::pow(10.0, dbfs[c] / 20.0) *
                                   std::sin(2.0 * 3.141592653589793 * (c == 3 ? 60.0 : 1000.0) * i / 48000.0));
    const LufsParams p{-16.0f, -1.0f, false};
    std::vector<std::string> lines;
    const auto out = lufs_normalize(SampleStore(v), 6, 48000, p, collect(lines), loud::bs1770_channel_weights(6, 0x3F));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->report.front(), "Gemessen: -23.0 LUFS → Gain +7.0 dB");
    EXPECT_EQ(out->report.back().rfind("Ergebnis: -16.0 LUFS", 0), 0u) << out->report.back();
    tovu::test::Ebur128 st(ebur128_init(6, 48000, EBUR128_MODE_I));
    const int layout[] = {EBUR128_LEFT,   EBUR128_RIGHT,         EBUR128_CENTER,
                          EBUR128_UNUSED, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND};
    for (unsigned c = 0; c < 6; ++c) ebur128_set_channel(st.get(), c, layout[c]);
    ebur128_add_frames_float(st.get(), out->samples.data(), out->samples.size() / 6);
    double reference = 0.0;
    ebur128_loudness_global(st.get(), &reference);
    EXPECT_NEAR(reference, -16.0, kLufsTolerance);
}

// A target the limiter cannot reach without distorting: the result line is
// measured and the miss is said with both values.
TEST(LufsNormalize, AMissedTargetIsSaid) {
    const std::vector<float> v = noise(48000 * 5, 5);
    const LufsParams p{-3.0f, -1.0f, true, -30.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<std::string> lines;
    const auto out = lufs_normalize(SampleStore(v), 2, 48000, p, collect(lines));
    ASSERT_TRUE(out.has_value());
    ASSERT_GE(out->report.size(), 3u);
    const std::string& result = out->report[out->report.size() - 2];
    ASSERT_TRUE(result.starts_with("Ergebnis: ")) << result;
    const std::string measured = fmt::format("{:.1f}", loud::integrated_loudness(out->samples, 2, 48000));
    EXPECT_TRUE(result.starts_with("Ergebnis: " + measured + " LUFS")) << result;
    EXPECT_EQ(out->report.back(), "Ziel verfehlt: " + measured + " statt -3.0 LUFS");
}

TEST(LufsNormalize, SilenceCancelAndLookAhead) {
    std::vector<std::string> lines;
    EXPECT_EQ(lufs_normalize(SampleStore(std::vector<float>(96000, 0.0f)), 2, 48000, {}, collect(lines)).error(),
              "Signal zu leise für eine LUFS-Messung");

    // Cancel at the first "Messe erneut …" of the limiter stage.
    const std::vector<float> v = noise(48000 * 5, 9);
    const auto cancel_in_limiter = [](const std::string& t) { return t != "Messe erneut …"; };
    const LufsParams p{-6.0f, -1.0f, true, -30.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(lufs_normalize(SampleStore(v), 2, 48000, p, cancel_in_limiter).error(), "Abgebrochen");

    EXPECT_EQ(lufs_progress_text("Podcast", true, {-16.0f, -1.0f, false}),
              "Normalisiere „Podcast“ (Auswahl): -16.0 LUFS, True Peak ≤ -1.0 dBTP, ohne Kompressor …");
    EXPECT_EQ(lufs_progress_text("Radio", false, {-23.0f, -2.5f, true}),
              "Normalisiere „Radio“: -23.0 LUFS, True Peak ≤ -2.5 dBTP …");
    EXPECT_EQ(limiter_look_ahead(48000), 96u);
    EXPECT_EQ(limiter_look_ahead(44100), 88u);
    EXPECT_EQ(limiter_look_ahead(100), 1u);
}

TEST(LufsNormalize, LimiterPassHoldsTheMinimumAheadAndReleases) {
    // Mono, ceiling 0.5, look-ahead 2: the 1.0 frame at index 5 pulls the
    // gain to 0.5 from frame 3 on; after it the gain recovers by the factor.
    std::vector<float> buf(10, 0.25f);
    buf[5] = 1.0f;
    EXPECT_EQ(limiter_pass(buf, 1, 0.5f, 2, 0.5f), 1u);
    EXPECT_EQ(buf[2], 0.25f);
    EXPECT_EQ(buf[3], 0.125f);
    EXPECT_EQ(buf[5], 0.5f);
    EXPECT_EQ(buf[6], 0.25f * 0.75f);  // 1 + (0.5 − 1) · 0.5
    EXPECT_EQ(buf[7], 0.25f * 0.875f);
}
