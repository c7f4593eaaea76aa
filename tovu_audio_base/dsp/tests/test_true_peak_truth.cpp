// The true peak against its definition's best estimate: the largest
// magnitude after 16-fold upsampling by soxr at very high quality (linear
// phase), on full-band material, where an interpolator that loses the band
// near Nyquist reads low (24 taps per phase: by a third of a dB), and so does
// a fourfold grid, whose points can miss the top of a peak near Nyquist by
// up to 0.7 dB (by 0.16 dB over an hour of white noise). The whole-file
// benchmark measures an hour.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "../exact_true_peak.hpp"
#include "test_support/loudness_reference.hpp"
#include "tovu/dsp/loudness.hpp"

namespace {

double db(double v) {
    return 20.0 * std::log10(v);
}

double sixteenfold_peak(const std::vector<float>& x, unsigned channels, unsigned rate) {
    return tovu::test::sixteenfold_true_peak(x, channels, rate);
}

// White noise, each sample uniform in ±0.891 (−1 dBFS), every channel its own.
std::vector<float> white_noise(std::size_t frames, unsigned channels, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-0.891f, 0.891f);
    std::vector<float> x(frames * channels);
    for (float& v : x) v = u(rng);
    return x;
}

// Two plain (aliased) sawtooth waves a fifth apart with sines over them, at
// a slowly swelling level: music whose band reaches Nyquist.
std::vector<float> sawtooth_chord(std::size_t frames, unsigned channels, unsigned rate) {
    std::vector<float> x(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double saw = 2.0 * std::fmod(110.0 * t, 1.0) - 1.0 + 2.0 * std::fmod(165.0 * t, 1.0) - 1.0;
        const double tones = std::sin(2 * std::numbers::pi * 440.0 * t) + std::sin(2 * std::numbers::pi * 660.0 * t);
        const double level = 0.12 * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.2 * t));
        for (unsigned c = 0; c < channels; ++c)
            x[i * channels + c] = static_cast<float>(level * (saw + tones) * (c == 0 ? 1.0 : 0.9));
    }
    return x;
}

}  // namespace

TEST(TruePeak, FullBandMaterialWithinFiveHundredthsOfADbOfTheSixteenfoldPeak) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // Minutes of material oversampled sixteenfold: hours under the thread
    // sanitizer, which sees the meters' threads in the other loudness tests,
    // and more than the test's time under the address sanitizer.
    GTEST_SKIP() << "a numeric check, too slow under the sanitizers";
#endif
    const struct {
        const char* name;
        unsigned rate, channels;
        std::vector<float> x;
    } cases[] = {
        {"white noise at 48 kHz", 48000, 2, white_noise(48000 * 20, 2, 1)},
        {"white noise at 44.1 kHz", 44100, 1, white_noise(44100 * 20, 1, 2)},
        {"white noise, another seed", 48000, 2, white_noise(48000 * 20, 2, 3)},
        // Stretches whose largest peak hangs on the band's edge: read 0.11
        // and 0.13 dB high by an interpolator whose band reached further.
        {"white noise, a seed with its peak at the band's edge", 48000, 2, white_noise(48000 * 20, 2, 9)},
        {"white noise, another seed with its peak at the band's edge", 48000, 2, white_noise(48000 * 20, 2, 13)},
        {"sawtooth chord", 48000, 2, sawtooth_chord(48000 * 20, 2, 48000)},
    };
    for (const auto& c : cases) {
        const double truth = db(sixteenfold_peak(c.x, c.channels, c.rate));
        const float ours = tovu::dsp::exact_true_peak(c.x, c.channels, 1);
        EXPECT_NEAR(db(ours), truth, 0.05) << c.name;
        // The stretches measured side by side find the same value.
        EXPECT_EQ(tovu::dsp::exact_true_peak(c.x, c.channels, 8), ours) << c.name;
    }
}

