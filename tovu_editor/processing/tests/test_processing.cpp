/*
 * Checks the editor's processing steps and its statistics text against values that can be worked
 * out by hand. Small signals are generated in memory and turned into documents; a test runs an
 * action on one and then looks at the samples, the German status text and the undo depth. Samples
 * are compared bit for bit where they must stay untouched, return after an undo, or match a
 * reference that repeats the same float arithmetic. Tolerances appear where a gain or a meter has
 * rounded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "processing/processing.hpp"
#include "test_support/loudness_reference.hpp"
#include "tovu/dsp/loudness.hpp"

using namespace tovu::editor;

namespace {

// `v` is interleaved, so its size should be a multiple of `channels`. The source format is given
// as 32-bit float with the same rate and channel count as the document.
Document doc_of(std::vector<float> v, std::size_t channels, std::uint32_t rate = 48000) {
    return make_document(SampleStore(std::move(v)), channels, rate,
                         {rate, static_cast<std::uint16_t>(channels), 32, true});
}

// Stereo test signal with distinct values in every sample.
std::vector<float> ramp(std::size_t frames) {
    // The left channel runs from about -0.24 to 0.26 and the right from about -0.32 to 0.28. The
    // added offsets give remove_dc_offset something to remove, and unlike channels make a swap or
    // a mono sum visible.
    std::vector<float> v;
    for (std::size_t i = 0; i < frames; ++i) {
        v.push_back(0.25f * std::sin(static_cast<float>(i) * 0.1f) + 0.01f);
        v.push_back(-0.3f * std::cos(static_cast<float>(i) * 0.07f) - 0.02f);
    }
    return v;
}

}  // namespace

// Each action runs on a fresh document, once on the whole file and once on a selection, and must
// leave exactly one history step that undo and redo reproduce bit for bit.
TEST(Processing, EveryActionIsOneStepUndoneAndRedoneBitExact) {
    const std::vector<std::function<void(Document&)>> actions = {
        [](Document& d) { EXPECT_EQ(apply_gain_action(d, -6.0f, 0), "Gain -6.0 dB angewandt"); },
        [](Document& d) { EXPECT_EQ(apply_gain_action(d, 3.25f, 2), "Gain +3.2 dB angewandt"); },
        [](Document& d) { (void)remove_dc_offset(d, 0); },
        [](Document& d) { EXPECT_EQ(swap_channels(d), "Kanäle getauscht"); },
        [](Document& d) { EXPECT_EQ(mono_sum(d), "Mono-Summe gebildet"); },
        [](Document& d) { EXPECT_TRUE(peak_normalize(d, -1.0f).applied); },
        [](Document& d) { EXPECT_TRUE(true_peak_normalize(d, -1.0f).applied); },
    };
    const std::vector<float> original = ramp(3000);
    for (const bool with_selection : {false, true}) {
        for (std::size_t k = 0; k < actions.size(); ++k) {
            Document d = doc_of(original, 2);
            // The ends are given right to left on purpose; the range still means frames 100 to
            // 2499, which are samples 200 to 4999 of the interleaved data.
            if (with_selection) d.selection = FrameRange{2500, 100};
            actions[k](d);
            EXPECT_EQ(d.history.depth(), 1u) << k;
            EXPECT_EQ(d.frames(), 3000u);
            // Guards against an action that records a step but changes nothing, which would pass
            // the undo checks below.
            EXPECT_FALSE(d.samples.same_bits(original)) << k;
            if (with_selection) {
                // The 100 frames before the selection and the 500 after it (samples 5000 to 5999)
                // must keep their bits.
                EXPECT_TRUE(d.samples.slice(0, 200).same_bits(SampleStore(std::span(original).first(200))));
                EXPECT_TRUE(d.samples.slice(5000, 1000).same_bits(SampleStore(std::span(original).subspan(5000))));
            }
            // Copied before the undo, because the redo below has to restore this state and not
            // merely something close to it.
            const std::vector<float> after = d.samples.to_vector();
            ASSERT_TRUE(undo_document(d));
            EXPECT_TRUE(d.samples.same_bits(original)) << k;
            ASSERT_TRUE(redo_document(d));
            EXPECT_TRUE(d.samples.same_bits(after)) << k;
        }
    }
}

TEST(Processing, GainAndChannelActionsChangeTheRightSamples) {
    Document d = doc_of({0.5f, 0.25f, -0.5f, 1.0f}, 2);
    (void)apply_gain_action(d, 0.0f, 1);
    EXPECT_EQ(d.history.depth(), 1u);  // 0 dB still records a step
    EXPECT_TRUE(d.samples.same_bits(std::vector<float>{0.5f, 0.25f, -0.5f, 1.0f}));
    (void)apply_gain_action(d, -6.0206f, 1);  // "Links" only
    // -6.0206 dB is a factor of 0.5, so the left 0.5 becomes 0.25 within rounding. The right
    // samples are compared exactly, since they must not be multiplied at all.
    const auto g = d.samples.to_vector();
    EXPECT_NEAR(g[0], 0.25f, 1e-5f);
    EXPECT_EQ(g[1], 0.25f);
    EXPECT_EQ(g[3], 1.0f);

    // With three channels the swap exchanges the first two of each frame and leaves the third: 1 2
    // 3 becomes 2 1 3.
    Document s = doc_of({1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}, 3);
    (void)swap_channels(s);
    EXPECT_EQ(s.samples.to_vector(), (std::vector<float>{2.0f, 1.0f, 3.0f, 5.0f, 4.0f, 6.0f}));
    (void)mono_sum(s);
    // Every channel receives the mean of its frame: (2+1+3)/3 = 2 and (5+4+6)/3 = 5.
    EXPECT_EQ(s.samples.to_vector(), (std::vector<float>{2.0f, 2.0f, 2.0f, 5.0f, 5.0f, 5.0f}));

    // A mono document has no pair to swap or sum, so both actions return no status and must not
    // leave an empty step in the history.
    Document mono = doc_of({0.1f, 0.2f}, 1);
    EXPECT_FALSE(swap_channels(mono));
    EXPECT_FALSE(mono_sum(mono));
    EXPECT_EQ(mono.history.depth(), 0u);
}

TEST(Processing, DcOffsetOfTheLeftChannelReportsTheLargestMean) {
    std::vector<float> v;
    // The ±0.3 alternation cancels over 1000 frames, which leaves a mean of 0.01 on the left and
    // -0.02 on the right.
    for (int i = 0; i < 1000; ++i) {
        const float s = (i % 2 == 0) ? 0.3f : -0.3f;
        v.push_back(s + 0.01f);
        v.push_back(s - 0.02f);
    }
    Document d = doc_of(v, 2);
    // Channel 1 is the left one. The text still gives 0.02000, the larger magnitude of the two
    // means, although the right channel is not corrected, as the loop below confirms.
    EXPECT_EQ(remove_dc_offset(d, 1), "DC-Offset entfernt (max. 0.02000)");
    const auto out = d.samples.to_vector();
    double left = 0.0;
    for (std::size_t i = 0; i < out.size(); i += 2) {
        left += out[i];
        EXPECT_EQ(out[i + 1], v[i + 1]);
    }
    EXPECT_NEAR(left / 1000.0, 0.0, 1e-6);
}

TEST(Processing, PeakAndTruePeakNormalisation) {
    std::vector<float> v(4800);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
    // The sampled sine need not hit its crest, so this pins the peak at exactly 0.5, or -6.02
    // dBFS. Reaching -1 dBFS then takes +5.02 dB, shown as +5.0. The negative sign makes sure that
    // magnitude counts.
    v[100] = -0.5f;
    Document d = doc_of(v, 1);
    const NormalizeOutcome out = peak_normalize(d, -1.0f);
    EXPECT_EQ(out.status, "Peak auf -1.0 dBFS normalisiert (+5.0 dB)");
    EXPECT_EQ(out.log_message, "Peak-Normalisierung (im Editor)");
    EXPECT_EQ(out.log_detail, "Ziel -1.0 dBFS, Gain +5.0 dB");
    EXPECT_NEAR(20.0f * std::log10(std::fabs(d.samples.at(100))), -1.0f, 1e-4f);

    // A peak already at the target records a step of +0.0 dB.
    const NormalizeOutcome again = peak_normalize(d, -1.0f);
    EXPECT_TRUE(again.applied);
    EXPECT_EQ(again.status, "Peak auf -1.0 dBFS normalisiert (+0.0 dB)");
    EXPECT_EQ(d.history.depth(), 2u);

    // True peak: an inter-sample peak above the sample peak, and dense noise
    // (whose peaks the fourfold grid reads off by hundredths of a dB), are
    // brought to the target with the true peak by its sixteenfold truth at
    // or below it, within the measurement's tolerance.
    std::vector<float> tp;
    // Four samples a cycle, shifted by 45 degrees: the samples sit at ±0.636 (-3.9 dBFS) while the
    // wave between them reaches 0.9 (-0.9 dBFS). Going by the sample peak would overshoot the
    // target by 3 dB.
    for (int i = 0; i < 4800; ++i)
        tp.push_back(0.9f * std::sin(3.14159265f / 2.0f * static_cast<float>(i) + 0.785398f));
    // Four seconds of stereo at 48 kHz.
    std::vector<float> noise(48000 * 2 * 4);
    std::uint32_t seed = 7;
    for (float& x : noise) {
        // Unsigned arithmetic wraps modulo 2^32, and with the fixed seed the noise is the same on
        // every run.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly and are scaled to the range from -1 up to, but not
        // including, 1.
        x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    // The literals decay to const char*, which gives both tuples one type in spite of their
    // different lengths and lets printf take the name directly.
    for (const auto& [name, samples, channels] :
         {std::tuple{"sine between the samples", tp, 1u}, std::tuple{"dense noise", noise, 2u}}) {
        Document t = doc_of(samples, channels);
        const NormalizeOutcome tout = true_peak_normalize(t, -2.0f);
        ASSERT_TRUE(tout.applied) << name;
        // rfind with position 0 tests for a prefix; the gain that follows in the text is left
        // open.
        EXPECT_EQ(tout.status.rfind("True Peak auf -2.0 dBTP normalisiert (", 0), 0u) << name;
        EXPECT_EQ(tout.log_message, "True-Peak-Normalisierung (im Editor)");
        const double truth =
            20.0 * std::log10(tovu::test::sixteenfold_true_peak(t.samples.to_vector(), channels, 48000));
        std::printf("[ceiling] %-26s | ceiling -2.000 dBTP | 16-fold truth %+.3f dBTP\n", name, truth);
        // The two bounds belong together: the first forbids passing the ceiling, the second stops
        // a normaliser that stays under it by being far too quiet.
        EXPECT_LE(truth, -2.0) << name;
        EXPECT_GE(truth, -2.0 - 2 * tovu::dsp::kTruePeakToleranceDb) << name;
    }

    // Both functions share one signature, so one loop covers them. No finite gain lifts a peak of
    // zero to the target, hence silence and an empty document are refused without a history step.
    for (auto* f : {&peak_normalize, &true_peak_normalize}) {
        Document silent = doc_of(std::vector<float>(100, 0.0f), 2);
        const NormalizeOutcome s = f(silent, -1.0f);
        EXPECT_FALSE(s.applied);
        EXPECT_EQ(s.status, "Nur Stille – nichts zu normalisieren");
        EXPECT_EQ(silent.history.depth(), 0u);
        Document empty = doc_of({}, 2);
        EXPECT_FALSE(f(empty, -1.0f).applied);
    }
}

// The statistics of a 5.1 document weigh its channels as BS.1770 does: the
// LFE left out, the surrounds at 1.41; by the file's channel mask or, without
// one, by the usual order. Four channels weigh every channel alike.
TEST(Processing, StatisticsWeighTheChannelsOfASurroundLayout) {
    // For 1 kHz tones the K-weighting gain and the constant of BS.1770 cancel, so the loudness is
    // the weighted sum of mean squares: (2·10^-2.8 + 10^-2.4 + 2·1.41·10^-3) / 2 = 0.00499, or
    // -23.0 LUFS. The loud fourth channel would swamp this if it were counted.
    const std::vector<double> dbfs = {-28, -28, -24, -6, -30, -30};  // the fourth a 60 Hz LFE
    std::vector<float> v(48000 * 10 * 6);
    for (std::size_t i = 0; i < v.size() / 6; ++i)
        for (std::size_t c = 0; c < 6; ++c)
            v[i * 6 + c] =
                static_cast<float>(std::pow(10.0, dbfs[c] / 20.0) *
                                   std::sin(2.0 * 3.141592653589793 * (c == 3 ? 60.0 : 1000.0) * i / 48000.0));
    const auto integrated = [](const Document& d) {
        const std::string text = loudness_statistics_text(d);
        // 12 is the length of "Integrated: ", so the result is the bare number before " LUFS".
        const auto at = text.find("Integrated: ");
        return text.substr(at + 12, text.find(" LUFS", at) - at - 12);
    };
    // 0 stands for a file without a mask and falls back to the usual order; all three cases must
    // lead to the same weights.
    for (const std::uint32_t mask : {0u, 0x3Fu, 0x60Fu}) {
        Document d = make_document(SampleStore(v), 6, 48000, {48000, 6, 24, false, mask});
        EXPECT_EQ(integrated(d), "-23.0") << mask;
    }
    // A mask without an LFE (front, back and side pairs): the fourth
    // channel is a surround and counts.
    EXPECT_NE(integrated(make_document(SampleStore(v), 6, 48000, {48000, 6, 24, false, 0x633})), "-23.0");
    // Four channels have no usual layout: every channel at 1.0.
    std::vector<float> four;
    // Keeps the first four channels of each frame. The fourth, at -6 dBFS, now counts and moves
    // the result far from -23.0.
    for (std::size_t i = 0; i < v.size() / 6; ++i) four.insert(four.end(), v.begin() + 6 * i, v.begin() + 6 * i + 4);
    EXPECT_NE(integrated(make_document(SampleStore(four), 4, 48000, {48000, 4, 24, false, 0})), "-23.0");
}

TEST(Processing, StatisticsTextOfAFixture) {
    // 1 s of a 1 kHz sine at half scale with one run of 100 full-scale
    // frames: one clipping place.
    std::vector<float> v(48000);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = 0.5f * std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(i) / 48000.0f);
    for (std::size_t i = 24000; i < 24100; ++i) v[i] = 1.0f;
    Document d = doc_of(v, 1);
    // The mean square is about 0.125 from the sine plus 100/48000 from the run, 0.1268 in all,
    // which is -8.97 dB. The true peak lies above 0 dBTP because the band-limited wave overshoots
    // at the edges of the run.
    EXPECT_EQ(loudness_statistics_text(d),
              "Statistik (Ganze Datei):\n\nDauer: 0:01.000 (48000 Frames)\nPeak: 0.00 dBFS\nTrue Peak: 1.15 dBTP\n"
              "RMS: -8.97 dBFS\nIntegrated: -9.0 LUFS\nClipping-Stellen (|s| ≥ 0,999): 1");

    // Again right to left, and wholly inside the full-scale run: 50 frames of 1.0 give an RMS of 0
    // dB. About 1 ms is far shorter than the 400 ms block of BS.1770, so Integrated shows its
    // floor of -70.0.
    d.selection = FrameRange{24050, 24000};
    EXPECT_EQ(loudness_statistics_text(d),
              "Statistik (Auswahl):\n\nDauer: 0:00.001 (50 Frames)\nPeak: 0.00 dBFS\nTrue Peak: 1.11 dBTP\n"
              "RMS: 0.00 dBFS\nIntegrated: -70.0 LUFS\nClipping-Stellen (|s| ≥ 0,999): 1");

    // Without samples the levels show fixed floors instead of an infinity or NaN in the text.
    Document empty = doc_of({}, 2);
    EXPECT_EQ(loudness_statistics_text(empty),
              "Statistik (Ganze Datei):\n\nDauer: 0:00.000 (0 Frames)\nPeak: -200.00 dBFS\nTrue Peak: -200.00 dBTP\n"
              "RMS: -200.00 dBFS\nIntegrated: -70.0 LUFS\nClipping-Stellen (|s| ≥ 0,999): 0");

    EXPECT_EQ(statistics_duration_text(61234, 1000), "1:01.234");
    // A rate of 0 counts as 1, so 5 frames read as 5 seconds and nothing is divided by zero.
    EXPECT_EQ(statistics_duration_text(5, 0), "0:05.000");
}

TEST(Processing, RmsOfAnHourLongFullScaleSineIsMinus3Db) {
    // 1 h at 8 kHz: 28.8 million samples, far beyond where a float sum of
    // squares stops growing.
    std::vector<float> v(std::size_t{8000} * 3600);
    // One cycle in eight samples. The squares 0, 0.5, 1, 0.5 average 0.5, which is -3.01 dB.
    const float pattern[8] = {0.0f, 0.70710677f, 1.0f, 0.70710677f, 0.0f, -0.70710677f, -1.0f, -0.70710677f};
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = pattern[i % 8];
    Document d = doc_of(std::move(v), 1, 8000);
    const std::string text = loudness_statistics_text(d);
    EXPECT_NE(text.find("\nRMS: -3.01 dBFS\n"), std::string::npos) << text;
    // Minutes are not carried into hours, so an hour reads 60:00.000.
    EXPECT_NE(text.find("Dauer: 60:00.000 (28800000 Frames)"), std::string::npos) << text;
}

TEST(Processing, FadeOfTheSelection) {
    // 101 frames, so that one frame remains behind the selection of 100.
    const std::vector<float> original(2 * 101, 1.0f);
    Document d = doc_of(original, 2);
    // Without a selection there is nothing to fade and no status comes back.
    EXPECT_FALSE(fade_selection(d, FadeCurve::Linear, true, 0));
    d.selection = FrameRange{100, 0};  // right to left: still rises towards frame 99
    d.cursor = 7;
    // The preview returns the faded samples, interleaved and with the other channel unchanged, but
    // leaves the document alone: the revision stays 0.
    const auto preview = faded_selection(d, FadeCurve::Linear, true, 1);
    ASSERT_TRUE(preview);
    EXPECT_EQ((*preview)[0], 0.0f);
    EXPECT_EQ((*preview)[1], 1.0f);
    EXPECT_EQ(d.revision, 0u);
    EXPECT_EQ(fade_selection(d, FadeCurve::SCurve, true, 1), "Fade-in (S-Kurve) angewandt");
    EXPECT_EQ(d.history.depth(), 1u);
    EXPECT_EQ(d.selection, (FrameRange{0, 100}));
    EXPECT_EQ(d.cursor, 7u);
    const auto v = d.samples.to_vector();
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 1.0f);        // right channel untouched
    EXPECT_EQ(v[2 * 100], 1.0f);  // outside the selection
    ASSERT_TRUE(undo_document(d));
    EXPECT_TRUE(d.samples.same_bits(original));

    // One frame: a linear fade-in silences it; a fade-out keeps it.
    Document one = doc_of({0.5f}, 1);
    one.selection = FrameRange{0, 1};
    EXPECT_EQ(fade_selection(one, FadeCurve::Linear, false, 0), "Fade-out (Linear) angewandt");
    EXPECT_EQ(one.samples.at(0), 0.5f);
    (void)fade_selection(one, FadeCurve::Linear, true, 0);
    EXPECT_EQ(one.samples.at(0), 0.0f);
    // "Rechts" on mono fades nothing but records the step.
    Document mono = doc_of({0.5f, 0.5f}, 1);
    mono.selection = FrameRange{0, 2};
    (void)fade_selection(mono, FadeCurve::Exp, true, 2);
    EXPECT_EQ(mono.history.depth(), 1u);
    EXPECT_EQ(mono.samples.at(0), 0.5f);
    // The names are C strings; EXPECT_EQ would compare their addresses instead of their text.
    EXPECT_STREQ(fade_curve_name(FadeCurve::Log), "Logarithmisch");
    EXPECT_STREQ(fade_curve_name(FadeCurve::EqualPower), "Equal-Power");
    EXPECT_STREQ(fade_curve_name(FadeCurve::Exp), "Exponentiell");
}

TEST(Processing, LongRangesDoneInBlocksEqualOnePass) {
    // 1.5 million stereo frames: three blocks of the parallel copy.
    std::vector<float> v(3000000);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::sin(static_cast<float>(i) * 1e-3f);
    Document d = doc_of(v, 2);
    // The selection leaves out the first and the last frame, so it does not line up with the start
    // of the data.
    d.selection = FrameRange{1, 1499999};
    (void)fade_selection(d, FadeCurve::EqualPower, false, 2);
    std::vector<float> expected = v;
    const std::uint8_t right[] = {0, 1};
    // The reference fades the same 1499998 frames in a single call, with the mask picking the
    // right channel. A block that began its curve anew instead of continuing at its place in the
    // selection would differ here.
    apply_fade(std::span<float>(expected).subspan(2, 2 * 1499998), 2, FadeCurve::EqualPower, false, right);
    EXPECT_TRUE(d.samples.same_bits(expected));

    Document g = doc_of(v, 2);
    (void)apply_gain_action(g, -6.0f, 1);
    // Bit equality holds only if the factor is computed in float by the same formula; a factor
    // from double could differ in its last bit.
    const float f = std::pow(10.0f, -6.0f / 20.0f);
    std::vector<float> gained = v;
    for (std::size_t i = 0; i < gained.size(); i += 2) gained[i] *= f;
    EXPECT_TRUE(g.samples.same_bits(gained));
}
