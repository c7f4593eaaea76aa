#include "tovu/dsp/classify.hpp"

#include <gtest/gtest.h>

#include "tovu/dsp/fft.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

using namespace tovu::dsp;

namespace {

std::vector<float> sine(double hz, std::uint32_t rate, std::size_t count, double amp = 0.5) {
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; ++i)
        x[i] = static_cast<float>(amp * std::sin(2.0 * std::numbers::pi * hz * double(i) / double(rate)));
    return x;
}

FrameFeatures analyse(const std::vector<float>& x, std::uint32_t rate) {
    FrameAnalyzer an(rate);
    an.push(x);
    return std::move(an).finish();
}

// Frame features built by hand: n frames of the given level and pitch.
FrameFeatures synthetic_frames(std::size_t n, float rms, float pitch) {
    FrameFeatures f;
    for (std::size_t i = 0; i < n; ++i) {
        f.rms.push_back(rms);
        f.zcr.push_back(0.1f);
        f.spectral_flux.push_back(0.0f);
        f.pitch_hz.push_back(pitch);
        f.pitch_steady.push_back(i > 0 && pitch > 0.0f);
    }
    return f;
}

}  // namespace

TEST(FrameAnalyzer, FrameCountFollowsHop) {
    struct Case {
        std::size_t samples, frames;
    };
    for (const Case c : {Case{0, 0}, Case{2047, 0}, Case{2048, 1}, Case{3071, 1}, Case{3072, 2}, Case{10240, 9}}) {
        const FrameFeatures f = analyse(std::vector<float>(c.samples, 0.25f), 48000);
        EXPECT_EQ(f.size(), c.frames) << c.samples;
        EXPECT_EQ(f.zcr.size(), c.frames);
        EXPECT_EQ(f.spectral_flux.size(), c.frames);
        EXPECT_EQ(f.pitch_hz.size(), c.frames);
        EXPECT_EQ(f.pitch_steady.size(), c.frames);
    }
}

TEST(FrameAnalyzer, ChunkedPushesGiveTheSameFeaturesAsOne) {
    std::vector<float> x = sine(440.0, 48000, 48000);
    const std::vector<float> tail = sine(1250.0, 48000, 20000, 0.2);
    x.insert(x.end(), tail.begin(), tail.end());
    const FrameFeatures whole = analyse(x, 48000);

    FrameAnalyzer an(48000);
    const std::size_t steps[] = {1, 2047, 1, 5000, 333, 9999, 1024, 777};
    for (std::size_t pos = 0, i = 0; pos < x.size(); ++i) {
        const std::size_t k = std::min(steps[i % std::size(steps)], x.size() - pos);
        an.push(std::span(x).subspan(pos, k));
        pos += k;
    }
    EXPECT_LT(an.pending_samples(), kFrameLen);
    const FrameFeatures split = std::move(an).finish();
    EXPECT_EQ(split.rms, whole.rms);
    EXPECT_EQ(split.zcr, whole.zcr);
    EXPECT_EQ(split.spectral_flux, whole.spectral_flux);
    EXPECT_EQ(split.pitch_hz, whole.pitch_hz);
    EXPECT_EQ(split.pitch_steady, whole.pitch_steady);
}

void expect_same_features(const FrameFeatures& got, const FrameFeatures& want, const char* what) {
    EXPECT_EQ(got.rms, want.rms) << what;
    EXPECT_EQ(got.zcr, want.zcr) << what;
    EXPECT_EQ(got.spectral_flux, want.spectral_flux) << what;
    EXPECT_EQ(got.pitch_hz, want.pitch_hz) << what;
    EXPECT_EQ(got.pitch_steady, want.pitch_steady) << what;
}

