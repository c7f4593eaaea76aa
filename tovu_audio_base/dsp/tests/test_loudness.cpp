// K-weighted meter, momentary series, true peak and integrated loudness,
// checked against the BS.1770 calibration, against signals whose loudness is
// known by construction, and against libebur128 as an independent meter.
#include "tovu/dsp/envelope.hpp"
#include "tovu/dsp/loudness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "test_support/loudness_reference.hpp"

namespace {

using namespace tovu::dsp;

// Interleaved sine of `channels` channels; `active` selects the channels that
// carry it (the others are silent).
std::vector<float> sine(double freq, double dbfs, double seconds, unsigned rate, unsigned channels = 1,
                        std::vector<bool> active = {}, double phase = 0.0) {
    const double amp = std::pow(10.0, dbfs / 20.0);
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    std::vector<float> out(frames * channels, 0.0f);
    for (std::size_t i = 0; i < frames; ++i) {
        const float v =
            static_cast<float>(amp * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate + phase));
        for (unsigned c = 0; c < channels; ++c)
            if (active.empty() || active[c]) out[i * channels + c] = v;
    }
    return out;
}

// Raised-cosine fade-in over the first `frames` frames: an abrupt start
// makes the interpolator overshoot on its own.
std::vector<float> faded_in(std::vector<float> x, unsigned channels, std::size_t frames = 480) {
    for (std::size_t i = 0; i < frames && i * channels < x.size(); ++i) {
        const float g = static_cast<float>(
            0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(frames)));
        for (unsigned c = 0; c < channels; ++c) x[i * channels + c] *= g;
    }
    return x;
}

