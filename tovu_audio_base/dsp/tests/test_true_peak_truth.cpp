// The true peak against its definition's best estimate: the largest
// magnitude after 16-fold upsampling by soxr at very high quality (linear
// phase), on full-band material, where an interpolator that loses the band
// near Nyquist reads low (24 taps per phase: by a third of a dB), and so does
// a fourfold grid, whose points can miss the top of a peak near Nyquist by
// up to 0.7 dB (by 0.16 dB over an hour of white noise). The whole-file
// benchmark measures an hour.
#include <soxr.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "tovu/dsp/loudness.hpp"

namespace {

double db(double v) {
    return 20.0 * std::log10(v);
}

double sixteenfold_peak(const std::vector<float>& x, unsigned channels, unsigned rate) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    soxr_error_t err = nullptr;
    soxr_t up = soxr_create(rate, 16.0 * rate, channels, &err, &io, &quality, nullptr);
    EXPECT_EQ(err, nullptr);
    std::vector<float> out(16 * x.size() + 65536 * channels);
    std::size_t used = 0, made = 0, total = 0;
    soxr_process(up, x.data(), x.size() / channels, &used, out.data(), out.size() / channels, &made);
    total = made;
    // What the filter still holds.
    while (soxr_process(up, nullptr, 0, &used, out.data() + total * channels, out.size() / channels - total, &made) ==
               nullptr &&
           made > 0)
        total += made;
    soxr_delete(up);
    float peak = 0.0f;
    for (std::size_t i = 0; i < total * channels; ++i) peak = std::max(peak, std::fabs(out[i]));
    return peak;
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
    };
    for (const auto& c : cases) {
        const double everywhere = fine_peak_everywhere(c.x, c.channels);
        const float ours = tovu::dsp::exact_true_peak(c.x, c.channels, 1);
        EXPECT_NEAR(ours, everywhere, 1e-5 * everywhere) << c.name;
        EXPECT_EQ(tovu::dsp::exact_true_peak(c.x, c.channels, 8), ours) << c.name;
    }
}