// Split over threads, each stretch of frames is primed with the frame before
// it: every series comes out bit for bit as from one thread, also where a
// stretch begins right after silence (the flux comparison restarts there)
// and when the pushes are split anyhow.
TEST(FrameAnalyzer, ThreadsGiveTheSameFeaturesAsOne) {
    std::vector<float> x;
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    for (int part = 0; part < 24; ++part) {
        std::vector<float> p = sine(110.0 * (1 + part % 7), 48000, 24000 + 997 * static_cast<std::size_t>(part), 0.3);
        if (part % 5 == 2) std::fill(p.begin(), p.end(), 0.0f);
        if (part % 3 == 1)
            for (float& v : p) v += noise(rng);
        x.insert(x.end(), p.begin(), p.end());
    }
    const FrameFeatures one = analyse(x, 48000);
    ASSERT_GT(one.size(), 8u * 64u);  // enough frames for eight stretches

    for (unsigned threads : {2u, 3u, 8u, 0u}) expect_same_features(analyse_frames(x, 48000, threads), one, "whole");

    FrameAnalyzer an(48000, 8);
    std::size_t pos = 0;
    for (std::size_t step : {std::size_t{100000}, std::size_t{1}, std::size_t{3071}, std::size_t{250000}}) {
        an.push(std::span(x).subspan(pos, step));
        pos += step;
        // The frames so far are readable between pushes.
        EXPECT_EQ(an.features().size(), pos < kFrameLen ? 0 : (pos - kFrameLen) / kFrameHop + 1);
    }
    an.push(std::span(x).subspan(pos));
    expect_same_features(std::move(an).finish(), one, "pieces");
}

// Several analyzers at once share the process's worker threads: a thread
// often starts late or is held up, and the others take over the rest of its
// frames, each time at another frame. Every caller still gets the features of
// one thread, over several large pushes in a row (each carrying on from the
// last frame of the one before).
TEST(FrameAnalyzer, ConcurrentCallersGetTheSameFeaturesAsOneThread) {
    std::vector<float> x;
    for (int part = 0; part < 40; ++part) {
        std::vector<float> p = sine(97.0 * (1 + part % 9), 48000, 40000 + 1733 * static_cast<std::size_t>(part), 0.3);
        if (part % 6 == 4) std::fill(p.begin(), p.end(), 0.0f);
        x.insert(x.end(), p.begin(), p.end());
    }
    const FrameFeatures one = analyse(x, 48000);
    ASSERT_GT(one.size(), 8u * 3u * 64u);  // pushes of a third run on all eight threads

    std::vector<FrameFeatures> got(4);
    std::vector<std::thread> callers;
    for (std::size_t c = 0; c < got.size(); ++c) {
        callers.emplace_back([&, c] {
            for (int round = 0; round < 3; ++round) {
                FrameAnalyzer an(48000, 8);
                const std::size_t third = x.size() / 3 + 577 * c;
                an.push(std::span(x).first(third));
                an.push(std::span(x).subspan(third, third));
                an.push(std::span(x).subspan(2 * third));
                got[c] = std::move(an).finish();
                if (got[c].rms != one.rms || got[c].spectral_flux != one.spectral_flux ||
                    got[c].pitch_steady != one.pitch_steady)
                    return;
            }
        });
    }
    for (auto& t : callers) t.join();
    for (const FrameFeatures& f : got) expect_same_features(f, one, "concurrent callers");
}

// A live reader takes the frames after every push and keeps them elsewhere;
// what it takes, joined, is the analysis of the whole (the frame after a
// take is still compared with the one before it).
TEST(FrameAnalyzer, TakenFramesJoinToTheWholeAnalysis) {
    std::vector<float> x;
    for (int part = 0; part < 12; ++part) {
        std::vector<float> p = sine(150.0 * (1 + part % 5), 48000, 30000 + 1013 * static_cast<std::size_t>(part), 0.4);
        if (part % 4 == 3) std::fill(p.begin(), p.end(), 0.0f);
        x.insert(x.end(), p.begin(), p.end());
    }
    const FrameFeatures one = analyse(x, 48000);
    for (unsigned threads : {1u, 8u}) {
        FrameAnalyzer an(48000, threads);
        FrameFeatures joined;
        std::mt19937 rng(threads);
        for (std::size_t pos = 0; pos < x.size();) {
            const std::size_t n = std::min<std::size_t>(1 + rng() % 90000, x.size() - pos);
            an.push(std::span(x).subspan(pos, n));
            pos += n;
            FrameFeatures part = an.take_features();
            EXPECT_EQ(an.features().size(), 0u);
            joined.append(part);
        }
        expect_same_features(joined, one, threads == 1 ? "taken, one thread" : "taken, eight threads");
    }
}