std::vector<float> concat(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// White noise with a different level per channel.
std::vector<float> noise(std::size_t frames, unsigned channels, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> dist(0.0f, 1.0f);
    std::vector<float> out(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c)
            out[i * channels + c] = 0.1f / (1.0f + static_cast<float>(c)) * dist(rng);
    return out;
}

using tovu::test::reference;
using tovu::test::reference_integrated;
using tovu::test::reference_true_peak;

double to_db(double v) {
    return 20.0 * std::log10(v);
}

// ---------------------------------------------------------------------------
// Meter

TEST(KWeightedMeter, BlockLengthIsRoundedTenthOfRate) {
    const struct {
        std::uint32_t rate;
        std::uint64_t len;
    } cases[] = {{48000, 4800}, {44100, 4410}, {22050, 2205}, {25, 3},  // 2.5 rounds away from zero
                 {15, 2},       {5, 1},        {4, 1},        {1, 1},  {0, 1}};
    for (const auto& c : cases) {
        const KWeightedMeter m(c.rate);
        EXPECT_EQ(m.block_len(), c.len) << c.rate;
        EXPECT_TRUE(m.block_mean_squares().empty());
        EXPECT_EQ(m.pending_samples(), 0u);
    }
    // Rate 0 is rate 1, filters included.
    const KWeightedMeter zero(0), one(1);
    EXPECT_EQ(zero.shelf().b0, one.shelf().b0);
    EXPECT_EQ(zero.shelf().a2, one.shelf().a2);
    EXPECT_EQ(zero.high_pass().a1, one.high_pass().a1);
}

TEST(KWeightedMeter, ReportsOnlyCompletedBlocksWhateverTheSplit) {
    const std::vector<float> x = noise(4800 * 5 + 123, 1, 7);
    const std::span<const float> all(x);

    KWeightedMeter partial(48000);
    partial.push(all.first(4799));
    EXPECT_TRUE(partial.block_mean_squares().empty());
    EXPECT_EQ(partial.pending_samples(), 4799u);
    partial.push(all.subspan(4799, 1));
    ASSERT_EQ(partial.block_mean_squares().size(), 1u);
    EXPECT_EQ(partial.pending_samples(), 0u);
    partial.push({});
    EXPECT_EQ(partial.block_mean_squares().size(), 1u);

    KWeightedMeter whole(48000);
    whole.push(all);
    ASSERT_EQ(whole.block_mean_squares().size(), 5u);
    EXPECT_EQ(whole.pending_samples(), 123u);
    // The first block equals the one fed in two calls, bit for bit.
    EXPECT_EQ(whole.block_mean_squares()[0], partial.block_mean_squares()[0]);

    // Odd chunk sizes give the same list and the same state.
    KWeightedMeter chunked(48000);
    std::mt19937 rng(3);
    for (std::size_t i = 0; i < x.size();) {
        const std::size_t n = std::min<std::size_t>(rng() % 7000, x.size() - i);
        chunked.push(all.subspan(i, n));
        i += n;
    }
    EXPECT_EQ(chunked.block_mean_squares().size(), whole.block_mean_squares().size());
    EXPECT_EQ(chunked, whole);  // list, block sum and filter state
}

// Several channels: each filtered as a meter of it alone filters it, the
// block values their sum (the programme's), whatever the split.
TEST(KWeightedMeter, ChannelsAreFilteredApartAndSummed) {
    for (unsigned c : {2u, 3u}) {
        SCOPED_TRACE(c);
        const std::vector<float> x = noise(4800 * 6 + 99, c, 5);
        std::vector<KWeightedMeter> alone(c, KWeightedMeter(48000));
        std::vector<float> one;
        for (unsigned ch = 0; ch < c; ++ch) {
            one.clear();
            for (std::size_t f = 0; f < x.size() / c; ++f) one.push_back(x[f * c + ch]);
            alone[ch].push(one);
        }
        KWeightedMeter split(48000, c);
        for (std::size_t pos = 0; pos < x.size(); pos += 997)
            split.push(std::span(x).subspan(pos, std::min<std::size_t>(997, x.size() - pos)));
        ASSERT_EQ(split.channels(), c);
        ASSERT_EQ(split.block_mean_squares().size(), 6u);
        EXPECT_EQ(split.pending_samples(), 99u);
        for (std::size_t b = 0; b < 6; ++b) {
            double sum = 0.0;
            for (unsigned ch = 0; ch < c; ++ch) sum += alone[ch].block_mean_squares()[b];
            EXPECT_NEAR(split.block_mean_squares()[b], sum, 1e-12 * sum) << b;
        }
        for (unsigned ch = 0; ch < c; ++ch) {
            EXPECT_EQ(split.shelf(ch), alone[ch].shelf());
            EXPECT_EQ(split.high_pass(ch), alone[ch].high_pass());
        }
        KWeightedMeter whole(48000, c);
        whole.push(x);
        EXPECT_EQ(split, whole);
    }
}

// The 100 ms step values of the segmented meter are the streaming meter's
// blocks to the rounding of a double, whatever the split and the threads;
// filter_whole_segments() brings them up to the last whole segment, finish()
// to the stream's end.
TEST(IntegratedLoudness, StepValuesAreTheKWeightedBlocks) {
    for (unsigned c : {1u, 2u}) {
        SCOPED_TRACE(c);
        const std::vector<float> x = noise(48000 * 40 + 1234, c, 8);
        KWeightedMeter blocks(48000, c);
        blocks.push(x);
        IntegratedLoudnessMeter whole(c, 48000, 1, true);
        whole.push(x);
        whole.finish();
        const auto want = blocks.block_mean_squares();
        ASSERT_EQ(whole.step_mean_squares().size(), want.size());
        for (std::size_t j = 0; j < want.size(); ++j)
            ASSERT_NEAR(whole.step_mean_squares()[j], want[j], 1e-12 * want[j]) << j;

        IntegratedLoudnessMeter pieces(c, 48000, 4, true);
        std::vector<double> seen;
        std::mt19937 rng(2);
        for (std::size_t i = 0; i < x.size();) {
            const std::size_t n = std::min<std::size_t>(rng() % 90001, x.size() - i);
            pieces.push(std::span(x).subspan(i, n));
            i += n;
            pieces.filter_whole_segments();
            const auto steps = pieces.step_mean_squares();
            // Up to the last whole segment of what was pushed.
            EXPECT_GE((seen.size() + steps.size()) * 4800 + pieces.segment_frames(), i / c);
            seen.insert(seen.end(), steps.begin(), steps.end());
            pieces.drop_first_steps(steps.size());
        }
        pieces.finish();
        seen.insert(seen.end(), pieces.step_mean_squares().begin(), pieces.step_mean_squares().end());
        EXPECT_EQ(seen, std::vector<double>(whole.step_mean_squares().begin(), whole.step_mean_squares().end()));
        EXPECT_EQ(pieces.lufs(), whole.lufs());
        pieces.push(x);  // after finish(): nothing more is taken
        EXPECT_EQ(pieces.frames(), x.size() / c);
    }
}

// A live reader drops the mean squares it has used; the ones that follow are
// those of a meter that kept everything, and so is the meter's state.
TEST(KWeightedMeter, DroppingUsedValuesKeepsTheOnesThatFollow) {
    const std::vector<float> x = noise(4800 * 60 + 77, 1, 11);
    const std::span<const float> all(x);
    KWeightedMeter whole(48000);
    tovu::dsp::MeanSquareBlocks whole20(48000);
    whole.push(all);
    whole20.push(all);

    KWeightedMeter live(48000);
    tovu::dsp::MeanSquareBlocks live20(48000);
    std::vector<double> seen, seen20;
    std::size_t dropped = 0, dropped20 = 0;
    std::mt19937 rng(4);
    for (std::size_t i = 0; i < x.size();) {
        const std::size_t n = std::min<std::size_t>(rng() % 20000, x.size() - i);
        live.push(all.subspan(i, n));
        live20.push(all.subspan(i, n));
        i += n;
        // Keep the last three (the next momentary value needs them), and one of the 20 ms means.
        const auto ms = live.block_mean_squares();
        seen.insert(seen.end(), ms.begin() + static_cast<std::ptrdiff_t>(seen.size() - dropped), ms.end());
        if (ms.size() > 3) {
            dropped += ms.size() - 3;
            live.drop_first(ms.size() - 3);
        }
        const auto ms20 = live20.mean_squares();
        seen20.insert(seen20.end(), ms20.begin() + static_cast<std::ptrdiff_t>(seen20.size() - dropped20), ms20.end());
        if (ms20.size() > 1) {
            dropped20 += ms20.size() - 1;
            live20.drop_first(ms20.size() - 1);
        }
    }
    EXPECT_EQ(seen, std::vector<double>(whole.block_mean_squares().begin(), whole.block_mean_squares().end()));
    EXPECT_EQ(seen20, std::vector<double>(whole20.mean_squares().begin(), whole20.mean_squares().end()));
    EXPECT_EQ(live.block_mean_squares().size(), 3u);
    EXPECT_EQ(live.pending_samples(), whole.pending_samples());
    EXPECT_EQ(live.high_pass(), whole.high_pass());
    live.drop_first(100);  // more than there are: all
    EXPECT_TRUE(live.block_mean_squares().empty());
}

TEST(KWeightedMeter, FullScale997HzReadsMinus3Lufs) {
    for (std::uint32_t rate : {44100u, 48000u}) {
        KWeightedMeter m(rate);
        m.push(sine(997.0, 0.0, 3.0, rate));
        ASSERT_EQ(m.block_mean_squares().size(), 30u);
        // Settled blocks: 0.5 × the filters' +0.69 dB at 997 Hz (a block
        // holds no whole number of periods, hence the tolerance).
        for (std::size_t i = 5; i < 30; ++i) EXPECT_NEAR(m.block_mean_squares()[i], 0.586, 0.0015) << rate;
        const auto series = momentary_loudness_series(m.block_mean_squares(), 0, 26);
        ASSERT_EQ(series.size(), 27u);
        for (std::size_t i = 5; i < series.size(); ++i) EXPECT_NEAR(series[i], -3.01, 0.01) << rate;
    }
}

// The filter and block bookkeeping match an independent meter at common
// rates: after whole 100 ms blocks its last 400 ms momentary loudness is our
// last series value.
TEST(KWeightedMeter, MomentaryAgreesWithReferenceMeter) {
    for (std::uint32_t rate : {32000u, 44100u, 48000u, 96000u}) {
        std::vector<float> x = concat({noise(rate * 2, 1, rate), sine(60.0, -12.0, 0.7, rate),
                                       sine(8000.0, -20.0, 0.5, rate), noise(rate * 3 / 10, 1, 9)});
        x.resize(x.size() / (rate / 10) * (rate / 10));
        KWeightedMeter m(rate);
        m.push(x);
        const auto series = momentary_loudness_series(m.block_mean_squares(), 0, m.block_mean_squares().size() - 4);

        double ref = 0.0;
        ebur128_loudness_momentary(reference(x, 1, rate, EBUR128_MODE_M).get(), &ref);
        EXPECT_NEAR(series.back(), ref, 0.01) << rate;
    }
}

// ---------------------------------------------------------------------------
// Momentary series

TEST(MomentaryLoudness, RangeFloorsAndClamps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> ms = {1.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, nan};
    EXPECT_TRUE(momentary_loudness_series(std::span(ms).first(3), 0, 0).empty());
    EXPECT_EQ(momentary_loudness_series(std::span(ms).first(4), 0, 0).size(), 1u);
    EXPECT_TRUE(momentary_loudness_series(ms, 3, 2).empty());

    const auto all = momentary_loudness_series(ms, 0, 100);  // limited to what exists
    ASSERT_EQ(all.size(), 6u);
    EXPECT_FLOAT_EQ(all[0], -0.691f);
    EXPECT_NEAR(all[1], 10.0 * std::log10(0.75) - 0.691, 1e-5);
    EXPECT_EQ(all[4], -70.0f);  // digital silence: −120.7 clamped
    EXPECT_EQ(all[5], -70.0f);  // not a number

    const auto tail = momentary_loudness_series(ms, 2, 3);
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[0], all[2]);
}