namespace {

// The fine interpolation as defined, in double precision and without any
// screening: a 256-tap Kaiser-windowed (β = 17.4) sinc with its cut-off at
// 0.9565 of Nyquist, evaluated at 33 points from each sample to the next (both
// included), each point's taps scaled to unit gain; the largest magnitude of
// every interval of every channel, zeros outside the stream.
double fine_peak_everywhere(const std::vector<float>& x, unsigned channels) {
    const auto i0 = [](double v) { return std::cyl_bessel_i(0.0, v); };
    constexpr int kHalf = 128, kPoints = 32;
    std::vector<std::vector<double>> taps(kPoints + 1, std::vector<double>(2 * kHalf));
    for (int m = 0; m <= kPoints; ++m) {
        double sum = 0.0;
        for (int j = 0; j < 2 * kHalf; ++j) {
            const double t = static_cast<double>(m) / kPoints + (kHalf - 1) - j, s = 0.9565 * t, r = t / kHalf;
            const double sinc = std::fabs(s) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * s) / (std::numbers::pi * s);
            taps[m][j] = sinc * i0(17.4 * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0(17.4);
            sum += taps[m][j];
        }
        for (double& g : taps[m]) g /= sum;
    }
    const auto frames = static_cast<std::ptrdiff_t>(x.size() / channels);
    double peak = 0.0;
    for (unsigned ch = 0; ch < channels; ++ch) {
        std::vector<double> w(static_cast<std::size_t>(frames + 2 * kHalf), 0.0);
        for (std::ptrdiff_t n = 0; n < frames; ++n) w[static_cast<std::size_t>(n + kHalf)] = x[n * channels + ch];
        for (std::ptrdiff_t n = 0; n < frames; ++n) {
            peak = std::max(peak, std::fabs(w[static_cast<std::size_t>(n + kHalf)]));
            const double* at = w.data() + n + 1;  // the sample 127 before frame n
            for (int m = 0; m <= kPoints; ++m) {
                double y = 0.0;
                for (int j = 0; j < 2 * kHalf; ++j) y += taps[m][j] * at[j];
                peak = std::max(peak, std::fabs(y));
            }
        }
    }
    return peak;
}

}  // namespace

namespace {

// A steady sine that starts softly and stops abruptly after `seconds`,
// `phase` its phase (radians) at the first sample: the stop rings above the
// tone's crest, in one place only among crests all alike.
std::vector<float> tone_stopping_abruptly(double f, double phase, double seconds, unsigned rate) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> x(frames + rate / 10, 0.0f);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        x[i] = static_cast<float>(std::min(1.0, t / 0.01) * 0.5 * std::sin(2 * std::numbers::pi * f * t + phase));
    }
    return x;
}

// Silence with one full-scale sample, or a step from nought to a level held.
std::vector<float> click(std::size_t at, float level) {
    std::vector<float> x(48000, 0.0f);
    x[at] = level;
    return x;
}
std::vector<float> step(std::size_t at, float level) {
    std::vector<float> x(48000, 0.0f);
    std::fill(x.begin() + static_cast<std::ptrdiff_t>(at), x.end(), level);
    return x;
}

}  // namespace

namespace {

// Two or one steady sines, every channel its own phase, `seconds` long; the
// first 10 ms fade in and the last 10 ms fade out (an abrupt start or end
// rings above the tone's own crest).
std::vector<float> steady_tones(double f1, double f2, double amplitude, double seconds, unsigned channels,
                                unsigned rate) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> x(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fade = std::min({1.0, t / 0.01, (seconds - t) / 0.01});
        for (unsigned c = 0; c < channels; ++c) {
            double v = std::sin(2 * std::numbers::pi * f1 * t + 0.7 * c);
            if (f2 > 0.0) v = 0.5 * (v + std::sin(2 * std::numbers::pi * f2 * t + 1.3 * c));
            x[i * channels + c] = static_cast<float>(fade * amplitude * v);
        }
    }
    return x;
}