TEST(FrameAnalyzer, SilenceHasNoLevelPitchOrFluxAndIsAnInvalidBlock) {
    const FrameFeatures f = analyse(std::vector<float>(48000 * 2, 0.0f), 48000);
    ASSERT_EQ(f.size(), 92u);
    for (std::size_t i = 0; i < f.size(); ++i) {
        EXPECT_EQ(f.rms[i], 0.0f);
        EXPECT_EQ(f.zcr[i], 0.0f);
        EXPECT_EQ(f.spectral_flux[i], 0.0f);
        EXPECT_EQ(f.pitch_hz[i], 0.0f);
        EXPECT_FALSE(f.pitch_steady[i]);
    }
    const BlockFeatures b = block_features(f, 0, f.size(), frames_per_second(48000));
    EXPECT_FALSE(b.valid);
    EXPECT_EQ(b.pause_ratio, 0.0f);
    EXPECT_EQ(b.tonality, 0.0f);
}

TEST(FrameAnalyzer, SteadyToneHasItsPitchLevelAndZeroCrossings) {
    const std::uint32_t rate = 48000;
    const FrameFeatures f = analyse(sine(440.0, rate, rate * 2), rate);
    ASSERT_EQ(f.size(), 92u);
    for (std::size_t i = 0; i < f.size(); ++i) {
        EXPECT_NEAR(f.pitch_hz[i], 440.0f, 2.0f) << i;
        EXPECT_EQ(f.pitch_steady[i], i > 0) << i;
        EXPECT_NEAR(f.rms[i], 0.5f / std::numbers::sqrt2_v<float>, 2e-3f);
        EXPECT_NEAR(f.zcr[i], 2.0f * 440.0f / 48000.0f, 1.5f / 2047.0f);
    }
    const BlockFeatures b = block_features(f, 0, f.size(), frames_per_second(rate));
    ASSERT_TRUE(b.valid);
    EXPECT_EQ(b.pause_ratio, 0.0f);
    EXPECT_NEAR(b.tonality, 1.0f, 0.02f);
    EXPECT_LT(b.vibrato_cents, 1.0f);
    EXPECT_LT(b.mod4hz, 0.3f);
    EXPECT_EQ(block_kind(b), BlockKind::Music);
}

// Zero crossings are counted exactly: a change between a value below zero
// and one not below zero (−0 counts as zero, a value that is not a number as
// below), between neighbours 0…2047 of the frame, wherever they fall; the
// level is the exact RMS of the raw samples.
TEST(FrameAnalyzer, CountsEveryZeroCrossingOfTheFrameExactly) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<float> frame;
        std::size_t crossings;
    };
    auto pattern = [](auto sign_of) {
        std::vector<float> x(kFrameLen);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = sign_of(i) ? 0.25f : -0.25f;
        return x;
    };
    auto with = [](std::vector<float> x, std::initializer_list<std::pair<std::size_t, float>> set) {
        for (const auto& [i, v] : set) x[i] = v;
        return x;
    };
    const std::vector<float> positive(kFrameLen, 0.25f);
    const Case cases[] = {
        {"all positive", positive, 0},
        {"every sample", pattern([](std::size_t i) { return i % 2 == 0; }), kFrameLen - 1},
        {"first below", with(positive, {{0, -0.25f}}), 1},
        {"last below", with(positive, {{kFrameLen - 1, -0.25f}}), 1},
        {"across steps of eight", with(positive, {{7, -0.25f}, {8, -0.25f}, {15, -0.25f}, {16, -0.25f}}), 4},
        {"runs of three", pattern([](std::size_t i) { return i / 3 % 2 == 0; }), (kFrameLen - 1) / 3},
        {"minus zero", with(positive, {{100, -0.0f}, {101, 0.0f}}), 0},
        {"not a number", with(positive, {{500, nan}, {1000, nan}, {1001, nan}}), 4},
    };
    for (const Case& c : cases) {
        const FrameFeatures f = analyse(c.frame, 48000);
        ASSERT_EQ(f.size(), 1u) << c.what;
        EXPECT_EQ(f.zcr[0], static_cast<float>(c.crossings) / 2047.0f) << c.what;
    }
    EXPECT_EQ(analyse(pattern([](std::size_t i) { return i % 5 != 0; }), 48000).rms[0], 0.25f);
}