// ---------------------------------------------------------------------------
// True peak

TEST(TruePeak, SamplePeakCases) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(measure_true_peak({}, 2, true), 0.0f);
    const std::vector<float> with_nan = {0.1f, nan, -0.5f, 0.25f};
    EXPECT_EQ(measure_true_peak(with_nan, 1, false), 0.5f);
    EXPECT_EQ(measure_true_peak(with_nan, 0, true), 0.5f);  // 0 channels = mono; too short to oversample

    // Quarter-rate sine at 45°: samples ±0.7071, true peak 1.
    const std::vector<float> raw = sine(12000.0, 0.0, 0.1, 48000, 1, {}, std::numbers::pi / 4);
    const std::vector<float> q = faded_in(raw, 1);
    EXPECT_NEAR(measure_true_peak(q, 1, false), 0.70711f, 1e-5);
    EXPECT_NEAR(measure_true_peak(std::span(raw).first(31), 1, true), 0.70711f, 1e-5);
    EXPECT_GT(measure_true_peak(std::span(raw).first(32), 1, true), 0.95f);
    EXPECT_NEAR(measure_true_peak(q, 1, true), 1.0f, 1e-4);
    EXPECT_NEAR(measure_true_peak(q, 0, true), 1.0f, 1e-4);
}

// A lone impulse over quiet noise: its interpolated neighbours stay below
// it, so the peak is the sample itself wherever it lies (any channel, at the
// edges of the 4096-frame chunks, in a trailing partial frame), on any number
// of threads.
TEST(TruePeak, LoneImpulseGivesItsSampleValue) {
    const struct {
        unsigned channels;
        std::size_t at;  // sample index
    } cases[] = {{1, 0}, {1, 4095}, {1, 4096}, {2, 2 * 4096 + 1}, {2, 2 * 8191}, {3, 3 * 9000 - 1}, {2, 2 * 9000}};
    for (const auto& c : cases) {
        std::vector<float> x = noise(9000, c.channels, 3);
        for (float& v : x) v *= 0.001f;
        x.push_back(0.0f);  // a partial frame
        x[c.at] = -0.9f;
        for (unsigned threads : {1u, 4u})
            EXPECT_EQ(measure_true_peak(x, c.channels, true, threads), 0.9f)
                << c.channels << " " << c.at << " " << threads;
    }
}