// The first `seconds` of x (c channels at 48 kHz), then silence as long
// again: an abrupt stop in the middle of the material.
std::vector<float> cut_short(std::vector<float> x, unsigned c, double seconds) {
    const auto kept = static_cast<std::size_t>(seconds * 48000) * c;
    std::fill(x.begin() + static_cast<std::ptrdiff_t>(kept), x.end(), 0.0f);
    return x;
}

// A steady sine of f Hz whose level steps through `levels` (an equal share
// of `seconds` each, the step abrupt) and whose frequency steps to f2 Hz for
// the last share, every channel its own phase; in 16 bits with TPDF dither
// where `bits16`.
std::vector<float> stepping_tone(double f, double f2, std::vector<double> levels, double seconds, unsigned channels,
                                 bool bits16) {
    constexpr unsigned kRate = 48000;
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> x(frames * channels);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    double phase = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t share = i * levels.size() / frames;
        phase += 2 * std::numbers::pi * (share + 1 == levels.size() ? f2 : f) / kRate;
        const double fade = std::min({1.0, static_cast<double>(i) / 480.0, static_cast<double>(frames - i) / 480.0});
        for (unsigned c = 0; c < channels; ++c) {
            double v = fade * levels[share] * std::sin(phase + 0.7 * c);
            if (bits16) v = std::round(v * 32768.0 + u(rng) + u(rng)) / 32768.0;
            x[i * channels + c] = static_cast<float>(v);
        }
    }
    return x;
}

// A sine of f Hz at 48 kHz whose level rises evenly from `from` to `to`.
std::vector<float> swelling_tone(double f, double from, double to, double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * 48000);
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double share = static_cast<double>(i) / static_cast<double>(frames);
        x[i] = static_cast<float>((from + (to - from) * share) *
                                  std::sin(2 * std::numbers::pi * f * static_cast<double>(i) / 48000.0));
    }
    return x;
}

// A sine of 979.5 Hz at 48 kHz (a crest every 24.5 samples) whose level
// peaks at the crest lying halfway between the samples `frame` and
// `frame` + 1, the crests on either side 0.17 % (0.0144 dB) lower. Those lie
// on samples; the highest crest's own samples stay below theirs.
std::vector<float> crest_between_lower_samples(std::size_t frame, double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * 48000);
    const double step = 2 * std::numbers::pi * 979.5 / 48000.0, crest = static_cast<double>(frame) + 0.5;
    const double spacing = 48000.0 / (2 * 979.5), k = (1.0 / 0.99834 - 1.0) / (spacing * spacing);
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double d = static_cast<double>(i) - crest;
        x[i] = static_cast<float>(0.9 / (1.0 + k * d * d) * std::cos(step * d));
    }
    return x;
}

// Mono x on two channels alike.
std::vector<float> on_both_channels(const std::vector<float>& x) {
    std::vector<float> both(2 * x.size());
    for (std::size_t i = 0; i < x.size(); ++i) both[2 * i] = both[2 * i + 1] = x[i];
    return both;
}

// 9 kHz and 15 kHz at 48 kHz from a table of 16 frames, every channel its
// own phase: between a fade-in and a fade-out of 10 ms every repeat is
// alike to the last bit.
std::vector<float> repeating_tones(double seconds, unsigned channels) {
    std::vector<float> table(16 * channels);
    for (unsigned i = 0; i < 16; ++i)
        for (unsigned c = 0; c < channels; ++c) {
            const double turn = 2 * std::numbers::pi * i / 16.0;
            table[i * channels + c] =
                static_cast<float>(0.45 * (std::sin(3 * turn + 0.7 * c) + std::sin(5 * turn + 1.3 * c)));
        }
    const auto frames = static_cast<unsigned>(seconds * 48000);
    std::vector<float> x(std::size_t{frames} * channels);
    for (unsigned i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c)
            x[i * channels + c] =
                static_cast<float>(std::min({1.0, i / 480.0, (frames - i) / 480.0})) * table[i % 16 * channels + c];
    return x;
}

