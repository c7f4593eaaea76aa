// Conformance with the loudness meter tests of EBU Tech 3341, on signals made
// here: integrated loudness of the steady and gated sine sequences, true
// peak of sines whose crest falls between two samples, and the largest
// momentary and short-term loudness of tone bursts, at 44.1, 48 and 96 kHz,
// stereo and mono. Every value is also measured by libebur128. Each case
// prints one line of the conformance table ("[conformance] …").
//
// The mono signals carry the stereo signal's loudness: one channel 3.01 dB
// above the pair's level, so that every case keeps the standard's expected
// value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "test_support/loudness_reference.hpp"
#include "tovu/dsp/audio_meter.hpp"
#include "tovu/dsp/loudness.hpp"

namespace {

using namespace tovu::dsp;

constexpr unsigned kRates[] = {44100, 48000, 96000};
constexpr unsigned kChannelCounts[] = {2, 1};

// Level of a mono signal with the loudness of a stereo pair at `dbfs`.
double level_for(double dbfs, unsigned channels) {
    return channels == 1 ? dbfs + 10.0 * std::log10(2.0) : dbfs;
}

// A 1 kHz sine in every channel, one stretch per (level in dBFS, seconds),
// its phase running on across the stretches.
std::vector<float> sequence(const std::vector<std::pair<double, double>>& parts, unsigned rate, unsigned channels) {
    std::vector<float> out;
    std::size_t n = 0;
    for (const auto& [dbfs, seconds] : parts) {
        const double a = std::pow(10.0, level_for(dbfs, channels) / 20.0);
        const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
        for (std::size_t i = 0; i < frames; ++i, ++n) {
            const auto v = static_cast<float>(a * std::sin(2.0 * std::numbers::pi * 1000.0 * double(n) / rate));
            for (unsigned c = 0; c < channels; ++c) out.push_back(v);
        }
    }
    return out;
}

// Silence, a tone burst of `seconds` at −23 dBFS (the pair's level), silence.
std::vector<float> burst(double seconds, std::size_t offset, unsigned rate, unsigned channels) {
    std::vector<float> out(offset * channels, 0.0f);
    const std::vector<float> tone = sequence({{-23.0, seconds}}, rate, channels);
    out.insert(out.end(), tone.begin(), tone.end());
    out.resize(out.size() + std::size_t{rate} * channels, 0.0f);
    return out;
}

struct Row {
    std::string name;
    unsigned rate;
    unsigned channels;
    double expected;
    double ours;
    double reference;
    double below;  // tolerance below and above the expected value
    double above;
};

// Checks a row (ours within the tolerance, and within `agreement` of the
// reference meter) and prints it as a line of the table.
void check(const Row& r, double agreement) {
    const bool pass = r.ours >= r.expected - r.below && r.ours <= r.expected + r.above;
    std::printf("[conformance] %-34s | %5u Hz | %u ch | %+7.2f | %+7.2f | %+7.2f | +%.1f/-%.1f | %s\n", r.name.c_str(),
                r.rate, r.channels, r.expected, r.ours, r.reference, r.above, r.below, pass ? "pass" : "FAIL");
    EXPECT_TRUE(pass) << r.name << " at " << r.rate << " Hz, " << r.channels << " ch: " << r.ours;
    EXPECT_NEAR(r.ours, r.reference, agreement) << r.name << " at " << r.rate << " Hz, " << r.channels << " ch";
}

// The meters' reading with the window ending at frame `end`: the frames of
// the window and of the filters' warm-up before it.
tovu::dsp::AudioMeter meter_at(const std::vector<float>& x, std::size_t end, double window, unsigned rate,
                               unsigned channels) {
    const auto span = static_cast<std::size_t>(std::ceil((window + tovu::dsp::kMeterWarmUpSeconds) * rate));
    const std::size_t from = end > span ? end - span : 0;
    tovu::dsp::AudioMeter m;
    m.sample_rate = rate;
    tovu::dsp::level_meter_update(m, std::span<const float>(x).subspan(from * channels, (end - from) * channels),
                                  channels);
    return m;
}

}  // namespace