TEST(TruePeak, ChannelsAreInterpolatedSeparately) {
    const unsigned rate = 48000;
    // Right: quarter-rate sine at 45° with amplitude 0.8 (true peak 0.8);
    // left: silent, or a quarter-rate sine at 0° whose samples hit its peak
    // 0.5. Interleaving the two into one stream would give other peaks.
    const std::vector<float> right =
        faded_in(sine(12000.0, to_db(0.8), 0.2, rate, 2, {false, true}, std::numbers::pi / 4), 2);
    EXPECT_NEAR(measure_true_peak(right, 2, false), 0.5657f, 1e-4);
    EXPECT_NEAR(measure_true_peak(right, 2, true), 0.8f, 1e-4);
    std::vector<float> both = right;
    const std::vector<float> left = faded_in(sine(12000.0, to_db(0.5), 0.2, rate, 1, {}, std::numbers::pi / 2), 1);
    for (std::size_t i = 0; i < left.size(); ++i) both[2 * i] = left[i];
    EXPECT_NEAR(measure_true_peak(both, 2, true), 0.8f, 1e-4);
    // The left channel alone, as the first of three channels.
    std::vector<float> three(left.size() * 3, 0.0f);
    for (std::size_t i = 0; i < left.size(); ++i) three[3 * i] = left[i];
    EXPECT_NEAR(measure_true_peak(three, 3, true), 0.5f, 1e-3);
}