// x (c channels) with the 16 frames around `frame` raised by 0.1 dB: one
// crest above the others of a signal that otherwise repeats itself.
std::vector<float> one_crest_higher(std::vector<float> x, unsigned c, std::size_t frame) {
    for (std::size_t i = (frame - 8) * c; i < (frame + 8) * c; ++i) x[i] *= 1.0116f;
    return x;
}

// x (c channels) silent from `frame` on.
std::vector<float> stopped_at(std::vector<float> x, unsigned c, std::size_t frame) {
    std::fill(x.begin() + static_cast<std::ptrdiff_t>(frame * c), x.end(), 0.0f);
    return x;
}

// A sine sweeping from 20 Hz to 23 kHz over `seconds` (exponentially),
// every channel its own phase, faded in and out over 10 ms: every tone of
// the band in turn, up to where the fourfold band ends.
std::vector<float> sweep(double seconds, unsigned channels, unsigned rate) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    const double rise = std::log(23000.0 / 20.0);
    std::vector<float> x(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fade = std::min({1.0, t / 0.01, (seconds - t) / 0.01});
        // The phase: the integral of 20·e^(rise·t/seconds) Hz.
        const double phase = 2 * std::numbers::pi * 20.0 * seconds / rise * (std::exp(rise * t / seconds) - 1.0);
        for (unsigned c = 0; c < channels; ++c)
            x[i * channels + c] = static_cast<float>(0.9 * fade * std::sin(phase + 0.7 * c));
    }
    return x;
}

}  // namespace

// Two tone bursts near Nyquist (0.44 of the rate under a 128-sample Hann
// window): the first with its crest on a sample, the second 1 % higher with
// its crest an eighth of a sample from one, where the fourfold grid reads it
// lowest (at 0.94 of its height, below the first).
std::vector<float> burst_between_the_grid_points() {
    std::vector<float> x(20000, 0.0f);
    const auto burst = [&](std::size_t frame, double offset, double amplitude) {
        for (std::size_t n = frame - 64; n <= frame + 64; ++n) {
            const double t = static_cast<double>(n) - static_cast<double>(frame) - offset;
            const double hann = std::fabs(t) < 64.0 ? 0.5 + 0.5 * std::cos(std::numbers::pi * t / 64.0) : 0.0;
            x[n] += static_cast<float>(amplitude * hann * std::cos(2.0 * std::numbers::pi * 0.44 * t));
        }
    };
    burst(3000, 0.0, 0.6 * 0.99);
    burst(9000, 0.125, 0.6);
    return x;
}