// A frame has a pitch when its loudest bin between 60 Hz and 4 kHz stands
// above four times the mean of those bins, summed in order in single
// precision; also for a tone just above or just below that threshold in
// noise, where summing in another order could tip the decision.
TEST(FrameAnalyzer, PitchNeedsAPeakAboveFourTimesTheMeanEvenAtTheThreshold) {
    // One frame: a tone of amplitude `a` in fixed noise.
    auto frame = [](std::uint32_t rate, double hz, std::uint32_t seed, double a) {
        std::vector<float> x(kFrameLen);
        std::mt19937 rng(seed);
        std::normal_distribution<float> noise(0.0f, 0.2f);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = noise(rng) + static_cast<float>(a * std::sin(2.0 * std::numbers::pi * hz * double(i) / rate));
        return x;
    };
    // The rule applied to the Hann-windowed frame's magnitudes.
    tovu::dsp::FftPlan plan(kFrameLen);
    auto above_threshold = [&](const std::vector<float>& x, std::uint32_t rate) {
        std::vector<float> w(kFrameLen);
        const float two_pi = 2.0f * std::numbers::pi_v<float>;
        for (std::size_t i = 0; i < kFrameLen; ++i)
            w[i] =
                x[i] * (0.5f * (1.0f - std::cos(two_pi * static_cast<float>(i) / static_cast<float>(kFrameLen - 1))));
        const std::vector<float> mag = tovu::dsp::fft_magnitude(plan, w);
        const float bin_hz = static_cast<float>(rate) / static_cast<float>(kFrameLen);
        const auto lo = static_cast<std::size_t>(std::max(std::ceil(60.0f / bin_hz), 1.0f));
        const auto hi = static_cast<std::size_t>(std::min(std::floor(4000.0f / bin_hz), float(mag.size() - 2)));
        float sum = 0.0f;
        for (std::size_t i = lo; i < hi; ++i) sum += mag[i];
        const float peak = *std::max_element(mag.begin() + static_cast<std::ptrdiff_t>(lo),
                                             mag.begin() + static_cast<std::ptrdiff_t>(hi));
        return peak > 4.0f * std::max(sum / static_cast<float>(hi - lo), 1e-9f);
    };
    struct Case {
        std::uint32_t rate;
        double hz;
        std::uint32_t seed;
    };
    for (const Case c : {Case{48000, 440.0, 1}, Case{44100, 1234.5, 2}, Case{8000, 301.0, 3}, Case{96000, 2500.0, 4}}) {
        // Halve the gap between an amplitude without a pitch and one with.
        double quiet = 0.0, loud = 1.0;
        ASSERT_FALSE(above_threshold(frame(c.rate, c.hz, c.seed, quiet), c.rate)) << c.rate;
        ASSERT_TRUE(above_threshold(frame(c.rate, c.hz, c.seed, loud), c.rate)) << c.rate;
        for (int step = 0; step < 60; ++step) {
            const double mid = 0.5 * (quiet + loud);
            (above_threshold(frame(c.rate, c.hz, c.seed, mid), c.rate) ? loud : quiet) = mid;
        }
        EXPECT_EQ(analyse(frame(c.rate, c.hz, c.seed, quiet), c.rate).pitch_hz, std::vector<float>{0.0f}) << c.rate;
        const FrameFeatures f = analyse(frame(c.rate, c.hz, c.seed, loud), c.rate);
        ASSERT_EQ(f.size(), 1u);
        EXPECT_NEAR(f.pitch_hz[0], c.hz, static_cast<double>(c.rate) / kFrameLen) << c.rate;
    }
}