// A short burst gives the same true peak wherever it lies, also across the
// 4096-frame chunks in which a channel is filtered.
TEST(TruePeak, IndependentOfChunkPosition) {
    // 40 samples of a quarter-rate sine at 45°: sample peak 0.707, true peak about 1.
    const std::vector<float> burst = sine(12000.0, 0.0, 40.0 / 48000, 48000, 1, {}, std::numbers::pi / 4);
    auto place = [&](std::size_t at) {
        std::vector<float> x(20000, 0.0f);
        std::copy(burst.begin(), burst.end(), x.begin() + static_cast<std::ptrdiff_t>(at));
        return measure_true_peak(x, 1, true);
    };
    const float expected = place(1000);
    EXPECT_GT(expected, 0.95f);
    for (std::size_t at : {4096 - 40, 4096 - 12, 4096 - 1, 4096, 8192 - 5, 12288 - 20})
        EXPECT_NEAR(place(at), expected, 1e-6) << at;
}

TEST(TruePeak, AgreesWithReferenceMeter) {
    const struct {
        const char* name;
        unsigned rate;
        unsigned channels;
        std::vector<float> x;
    } cases[] = {
        {"997 Hz", 48000, 1, sine(997.0, -3.0, 1.0, 48000)},
        {"quarter rate 45°", 48000, 2, sine(12000.0, -6.0, 1.0, 48000, 2, {}, std::numbers::pi / 4)},
        {"near Nyquist, right only", 44100, 2, faded_in(sine(19000.0, -2.0, 1.0, 44100, 2, {false, true}, 0.3), 2)},
        {"noise", 48000, 2, noise(48000, 2, 5)},
        {"sines and noise", 44100, 1, concat({sine(5000.0, -1.0, 0.3, 44100, 1, {}, 1.1), noise(30000, 1, 2)})},
    };
    for (const auto& c : cases) {
        const double ours = measure_true_peak(c.x, c.channels, true);
        const double ref = reference_true_peak(c.x, c.channels, c.rate);
        EXPECT_NEAR(to_db(ours), to_db(ref), 0.2) << c.name;
        EXPECT_GE(ours, measure_true_peak(c.x, c.channels, false)) << c.name;
    }
}