// Only the places whose fourfold values come near the largest value are
// measured finely; the value is still that of the fine interpolation over
// every interval: on white noise (where the fourfold values read the fine
// peaks lowest) and where the fourfold grid misses the top of the largest
// peak by the most a signal within the band allows. Whole and on threads.
TEST(TruePeak, ScreenedValueIsTheFineInterpolationsLargestOverEveryInterval) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a numeric check, too slow under the sanitizers";
#endif
    const struct {
        const char* name;
        unsigned channels;
        std::vector<float> x;
    } cases[] = {
        {"white noise", 2, white_noise(48000 * 3 / 2, 2, 11)},
        {"white noise, another seed", 2, white_noise(48000 * 3 / 2, 2, 12)},
        {"a burst between the grid points", 1, burst_between_the_grid_points()},
        // The samples stay the tone's up to the last; the values between
        // them ring above it.
        {"a quarter of the rate stopping abruptly", 1, tone_stopping_abruptly(12000, 0.0, 0.5, 48000)},
        // Crests estimated from the fourfold grid: two high tones, and a
        // sweep through the band up to beyond its edge.
        {"9 kHz and 15 kHz", 2, steady_tones(9000, 15000, 0.9, 1.5, 2, 48000)},
        {"a sweep from 20 Hz to 23 kHz", 1, sweep(1.5, 1, 48000)},
        // Two tones that repeat every 16 samples, but for one crest near a
        // chunk's start (of 4096 frames), or that stop where a chunk ends
        // (the stop rings above the crests before it); float tones, each
        // value rounded on its own, with one crest higher in a chunk's middle.
        {"9 kHz and 15 kHz, one crest higher near a chunk's start", 2,
         one_crest_higher(repeating_tones(0.5, 2), 2, 3 * 4096 + 10)},
        {"9 kHz and 15 kHz stopping abruptly where a chunk ends", 1, stopped_at(repeating_tones(0.5, 1), 1, 4 * 4096)},
        {"9 kHz and 15 kHz, one crest higher in a chunk's middle", 1,
         one_crest_higher(steady_tones(9000, 15000, 0.9, 0.5, 1, 48000), 1, 3 * 4096 + 2100)},
        // High tones that do not repeat, whose crests' rise above the grid
        // is bounded by the content near Nyquist (17001 Hz lies where the
        // low pass that measures it falls off).
        {"9001 Hz and 15001 Hz", 2, steady_tones(9001, 15001, 0.9, 1.5, 2, 48000)},
        {"5001 Hz and 17001 Hz, one crest higher in a chunk's middle", 1,
         one_crest_higher(steady_tones(5001, 17001, 0.9, 1.5, 1, 48000), 1, 5 * 4096 + 2100)},
        // Single tones, bounded from their samples alone: with one crest
        // higher, rising in level, in 16 bits, and with the highest crest
        // the one whose samples read it lowest.
        {"997 Hz, one crest higher in a chunk's middle", 1,
         one_crest_higher(steady_tones(997, 0, 0.9, 1.5, 1, 48000), 1, 5 * 4096 + 2100)},
        {"19,001 Hz swelling slowly", 1, swelling_tone(19001, 0.5, 0.9, 1.5)},
        {"3001 Hz in 16 bits, dithered", 2, stepping_tone(3001, 3001, {0.5}, 1.5, 2, true)},
        {"997 Hz at -20 dBFS in 16 bits, dithered", 2, stepping_tone(997, 997, {0.1}, 1.5, 2, true)},
        {"the highest crest between samples lower than its neighbours'", 1,
         crest_between_lower_samples(5 * 4096 + 2100, 1.5)},
        // Two tones, bounded from four samples each.
        {"19,001 Hz and 21,001 Hz", 1, steady_tones(19001, 21001, 0.9, 1.5, 1, 48000)},
        {"9001 Hz and 15001 Hz, one crest higher in a chunk's middle", 1,
         one_crest_higher(steady_tones(9001, 15001, 0.9, 1.5, 1, 48000), 1, 7 * 4096 + 1000)},
    };
    for (const auto& c : cases) {
        const double everywhere = fine_peak_everywhere(c.x, c.channels);
        // A crest whose fourfold outline cannot raise the largest value by
        // more than 0.01 dB is taken as read: at most that much below. The
        // top of a crest between two of the 33 points may lie a little above
        // them.
        const double low = everywhere * std::pow(10.0, -0.011 / 20.0);
        const double high = everywhere * std::pow(10.0, 0.005 / 20.0);
        const float ours = tovu::dsp::exact_true_peak(c.x, c.channels, 1);
        EXPECT_LE(ours, high) << c.name;
        EXPECT_GE(ours, low) << c.name;
        const float threaded = tovu::dsp::exact_true_peak(c.x, c.channels, 8);
        EXPECT_LE(threaded, high) << c.name;
        EXPECT_GE(threaded, low) << c.name;
    }
}