// Cases 1 to 5: integrated loudness of steady and gated sequences, ±0.1 LU;
// for the steady ones (1 and 2) also the momentary and short-term loudness
// the meters show.
TEST(LoudnessConformance, IntegratedMomentaryAndShortTermOfSineSequences) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> parts;
        double expected;
        bool steady;
    };
    const Case cases[] = {
        {"1: -23 dBFS 20 s", {{-23, 20}}, -23.0, true},
        {"2: -33 dBFS 20 s", {{-33, 20}}, -33.0, true},
        {"3: relative gate", {{-36, 10}, {-23, 60}, {-36, 10}}, -23.0, false},
        {"4: absolute gate", {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}, -23.0, false},
        {"5: power mean", {{-26, 20}, {-20, 20.1}, {-26, 20}}, -23.0, false},
    };
    for (const Case& c : cases) {
        for (const unsigned rate : kRates) {
            for (const unsigned ch : kChannelCounts) {
                const std::vector<float> x = sequence(c.parts, rate, ch);
                check({std::string(c.name) + " I", rate, ch, c.expected, integrated_loudness(x, ch, rate),
                       tovu::test::reference_integrated(x, ch, rate), 0.1, 0.1},
                      0.05);
                if (!c.steady) continue;
                const tovu::dsp::AudioMeter m = meter_at(x, x.size() / ch, tovu::dsp::kShortTermSeconds, rate, ch);
                const auto ref = tovu::test::reference_windows(x, ch, rate);
                check({std::string(c.name) + " M", rate, ch, c.expected, m.momentary_lufs[0], ref.momentary, 0.1, 0.1},
                      0.05);
                check(
                    {std::string(c.name) + " S", rate, ch, c.expected, m.short_term_lufs[0], ref.short_term, 0.1, 0.1},
                    0.05);
            }
        }
    }
}

// True peak of sines at a quarter, a sixth and an eighth of the rate whose
// crest lies between two samples (the sample peak is up to 3 dB lower),
// +0.2/−0.4 dB of the sine's amplitude. The sines fade in over 10 ms: an
// abrupt start rings in any interpolator, above the sine's own crest.
TEST(LoudnessConformance, TruePeakOfSinesBetweenTheSamples) {
    struct Case {
        const char* name;
        double divisor;  // frequency = rate / divisor
        double phase_degrees;
        double dbtp;
    };
    const Case cases[] = {
        {"TP fs/4, 0 deg, -6 dBTP", 4, 0.0, -6.0},   {"TP fs/4, 45 deg, -6 dBTP", 4, 45.0, -6.0},
        {"TP fs/6, 60 deg, -6 dBTP", 6, 60.0, -6.0}, {"TP fs/8, 67.5 deg, -6 dBTP", 8, 67.5, -6.0},
        {"TP fs/4, 45 deg, +3 dBTP", 4, 45.0, 3.0},
    };
    for (const Case& c : cases) {
        for (const unsigned rate : kRates) {
            for (const unsigned ch : kChannelCounts) {
                const double a = std::pow(10.0, c.dbtp / 20.0);
                const auto frames = std::size_t{rate};
                std::vector<float> x;
                x.reserve(frames * ch);
                const double fade = 0.01 * rate;
                for (std::size_t i = 0; i < frames; ++i) {
                    const double g = double(i) < fade ? 0.5 - 0.5 * std::cos(std::numbers::pi * double(i) / fade) : 1.0;
                    const auto v = static_cast<float>(g * a *
                                                      std::sin(2.0 * std::numbers::pi * double(i) / c.divisor +
                                                               c.phase_degrees * std::numbers::pi / 180.0));
                    for (unsigned k = 0; k < ch; ++k) x.push_back(v);
                }
                const double ours = 20.0 * std::log10(measure_true_peak(x, ch, true));
                const double ref = 20.0 * std::log10(tovu::test::reference_true_peak(x, ch, rate));
                check({c.name, rate, ch, c.dbtp, ours, ref, 0.4, 0.2}, 0.4);
            }
        }
    }
}