// The true peak as the interpolator is defined, in double precision: the
// 192-tap Kaiser-windowed (β = 7) sinc with its cut-off at 0.975 of Nyquist,
// split into three phases of 48 taps, each scaled to unit gain, every phase at
// every position of every channel (zeros before the first sample).
double defined_true_peak(const std::vector<float>& x, unsigned channels) {
    const auto i0 = [](double v) { return std::cyl_bessel_i(0.0, v); };
    constexpr std::size_t kTaps = 48;
    std::array<std::array<double, kTaps>, 3> g{};
    for (std::size_t p = 1; p <= 3; ++p) {
        double sum = 0.0;
        for (std::size_t j = 0; j < kTaps; ++j) {
            const double k = static_cast<double>(p + 4 * j), s = 0.975 * (k - 96.0) / 4.0, r = 2.0 * k / 192.0 - 1.0;
            const double sinc = s == 0.0 ? 1.0 : std::sin(std::numbers::pi * s) / (std::numbers::pi * s);
            g[p - 1][j] = sinc * i0(7.0 * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0(7.0);
            sum += g[p - 1][j];
        }
        for (double& t : g[p - 1]) t /= sum;
    }
    double peak = 0.0;
    const std::size_t frames = x.size() / channels;
    for (std::size_t ch = 0; ch < channels; ++ch) {
        for (std::size_t n = 0; n < frames; ++n) {
            peak = std::max(peak, std::fabs(static_cast<double>(x[n * channels + ch])));
            for (const auto& phase : g) {
                double y = 0.0;
                for (std::size_t j = 0; j < kTaps && j <= n; ++j) y += phase[j] * x[(n - j) * channels + ch];
                peak = std::max(peak, std::fabs(y));
            }
        }
    }
    return peak;
}

// Dense material, loud everywhere so that no chunk is skipped: low and
// high tones over low-passed noise, each channel its own. The value is the defined
// one (to float rounding), whole and on threads, and within 0.05 dB of
// libebur128.
TEST(TruePeak, DenseMaterialMatchesTheDefinitionAndReferenceMeter) {
    for (const auto& [channels, rate] : {std::pair{2u, 48000u}, {1u, 44100u}, {3u, 48000u}}) {
        std::vector<float> x = noise(rate * 2 + 77, channels, 9 + channels);
        std::vector<float> smooth(channels, 0.0f);  // the noise low-passed, as in music
        for (std::size_t f = 0; f < x.size() / channels; ++f) {
            const double t = static_cast<double>(f) / rate;
            for (unsigned c = 0; c < channels; ++c)
                x[f * channels + c] =
                    (smooth[c] += 0.3f * (x[f * channels + c] - smooth[c])) +
                    static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * (440.0 + 100 * c) * t) +
                                       0.25 * std::sin(2 * std::numbers::pi * (rate * 0.12 + 500 * c) * t + c) +
                                       0.2 * std::sin(2 * std::numbers::pi * 5.0 * t));
        }
        const double defined = defined_true_peak(x, channels);
        const float ours = measure_true_peak(x, channels, true, 1);
        EXPECT_NEAR(ours, defined, 2e-6 * defined) << channels << " at " << rate;
        EXPECT_EQ(measure_true_peak(x, channels, true, 5), ours);
        EXPECT_NEAR(to_db(ours), to_db(reference_true_peak(x, channels, rate)), 0.05) << channels << " at " << rate;
    }
}

// Feeds `x` to `meter` in pieces of varied sizes, frames split across calls.
template <class Meter>
void push_in_pieces(Meter& meter, const std::vector<float>& x, unsigned seed) {
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < x.size();) {
        const std::size_t n = std::min<std::size_t>(rng() % 9001, x.size() - i);
        meter.push(std::span(x).subspan(i, n));
        i += n;
    }
}

TEST(TruePeak, ThreadsGiveTheOneThreadValue) {
    // Three channels: quiet noise with bursts placed across the 4096-frame
    // chunks, one of them in the last, unfinished chunk.
    std::vector<float> x = noise(48000 * 3 + 1000, 3, 21);
    for (float& v : x) v *= 0.2f;
    const std::vector<float> burst = sine(12000.0, -3.0, 40.0 / 48000, 48000, 1, {}, std::numbers::pi / 4);
    for (const auto& [frame, ch] : {std::pair{4096u - 20u, 0u}, {70000u, 1u}, {143990u, 2u}, {144900u, 1u}})
        for (std::size_t i = 0; i < burst.size(); ++i) x[(frame + i) * 3 + ch] = burst[i];

    const float whole = measure_true_peak(x, 3, true, 1);
    EXPECT_NEAR(whole, 0.708f,
                0.03f);  // the bursts true peak (with the overshoot of an abrupt start), not their samples (0.5)
    for (unsigned threads : {2u, 3u, 8u, 0u}) EXPECT_EQ(measure_true_peak(x, 3, true, threads), whole) << threads;
}