// Steady tones, where nearly every crest comes near the largest value, and
// dense noise: within 0.05 dB of the sixteenfold peak, whole, on threads and
// pushed into the stream meter in pieces of any size; at low tones as at
// tones near Nyquist, whose crests fall between the fourfold grid's points.
TEST(TruePeak, SteadyTonesAndNoiseWithinFiveHundredthsOfADbAlsoInPieces) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a numeric check, too slow under the sanitizers";
#endif
    constexpr unsigned kRate = 48000;
    const struct {
        const char* name;
        unsigned channels;
        std::vector<float> x;
    } cases[] = {
        {"1 kHz and 1.5 kHz", 2, steady_tones(1000, 1500, 0.9, 10, 2, kRate)},
        {"9 kHz and 15 kHz", 2, steady_tones(9000, 15000, 0.9, 10, 2, kRate)},
        {"9001 Hz and 15001 Hz", 2, steady_tones(9001, 15001, 0.9, 10, 2, kRate)},
        {"19,001 Hz and 21,001 Hz", 2, steady_tones(19001, 21001, 0.9, 10, 2, kRate)},
        {"9 kHz and 15 kHz stopping abruptly", 2, cut_short(steady_tones(9000, 15000, 0.9, 10, 2, kRate), 2, 4.5)},
        {"5 kHz and 17 kHz", 1, steady_tones(5000, 17000, 0.9, 10, 1, kRate)},
        {"a sweep from 20 Hz to 23 kHz", 2, sweep(10, 2, kRate)},
        {"19,997 Hz", 1, steady_tones(19997, 0, 0.9, 10, 1, kRate)},
        {"11,999 Hz, a quarter of the rate", 2, steady_tones(11999, 0, 0.5, 10, 2, kRate)},
        {"997 Hz stepping in level, then 7919 Hz", 2, stepping_tone(997, 7919, {0.3, 0.6, 0.45, 0.6}, 10, 2, false)},
        {"15,001 Hz stepping in level, then 21,011 Hz", 1, stepping_tone(15001, 21011, {0.5, 0.9, 0.7}, 10, 1, false)},
        {"997 Hz in 16 bits, dithered", 2, stepping_tone(997, 997, {0.5}, 10, 2, true)},
        {"997 Hz at -20 dBFS in 16 bits, dithered", 2, stepping_tone(997, 997, {0.1}, 10, 2, true)},
        {"3001 Hz swelling slowly", 1, swelling_tone(3001, 0.5, 0.9, 10)},
        {"dense white noise", 2, white_noise(kRate * 10, 2, 21)},
        {"sawtooth chord", 2, sawtooth_chord(kRate * 10, 2, kRate)},
        // An abrupt stop, whose ringing crest the outline of the fourfold
        // grid reads lowest at a quarter of the rate (0.16 dB below the
        // sixteenfold peak when it was taken as read).
        {"a quarter of the rate stopping abruptly", 1, tone_stopping_abruptly(12000, 0.0, 2, kRate)},
        {"a quarter of the rate stopping abruptly, other phase", 1,
         tone_stopping_abruptly(12000, std::numbers::pi / 4, 2, kRate)},
        {"an eighth of the rate stopping abruptly", 1, tone_stopping_abruptly(6000, 0.3, 2, kRate)},
        {"1 kHz stopping abruptly", 1, tone_stopping_abruptly(1000, 0.0, 2, kRate)},
        {"19 kHz stopping abruptly", 1, tone_stopping_abruptly(19000, 1.1, 2, kRate)},
        {"15,997 Hz stopping abruptly", 1, tone_stopping_abruptly(15997, 0.0, 2, kRate)},
        {"a single click", 1, click(20001, 0.9f)},
        {"a step", 1, step(20001, 0.7f)},
    };
    for (const auto& c : cases) {
        // No less than the largest sample: a resampler's filter spreads a
        // lone click and reads it below the sample itself (0.39 dB).
        const double sample_peak = std::ranges::max(c.x, {}, [](float v) { return std::fabs(v); });
        const double truth = db(std::max(sixteenfold_peak(c.x, c.channels, kRate), std::fabs(sample_peak)));
        EXPECT_NEAR(db(tovu::dsp::exact_true_peak(c.x, c.channels, 1)), truth, 0.05) << c.name;
        EXPECT_NEAR(db(tovu::dsp::exact_true_peak(c.x, c.channels, 8)), truth, 0.05) << c.name;
        tovu::dsp::ExactTruePeakMeter meter(c.channels, 4);
        std::span<const float> rest(c.x);
        for (std::size_t n = 1; !rest.empty(); n = n * 5 + 3) {
            const std::size_t take = std::min(n, rest.size());
            meter.push(rest.first(take));
            rest = rest.subspan(take);
            if (rest.size() % 7 == 0) {
                EXPECT_LE(meter.peak(), 4.0f);  // read on the way
            }
        }
        EXPECT_EQ(meter.frames(), c.x.size() / c.channels);
        EXPECT_NEAR(db(meter.peak()), truth, 0.05) << c.name;
    }
    // A stream shorter than the interpolation reads its samples.
    tovu::dsp::ExactTruePeakMeter short_meter(2, 1);
    short_meter.push(std::vector<float>{0.5f, -0.75f, 0.25f});
    EXPECT_EQ(short_meter.peak(), 0.75f);
}