TEST(FrameAnalyzer, PitchSearchIsLimitedTo60HzTo4kHz) {
    struct Case {
        double tone_hz;
        float lo, hi;  // range the reported pitch must fall in
    };
    for (const Case c : {Case{5000.0, 3900.0f, 4000.0f}, Case{30.0, 60.0f, 95.0f}, Case{100.0, 97.0f, 101.0f},
                         Case{3000.0, 2998.0f, 3002.0f}}) {
        const FrameFeatures f = analyse(sine(c.tone_hz, 48000, 48000), 48000);
        for (std::size_t i = 0; i < f.size(); ++i) {
            EXPECT_GE(f.pitch_hz[i], c.lo) << c.tone_hz << " frame " << i;
            EXPECT_LE(f.pitch_hz[i], c.hi) << c.tone_hz << " frame " << i;
        }
    }
    // White-ish noise has no peak four times above the mean; at a rate of 1 Hz
    // (and 0, taken as 1) the search range is empty.
    std::vector<float> noise(48000);
    std::uint32_t s = 1;
    for (float& v : noise) v = static_cast<float>((s = s * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
    for (const auto& [x, rate] :
         {std::pair{noise, 48000u}, std::pair{sine(0.1, 1, 4096), 1u}, std::pair{sine(0.1, 1, 4096), 0u}}) {
        const FrameFeatures f = analyse(x, rate);
        for (float p : f.pitch_hz) EXPECT_EQ(p, 0.0f) << rate;
        for (bool st : f.pitch_steady) EXPECT_FALSE(st);
    }
}

TEST(FrameAnalyzer, FluxMarksSpectralChangeAndRestartsAfterSilence) {
    const std::uint32_t rate = 48000;
    std::vector<float> x = sine(440.0, rate, 1024 * 20);
    const std::vector<float> other = sine(1760.0, rate, 1024 * 20);
    x.insert(x.end(), other.begin(), other.end());
    x.insert(x.end(), 1024 * 6, 0.0f);
    const std::vector<float> again = sine(1760.0, rate, 1024 * 6);
    x.insert(x.end(), again.begin(), again.end());
    const FrameFeatures f = analyse(x, rate);
    ASSERT_EQ(f.size(), 51u);

    EXPECT_EQ(f.spectral_flux[0], 0.0f);  // no previous spectrum
    for (std::size_t i = 1; i < 19; ++i) EXPECT_LT(f.spectral_flux[i], 0.01f) << i;
    // Frames 19 and 20 straddle the change of tone.
    EXPECT_GT(std::max(f.spectral_flux[19], f.spectral_flux[20]), 0.5f);
    // Frames 40 … 44 are silent (flux 0, comparison restarts); frame 45 is the
    // first with sound again and has nothing to compare against.
    for (std::size_t i = 40; i <= 45; ++i) EXPECT_EQ(f.spectral_flux[i], 0.0f) << i;
    EXPECT_FALSE(f.pitch_steady[45]);
    EXPECT_TRUE(f.pitch_steady[47]);
}

TEST(FrameAnalyzer, NotANumberInTheInputDoesNotBreakTheBlockFeatures) {
    std::vector<float> x = sine(440.0, 48000, 48000 * 2);
    for (std::size_t i = 5000; i < 30000; i += 7) x[i] = std::numeric_limits<float>::quiet_NaN();
    const FrameFeatures f = analyse(x, 48000);
    ASSERT_EQ(f.size(), 92u);
    // Frames 3 … 29 hold a NaN: they count as silent frames, and the flux of the
    // frames after them restarts instead of turning into NaN.
    for (std::size_t i = 3; i <= 29; ++i) EXPECT_EQ(f.pitch_hz[i], 0.0f) << i;
    for (std::size_t i = 30; i < f.size(); ++i) EXPECT_FALSE(std::isnan(f.spectral_flux[i])) << i;
    const BlockFeatures b = block_features(f, 0, f.size(), frames_per_second(48000));
    EXPECT_TRUE(b.valid);
    EXPECT_NEAR(b.pause_ratio, 27.0f / 92.0f, 1e-6f);
    EXPECT_FALSE(std::isnan(b.zcr_sd));
    EXPECT_FALSE(std::isnan(b.flux));
}

TEST(BlockFeatures, TooShortOrTooQuietIsInvalid) {
    const float fps = frames_per_second(48000);
    const FrameFeatures loud = synthetic_frames(20, 0.5f, 440.0f);
    EXPECT_FALSE(block_features(loud, 0, 7, fps).valid);
    EXPECT_TRUE(block_features(loud, 0, 8, fps).valid);
    EXPECT_FALSE(block_features(loud, 15, 100, fps).valid);  // clipped to 5 frames
    EXPECT_FALSE(block_features(loud, 30, 40, fps).valid);   // past the end
    EXPECT_TRUE(block_features(loud, 10, 100, fps).valid);   // clipped to 10 frames

    // −55 dB is the quietest level a block may have at its 90th percentile.
    EXPECT_FALSE(block_features(synthetic_frames(20, 0.0015f, 440.0f), 0, 20, fps).valid);  // −56.5 dB
    EXPECT_TRUE(block_features(synthetic_frames(20, 0.0019f, 440.0f), 0, 20, fps).valid);   // −54.4 dB
}

TEST(BlockFeatures, PauseRatioCountsFramesBelowTheActivityThreshold) {
    const float fps = frames_per_second(48000);
    // 30 frames at −6 dB, 10 frames 30 dB lower (below p90 − 20): a quarter pause.
    FrameFeatures f = synthetic_frames(40, 0.5f, 0.0f);
    for (std::size_t i = 0; i < 40; i += 4) {
        f.rms[i] = 0.5f * 0.0316f;
        f.zcr[i] = 0.9f;  // inactive frames do not enter the zcr statistics
    }
    for (std::size_t i = 1; i < 40; i += 2) f.zcr[i] = 0.3f;
    const BlockFeatures b = block_features(f, 0, 40, fps);
    ASSERT_TRUE(b.valid);
    EXPECT_FLOAT_EQ(b.pause_ratio, 0.25f);
    // Active zcr: 20 frames of 0.3 and 10 of 0.1 → sd = sqrt(2)/15.
    EXPECT_NEAR(b.zcr_sd, std::sqrt(2.0f) / 15.0f * 1.0f, 1e-5f);
    EXPECT_EQ(b.tonality, 0.0f);
    EXPECT_EQ(b.vibrato_cents, 0.0f);  // no voiced frames
    // The level steps every 4 frames (11.7 Hz at 46.875 fps): outside the 2 … 8 Hz band.
    EXPECT_LT(b.mod4hz, 0.3f);

    // The activity threshold never sinks below −60 dB.
    FrameFeatures q = synthetic_frames(10, 0.0025f, 0.0f);  // −52 dB: p90 − 20 would be −72
    q.rms[0] = 0.0009f;                                     // −61 dB: pause
    q.rms[1] = 0.0011f;                                     // −59 dB: active
    const BlockFeatures qb = block_features(q, 0, 10, fps);
    ASSERT_TRUE(qb.valid);
    EXPECT_FLOAT_EQ(qb.pause_ratio, 0.1f);
}

TEST(BlockFeatures, LevelModulationAndVibratoAreMeasuredInTheirBands) {
    const float fps = frames_per_second(48000);
    const std::size_t n = 900;
    struct Case {
        double level_hz, cents_hz;
        bool mod_in_band, vib_in_band;
    };
    for (const Case c : {Case{4.0, 6.0, true, true}, Case{0.5, 2.0, false, false}, Case{12.0, 10.0, false, false}}) {
        FrameFeatures f = synthetic_frames(n, 0.0f, 0.0f);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = double(i) / fps;
            f.rms[i] = static_cast<float>(0.3 * (1.0 + 0.5 * std::sin(2.0 * std::numbers::pi * c.level_hz * t)));
            f.pitch_hz[i] = static_cast<float>(
                220.0 * std::exp2(50.0 / 1200.0 * std::sin(2.0 * std::numbers::pi * c.cents_hz * t)));
        }
        const BlockFeatures b = block_features(f, 0, n, fps);
        ASSERT_TRUE(b.valid);
        if (c.mod_in_band) {
            EXPECT_GT(b.mod4hz, 0.9f) << c.level_hz;
        } else {
            EXPECT_LT(b.mod4hz, 0.2f) << c.level_hz;
        }
        // A ±50 cent sine over ~900 frames gives about 50·sqrt(2·900/1024) ≈ 66.
        if (c.vib_in_band) {
            EXPECT_NEAR(b.vibrato_cents, 66.0f, 8.0f) << c.cents_hz;
        } else {
            EXPECT_LT(b.vibrato_cents, 10.0f) << c.cents_hz;
        }
    }
}

TEST(BlockFeatures, VibratoNeedsFortyPercentVoicedFrames) {
    const float fps = frames_per_second(48000);
    FrameFeatures f = synthetic_frames(100, 0.5f, 0.0f);
    auto voice = [&](std::size_t count) {
        for (std::size_t i = 0; i < 100; ++i)
            f.pitch_hz[i] = i < count ? static_cast<float>(300.0 * std::exp2(((i / 4) % 2 ? 0.1 : -0.1))) : 0.0f;
        return block_features(f, 0, 100, fps).vibrato_cents;
    };
    EXPECT_EQ(voice(39), 0.0f);
    EXPECT_GT(voice(40), 10.0f);
}

TEST(ModulationBandEnergy, BandsAndDegenerateInput) {
    const float fps = 46.875f;
    auto series = [&](double hz, std::size_t m) {
        std::vector<float> y(m);
        for (std::size_t i = 0; i < m; ++i)
            y[i] = static_cast<float>(5.0 + std::sin(2.0 * std::numbers::pi * hz * double(i) / fps));
        return y;
    };
    // The mean is removed; a 4 Hz sine lies in both bands, a 1 Hz sine only
    // in the total, a 15 Hz sine also only in the total.
    struct Case {
        double hz;
        float lower;
        double ratio_lo, ratio_hi;
    };
    for (const Case c : {Case{4.0, 2.0f, 0.95, 1.0}, Case{1.0, 2.0f, 0.0, 0.05}, Case{15.0, 2.0f, 0.0, 0.05},
                         Case{6.0, 4.0f, 0.95, 1.0}, Case{3.0, 4.0f, 0.0, 0.1}}) {
        const auto [band, total] = modulation_band_energy(series(c.hz, 2000), fps, c.lower);
        ASSERT_GT(total, 0.1) << c.hz;
        EXPECT_GE(band / total, c.ratio_lo) << c.hz;
        EXPECT_LE(band / total, c.ratio_hi) << c.hz;
    }
    // A constant series has no modulation at all.
    const auto [cb, ct] = modulation_band_energy(std::vector<float>(100, 3.0f), fps, 2.0f);
    EXPECT_EQ(cb, 0.0);
    EXPECT_EQ(ct, 0.0);
    for (const auto& [y, rate] :
         {std::pair{series(4.0, 7), fps}, std::pair{series(4.0, 100), 0.0f}, std::pair{series(4.0, 100), -1.0f}}) {
        EXPECT_EQ(modulation_band_energy(y, rate, 2.0f), (std::pair{0.0, 0.0}));
    }
}

TEST(ClassifyBlocks, BlocksCoverTheUnitsAndMapToFrames) {
    const float fps = frames_per_second(48000);
    // 45 s of frames; the first 20 s loud, then 20 s silent, then 5 s loud.
    FrameFeatures f = synthetic_frames(static_cast<std::size_t>(45 * fps), 0.5f, 440.0f);
    for (std::size_t i = static_cast<std::size_t>(20 * fps); i < static_cast<std::size_t>(40 * fps); ++i)
        f.rms[i] = 0.0f;

    const std::vector<BlockFeatureVector> v = classify_blocks(f, 450, 200, fps);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].valid, 1u);
    EXPECT_EQ(v[1].valid, 0u);
    EXPECT_EQ(v[2].valid, 1u);  // units 400 … 450: frames 1875 … 2109
    EXPECT_EQ(v[0].pause_ratio, 0.0f);
    EXPECT_NEAR(v[0].tonality, 1.0f, 0.01f);

    // The same entries as block_features over the matching frame ranges.
    EXPECT_EQ(block_frame_range(f, 400, 450, fps), (std::pair<std::size_t, std::size_t>{1875, 2109}));
    EXPECT_EQ(block_frame_range(f, 200, 400, fps), (std::pair<std::size_t, std::size_t>{937, 1875}));
    EXPECT_EQ(block_frame_range(f, 600, 800, fps), (std::pair<std::size_t, std::size_t>{2109, 2109}));
    const BlockFeatures last = block_features(f, 1875, 2109, fps);
    EXPECT_EQ(v[2].pause_ratio, last.pause_ratio);
    EXPECT_EQ(v[2].mod4hz, last.mod4hz);
    EXPECT_EQ(v[2].tonality, last.tonality);
    EXPECT_EQ(v[2].zcr_sd, last.zcr_sd);

    EXPECT_TRUE(classify_blocks(f, 0, 200, fps).empty());
    EXPECT_EQ(classify_blocks(f, 5, 0, fps).size(), 5u);  // block length 0 taken as 1
    // Units past the analysed frames give invalid entries, not a read past the end.
    const std::vector<BlockFeatureVector> beyond = classify_blocks(f, 1000, 200, fps);
    ASSERT_EQ(beyond.size(), 5u);
    EXPECT_EQ(beyond[3].valid, 0u);
    EXPECT_EQ(beyond[4].valid, 0u);
    for (float bad : {-46.875f, std::numeric_limits<float>::quiet_NaN()}) {
        for (const BlockFeatureVector& e : classify_blocks(f, 450, 200, bad)) EXPECT_EQ(e.valid, 0u);
    }
}