TEST(SamplePeak, LargestMagnitudeSkippingNotANumber) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Every length up to a few lane groups and every position of the
    // largest value, with NaN around it.
    for (std::size_t n = 1; n < 70; ++n) {
        for (std::size_t at = 0; at < n; ++at) {
            std::vector<float> x(n, 0.25f);
            for (std::size_t i = 0; i < n; i += 3) x[i] = nan;
            x[at] = -0.75f;
            EXPECT_EQ(sample_peak(x), 0.75f) << n << " " << at;
            EXPECT_EQ(sample_peak(x, 2.0f), 2.0f);
        }
    }
    EXPECT_EQ(sample_peak({}), 0.0f);
    EXPECT_EQ(sample_peak(std::vector<float>(9, nan)), 0.0f);
}

// ---------------------------------------------------------------------------
// Integrated loudness

TEST(IntegratedLoudness, KnownSignalsAndReferenceMeter) {
    constexpr unsigned R = 48000;
    const auto st = [](double db, double s) { return sine(1000.0, db, s, R, 2); };
    const auto mono = [](double db, double s) { return sine(1000.0, db, s, R, 1); };
    const struct {
        const char* name;
        unsigned channels;
        std::vector<float> x;
        double expected;
    } cases[] = {
        {"stereo -23 dBFS", 2, st(-23, 20), -23.0},
        {"stereo -33 dBFS", 2, st(-33, 20), -33.0},
        {"mono -23 dBFS", 1, mono(-23, 20), -26.0},
        {"mono -33 dBFS", 1, mono(-33, 20), -36.0},
        {"relative gate", 2, concat({st(-36, 10), st(-23, 60), st(-36, 10)}), -23.0},
        {"absolute gate", 2, concat({st(-72, 10), st(-36, 10), st(-23, 60), st(-36, 10), st(-72, 10)}), -23.0},
        {"power mean", 2, concat({st(-26, 20), st(-20, 20.1), st(-26, 20)}), -23.0},
        {"997 Hz full scale, one channel of two", 2, sine(997.0, 0.0, 5.0, R, 2, {true, false}), -3.01},
        {"997 Hz full scale, both channels", 2, sine(997.0, 0.0, 5.0, R, 2), 0.0},
    };
    for (const auto& c : cases) {
        const double ours = integrated_loudness(c.x, c.channels, R);
        EXPECT_NEAR(ours, c.expected, 0.1) << c.name;
        EXPECT_NEAR(ours, reference_integrated(c.x, c.channels, R), 0.05) << c.name;
    }
}

// Every channel count and common rates (the filter runs several channels
// at once) against the reference meter.
TEST(IntegratedLoudness, ChannelCountsAndRatesAgreeWithReferenceMeter) {
    for (unsigned channels = 1; channels <= 7; ++channels) {
        for (unsigned rate : {44100u, 48000u}) {
            std::vector<float> x = concat({noise(rate * 3, channels, channels), sine(440.0, -40, 2.0, rate, channels)});
            EXPECT_NEAR(integrated_loudness(x, channels, rate), reference_integrated(x, channels, rate), 0.05)
                << channels << " channels at " << rate;
        }
    }
    const std::vector<float> x = noise(96000 * 4, 2, 11);
    EXPECT_NEAR(integrated_loudness(x, 2, 96000), reference_integrated(x, 2, 96000), 0.05);
}