// The work per second of audio stays bounded whatever the material: the
// fourfold values are computed in full only where the screen finds a value
// that can come near the largest, and crests are measured finely only when
// they can raise it. On steady tones every crest comes near the largest
// value; smooth material is screened by its second differences, so only the
// runs at the crests' tops are computed in full (by the central taps alone
// the screen let through more than half the outputs of two tones and nearly
// all of one). The crests of two high tones are no single tone's on the
// fourfold grid: they are estimated from the grid, and measured finely only
// near a chunk's ends, where the estimate's window is not held (when every
// such crest was measured finely: 30,000 a second); so are those of a sweep
// but where it passes the fourfold band's edge (before: 8,000 a second).
// Where such tones repeat themselves exactly (both dividing the rate, as
// generated tones do), only one repeat of each chunk is measured (before:
// every output computed in full, 47,000 crests a second estimated).
// Where they do not (9001 Hz and 15001 Hz, 5001 Hz and 17001 Hz), their
// crests rise above the fourfold grid by far less than the samples' second
// differences allow; bounded by the content near Nyquist instead, fewer of
// them come near enough to be outlined or estimated (before: 23,000 a
// second each). A single steady tone at any frequency, in float or in 16
// bits, is bounded from its samples alone but near its fades and steps
// (before: from 43 % of the outputs computed in full at 997 Hz to all of
// them at 3 kHz and above, 8,000 to 40,000 crests a second outlined), also
// a 16-bit one at -20 dBFS, whose dither reads the amplitude through two
// samples near a zero crossing far off (before: 43 % in full); two
// steady tones that do not repeat, from four samples each (before: all
// outputs computed in full, 16,000 to 28,000 crests a second estimated).
// The same holds where a file is measured in slices, each on its own: a
// slice's steady tones are bounded from the start of it as closely as
// further on (before: a pair's first chunk in each slice came out in full,
// twice the outputs of one measurement over all).
TEST(TruePeak, WorkPerSecondStaysBoundedOnSteadyAndDenseMaterial) {
    constexpr unsigned kRate = 48000;
    const struct {
        const char* name;
        std::vector<float> x;
        double full_share;                    // the most outputs computed in full, of all
        double outlined, estimated, refined;  // the most per second
    } cases[] = {
        {"1 kHz and 1.5 kHz", steady_tones(1000, 1500, 0.9, 10, 2, kRate), 0.25, 10'000, 0, 50},
        {"997 Hz", steady_tones(997, 0, 0.9, 10, 2, kRate), 0.01, 200, 0, 50},
        {"3001 Hz", steady_tones(3001, 0, 0.5, 10, 2, kRate), 0.01, 200, 0, 50},
        {"19,997 Hz", steady_tones(19997, 0, 0.9, 10, 2, kRate), 0.01, 2'000, 50, 50},
        {"997 Hz stepping in level", stepping_tone(997, 997, {0.3, 0.6, 0.45, 0.6}, 10, 2, false), 0.02, 500, 50, 50},
        {"997 Hz in 16 bits, dithered", stepping_tone(997, 997, {0.5}, 10, 2, true), 0.01, 200, 0, 50},
        {"997 Hz at -20 dBFS in 16 bits, dithered", stepping_tone(997, 997, {0.1}, 10, 2, true), 0.01, 200, 200, 50},
        {"9 kHz and 15 kHz", steady_tones(9000, 15000, 0.9, 10, 2, kRate), 1.0, 10'000, 50'000, 600},
        {"9001 Hz and 15001 Hz", steady_tones(9001, 15001, 0.9, 10, 2, kRate), 0.02, 500, 500, 500},
        {"5001 Hz and 17001 Hz", steady_tones(5001, 17001, 0.9, 10, 2, kRate), 0.02, 500, 500, 500},
        {"19,001 Hz and 21,001 Hz", steady_tones(19001, 21001, 0.9, 10, 2, kRate), 0.02, 500, 500, 500},
        {"9 kHz and 15 kHz alike on both channels", on_both_channels(steady_tones(9000, 15000, 0.9, 10, 1, kRate)),
         0.05, 10'000, 2'000, 50},
        {"a sweep from 20 Hz to 23 kHz", sweep(10, 2, kRate), 0.5, 25'000, 50'000, 1'500},
        {"dense white noise", white_noise(kRate * 10, 2, 21), 0.10, 10'000, 100, 50},
        {"sawtooth chord", sawtooth_chord(kRate * 10, 2, kRate), 0.15, 10'000, 100, 50},
    };
    for (const auto& c : cases) {
        const std::size_t frames = c.x.size() / 2;
        std::atomic<float> floor{0.0f};
        tovu::dsp::detail::TruePeakWork work;
        const float peak =
            tovu::dsp::detail::exact_true_peak_of_stretch(c.x.data(), 2, 0, frames, 0, frames, floor, &work);
        EXPECT_EQ(peak, tovu::dsp::exact_true_peak(c.x, 2, 1)) << c.name;
        const double seconds = static_cast<double>(frames) / kRate;
        EXPECT_LE(static_cast<double>(work.full_outputs), c.full_share * 2.0 * static_cast<double>(frames)) << c.name;
        EXPECT_LE(static_cast<double>(work.outlined) / seconds, c.outlined) << c.name;
        EXPECT_LE(static_cast<double>(work.estimated) / seconds, c.estimated) << c.name;
        EXPECT_LE(static_cast<double>(work.refined) / seconds, c.refined) << c.name;
        // Measured in the whole-file measurement's slices, one after the
        // other: as much work, give or take a little.
        std::atomic<float> sliced_floor{0.0f};
        tovu::dsp::detail::TruePeakWork sliced;
        float sliced_peak = 0.0f;
        for (std::size_t from = 0; from < frames; from += 131'072)
            sliced_peak = std::max(sliced_peak, tovu::dsp::detail::exact_true_peak_of_stretch(
                                                    c.x.data(), 2, 0, frames, from, std::min(frames, from + 131'072),
                                                    sliced_floor, &sliced));
        EXPECT_LE(static_cast<double>(sliced.full_outputs), 1.1 * static_cast<double>(work.full_outputs) + 1024.0)
            << c.name;
        EXPECT_LE(static_cast<double>(sliced.estimated), 1.1 * static_cast<double>(work.estimated) + 256.0) << c.name;
        EXPECT_NEAR(db(sliced_peak), db(peak), 0.005) << c.name;
    }
}