TEST(BlockKind, DecisionRule) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float p, m, t, v;
        BlockKind kind;
    };
    const Case cases[] = {
        {0.3f, 0.2f, 0.5f, 0.0f, BlockKind::Speech},   // many pauses, not tonal
        {0.3f, 0.2f, 0.6f, 20.0f, BlockKind::Song},    // tonal with vibrato
        {0.3f, 0.2f, 0.6f, 5.0f, BlockKind::Music},    // tonal without vibrato
        {0.1f, 0.5f, 0.5f, 5.0f, BlockKind::Song},     // few pauses, syllable rhythm, tonal
        {0.1f, 0.2f, 0.2f, 5.0f, BlockKind::Music},    // nothing speech- or song-like
        {0.2f, 0.5f, 0.5f, 0.0f, BlockKind::Speech},   // moderate pauses with strong 4 Hz rhythm
        {0.2f, 0.4f, 0.5f, 0.0f, BlockKind::Music},    // moderate pauses, weak rhythm
        {0.1f, 0.6f, 0.3f, 30.0f, BlockKind::Speech},  // no pauses but speech rhythm, little tone
        {0.1f, 0.6f, 0.4f, 0.0f, BlockKind::Song},     // the same with more tone
        {0.12f, 0.5f, 0.1f, 0.0f, BlockKind::Music},   // 0.12 is not above 0.12
        {0.28f, 0.45f, 0.5f, 0.0f, BlockKind::Music},  // bounds are strict
        {0.14f, 0.36f, 0.31f, 18.0f, BlockKind::Song}, {0.15f, 0.36f, 0.31f, 18.0f, BlockKind::Music},
        {nan, 0.6f, 0.2f, 0.0f, BlockKind::Speech},  // NaN fails every comparison
        {nan, nan, nan, nan, BlockKind::Music},        {0.5f, 0.5f, nan, 0.0f, BlockKind::Music},
    };
    for (const Case& c : cases) {
        BlockFeatures f;
        f.pause_ratio = c.p;
        f.mod4hz = c.m;
        f.tonality = c.t;
        f.vibrato_cents = c.v;
        f.valid = true;
        EXPECT_EQ(block_kind(f), c.kind) << c.p << " " << c.m << " " << c.t << " " << c.v;
    }
    EXPECT_EQ(block_kind_label(BlockKind::Speech), "Sprache");
    EXPECT_EQ(block_kind_label(BlockKind::Song), "Lied");
    EXPECT_EQ(block_kind_label(BlockKind::Music), "Musik");
}