// A minute of programme (abrupt steps between a loud low tone, noise and
// quiet passages, so the filters carry a long memory across every point where
// the stream could be cut) measured whole, in pieces and on threads: the
// same as libebur128 to four decimals.
TEST(IntegratedLoudness, LongProgrammeAgreesWithReferenceToFourDecimals) {
    for (const auto& [channels, rate] : {std::pair{2u, 48000u}, {1u, 44100u}, {5u, 96000u}}) {
        std::vector<float> x;
        for (unsigned part = 0; part < 12; ++part) {
            const double seconds = 2.3 + 0.37 * part;
            const std::vector<float> p = part % 3 == 0 ? sine(35.0, -6.0 - part, seconds, rate, channels)
                                         : part % 3 == 1
                                             ? noise(static_cast<std::size_t>(seconds * rate), channels, part)
                                             : sine(997.0, -45.0, seconds, rate, channels);
            x.insert(x.end(), p.begin(), p.end());
        }
        const double ref = reference_integrated(x, channels, rate);
        EXPECT_NEAR(integrated_loudness(x, channels, rate), ref, 1e-4) << channels << " at " << rate;
        EXPECT_NEAR(integrated_loudness(x, channels, rate, 3), ref, 1e-4) << channels << " at " << rate;
        IntegratedLoudnessMeter meter(channels, rate);
        for (std::size_t at = 0; at < x.size(); at += 4096 * channels)
            meter.push(std::span(x).subspan(at, std::min<std::size_t>(4096 * channels, x.size() - at)));
        EXPECT_NEAR(meter.lufs(), ref, 1e-4) << channels << " at " << rate;
    }
}

TEST(IntegratedLoudness, StreamingGivesTheBufferValueAtEveryPoint) {
    for (const auto& [channels, rate] : {std::pair{2u, 48000u}, {3u, 44100u}, {1u, 14u}}) {
        // 14 Hz: blocks of 6 frames at a hop of 1 (many blocks open at once).
        const std::vector<float> x = concat({noise(rate * 3, channels, 3), sine(440.0, -35.0, 2.0, rate, channels)});
        const float whole = integrated_loudness(x, channels, rate);
        IntegratedLoudnessMeter meter(channels, rate);
        push_in_pieces(meter, x, channels);
        EXPECT_EQ(meter.lufs(), whole) << channels << " at " << rate;
        // Channels filtered side by side.
        EXPECT_EQ(integrated_loudness(x, channels, rate, 4), whole) << channels << " at " << rate;
        IntegratedLoudnessMeter threaded(channels, rate, 2);
        push_in_pieces(threaded, x, channels + 1);
        EXPECT_EQ(threaded.lufs(), whole) << channels << " at " << rate;

        // Read part-way: the value of the samples so far.
        IntegratedLoudnessMeter part(channels, rate);
        std::size_t fed = 0;
        for (std::size_t frames : {std::size_t{rate / 10 * 4 - 1}, std::size_t{rate / 10 * 4}, std::size_t{rate * 2}}) {
            part.push(std::span(x).subspan(fed, frames * channels - fed));
            fed = frames * channels;
            EXPECT_EQ(part.lufs(), integrated_loudness(std::span(x).first(fed), channels, rate)) << frames;
        }
    }
}

TEST(IntegratedLoudness, NothingToMeasureGivesMinus70) {
    EXPECT_EQ(integrated_loudness({}, 2, 48000), -70.0f);
    EXPECT_EQ(integrated_loudness(std::vector<float>(48000 * 2, 0.0f), 2, 48000), -70.0f);
    const std::vector<float> short_sine = sine(1000.0, -10.0, 0.39, 48000);
    EXPECT_EQ(integrated_loudness(short_sine, 1, 48000), -70.0f);
    EXPECT_NEAR(integrated_loudness(sine(1000.0, -10.0, 0.4, 48000), 1, 48000), -13.0, 0.3);
    EXPECT_EQ(integrated_loudness(std::vector<float>(100, 0.5f), 1, 4), -70.0f);        // hop of 0 frames
    EXPECT_EQ(integrated_loudness(sine(1000.0, -80.0, 2.0, 48000), 1, 48000), -70.0f);  // below the gate
    // A trailing incomplete frame is ignored; 0 channels is mono.
    std::vector<float> odd = sine(1000.0, -20.0, 1.0, 48000, 2);
    const float even = integrated_loudness(odd, 2, 48000);
    odd.push_back(1.0f);
    EXPECT_EQ(integrated_loudness(odd, 2, 48000), even);
    const std::vector<float> m = sine(1000.0, -20.0, 1.0, 48000);
    EXPECT_EQ(integrated_loudness(m, 0, 48000), integrated_loudness(m, 1, 48000));
}

}  // namespace