// The largest momentary loudness of a 0.4 s burst and the largest
// short-term loudness of a 3 s burst, each at −23 dBFS in silence: −23.0
// ±0.1 LU, at three offsets of the burst against the search grid. The
// largest value lies where the window covers the burst; the meters are read
// with the window ending every millisecond (momentary) or every 10 ms
// (short-term) within half a second of the burst's end, and libebur128 at
// the same points.
TEST(LoudnessConformance, LargestMomentaryAndShortTermOfToneBursts) {
    struct Case {
        const char* name;
        double seconds;
        double step;  // seconds between readings
        bool short_term;
    };
    const Case cases[] = {
        {"max M, 0.4 s burst", tovu::dsp::kMomentarySeconds, 0.001, false},
        {"max S, 3 s burst", tovu::dsp::kShortTermSeconds, 0.01, true},
    };
    for (const Case& c : cases) {
        for (const unsigned rate : kRates) {
            for (const unsigned ch : kChannelCounts) {
                const auto step = static_cast<std::size_t>(std::llround(c.step * rate));
                for (const std::size_t offset :
                     {std::size_t{rate}, std::size_t{rate} + step / 3, rate + 2 * step / 3 + 1}) {
                    const std::vector<float> x = burst(c.seconds, offset, rate, ch);
                    const std::size_t burst_end = offset + static_cast<std::size_t>(std::llround(c.seconds * rate));
                    const std::size_t first = burst_end - rate / 2;
                    const std::size_t last = burst_end + rate / 2;

                    double ours = -70.0;
                    for (std::size_t end = first; end <= last; end += step) {
                        const tovu::dsp::AudioMeter m = meter_at(x, end, c.seconds, rate, ch);
                        ours = std::max<double>(ours, c.short_term ? m.short_term_lufs[0] : m.momentary_lufs[0]);
                    }

                    tovu::test::Ebur128 st(ebur128_init(ch, rate, EBUR128_MODE_S));
                    for (unsigned k = 0; k < ch; ++k) ebur128_set_channel(st.get(), k, EBUR128_LEFT);
                    ebur128_add_frames_float(st.get(), x.data(), first);
                    double ref = -70.0;
                    for (std::size_t end = first; end <= last; end += step) {
                        if (end > first) ebur128_add_frames_float(st.get(), x.data() + (end - step) * ch, step);
                        double v = 0.0;
                        if (c.short_term)
                            ebur128_loudness_shortterm(st.get(), &v);
                        else
                            ebur128_loudness_momentary(st.get(), &v);
                        ref = std::max(ref, v);
                    }
                    check({std::string(c.name) + ", offset " + std::to_string(offset - rate), rate, ch, -23.0, ours,
                           ref, 0.1, 0.1},
                          0.05);
                }
            }
        }
    }
}

namespace {

// A 1 kHz sine at `dbfs` per channel (a channel at or below −200 dBFS holds a
// 60 Hz tone at its own level instead when `lfe` names it), `seconds` long.
std::vector<float> multichannel(const std::vector<double>& dbfs, double seconds, unsigned rate, int lfe = -1,
                                double lfe_dbfs = -200.0) {
    const auto ch = static_cast<unsigned>(dbfs.size());
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> x(frames * ch);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (unsigned c = 0; c < ch; ++c) {
            const bool low = static_cast<int>(c) == lfe;
            const double a = std::pow(10.0, (low ? lfe_dbfs : dbfs[c]) / 20.0);
            x[i * ch + c] = static_cast<float>(a * std::sin(2.0 * std::numbers::pi * (low ? 60.0 : 1000.0) * t));
        }
    }
    return x;
}

double reference_with(const std::vector<float>& x, unsigned rate, const std::vector<int>& positions) {
    const auto ch = static_cast<unsigned>(positions.size());
    tovu::test::Ebur128 st(ebur128_init(ch, rate, EBUR128_MODE_I));
    for (unsigned c = 0; c < ch; ++c) ebur128_set_channel(st.get(), c, positions[c]);
    ebur128_add_frames_float(st.get(), x.data(), x.size() / ch);
    double l = 0.0;
    ebur128_loudness_global(st.get(), &l);
    return l;
}

}  // namespace

// Case 6 (5.0: L R C Ls Rs at −28 −28 −24 −30 −30 dBFS) and 5.1 material
// with a loud LFE, with and without a channel mask, weighed as BS.1770 does
// (LFE left out, surrounds 1.41) and against libebur128 given the same
// layout. Weights of every channel 1.0 read case 6 at −23.39.
TEST(LoudnessConformance, MultichannelLayoutsWeighedAsTheStandardDoes) {
    constexpr int L = EBUR128_LEFT, R = EBUR128_RIGHT, C = EBUR128_CENTER, U = EBUR128_UNUSED,
                  LS = EBUR128_LEFT_SURROUND, RS = EBUR128_RIGHT_SURROUND;
    constexpr std::uint32_t k51 = 0x3F, k51Side = 0x60F, kQuadSides = 0x633;  // FL FR BL BR SL SR
    const struct Case {
        const char* name;
        std::vector<double> dbfs;
        int lfe;
        std::uint32_t mask;
        std::vector<int> positions;
        double expected;  // NaN: only the reference
    } cases[] = {
        {"6: 5.0 without a mask", {-28, -28, -24, -30, -30}, -1, 0, {L, R, C, LS, RS}, -23.0},
        {"6: 5.0 with its mask", {-28, -28, -24, -30, -30}, -1, 0x607, {L, R, C, LS, RS}, -23.0},
        {"5.1 without a mask, LFE -6 dBFS", {-28, -28, -24, 0, -30, -30}, 3, 0, {L, R, C, U, LS, RS}, -23.0},
        {"5.1 with its mask", {-28, -28, -24, 0, -30, -30}, 3, k51, {L, R, C, U, LS, RS}, -23.0},
        {"5.1 (side) with its mask", {-28, -28, -24, 0, -30, -30}, 3, k51Side, {L, R, C, U, LS, RS}, -23.0},
        // Six channels without a centre or LFE: the mask says so, the usual
        // order would drop the fourth channel.
        {"6 ch front, back and side pairs",
         {-30, -30, -32, -32, -32, -32},
         -1,
         kQuadSides,
         {L, R, LS, RS, LS, RS},
         std::numeric_limits<double>::quiet_NaN()},
    };
    constexpr unsigned kRate = 48000;
    for (const Case& c : cases) {
        const auto ch = static_cast<unsigned>(c.dbfs.size());
        const std::vector<float> x = multichannel(c.dbfs, 20.0, kRate, c.lfe, -6.0);
        const std::vector<double> w = bs1770_channel_weights(ch, c.mask);
        const double ours = integrated_loudness(x, ch, kRate, 1, w);
        const double reference = reference_with(x, kRate, c.positions);
        const double expected = std::isnan(c.expected) ? reference : c.expected;
        check({c.name, kRate, ch, expected, ours, reference, 0.1, 0.1}, 0.05);
        // The meter in pieces on several threads weighs alike.
        IntegratedLoudnessMeter meter(ch, kRate, 4);
        meter.set_channel_weights(w);
        for (std::size_t i = 0; i < x.size(); i += 100003)
            meter.push(std::span(x).subspan(i, std::min<std::size_t>(100003, x.size() - i)));
        EXPECT_NEAR(meter.lufs(), ours, 1e-4) << c.name;
    }
    // Channel counts without a usual layout, and positions past the mask's
    // bits, weigh 1.0.
    EXPECT_EQ(bs1770_channel_weights(4, 0), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(bs1770_channel_weights(2, 0), (std::vector<double>{1, 1}));
    EXPECT_EQ(bs1770_channel_weights(8, 0), std::vector<double>(8, 1.0));
    EXPECT_EQ(bs1770_channel_weights(4, 0x3), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(bs1770_channel_weights(3, 0x38), (std::vector<double>{0, 1.41, 1.41}));
}
