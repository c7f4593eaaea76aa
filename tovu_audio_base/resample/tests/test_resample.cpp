/*
 * Checks the resampler by output length, exact copying, timing, tone frequency and spectrum, the
 * last against the sox program. Most tests use the one-call resample_interleaved; one also feeds a
 * ResampleStream in random pieces and expects the same samples. sine produces the tones and
 * welch_db the averaged spectra in which frequencies are compared by bin. The random generators
 * have fixed seeds, so each run uses the same piece sizes and noise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "test_support/audio_gen.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/dsp/fft.hpp"
#include "tovu/resample/resample.hpp"

using namespace tovu;
using resample::resample_interleaved;

namespace {

// Each channel gets the same tone, so any one of them can be analysed alone.
std::vector<float> sine(std::size_t frames, unsigned channels, double hz, std::uint32_t rate, float amp = 0.5f) {
    std::vector<float> v(frames * channels);
    for (std::size_t f = 0; f < frames; ++f)
        for (unsigned c = 0; c < channels; ++c)
            v[f * channels + c] =
                amp * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(f) / rate));
    return v;
}

// Mean magnitude spectrum (Hann window, 4096 points, half overlap) in dB.
std::vector<double> welch_db(const std::vector<float>& x) {
    // At 48000 Hz a bin is 48000 / 4096 ≈ 11.72 Hz wide. The input needs at least 4096 samples;
    // with fewer no block is summed and the average divides by zero.
    constexpr std::size_t n = 4096;
    dsp::FftPlan plan(n);
    std::vector<double> sum(n / 2 + 1, 0.0);
    std::size_t blocks = 0;
    for (std::size_t start = 0; start + n <= x.size(); start += n / 2, ++blocks) {
        for (std::size_t i = 0; i < n; ++i)
            plan.input()[i] =
                x[start + i] *
                static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / n));
        plan.execute();
        for (std::size_t k = 0; k <= n / 2; ++k) {
            // The plan's output holds real and imaginary parts in turn, so bin k sits at 2k and 2k
            // + 1.
            const double re = plan.output()[2 * k], im = plan.output()[2 * k + 1];
            sum[k] += re * re + im * im;
        }
    }
    // The tiny addend keeps the logarithm finite for an empty bin, which then reads −300 dB.
    for (double& s : sum) s = 10.0 * std::log10(s / static_cast<double>(blocks) + 1e-30);
    return sum;
}

}  // namespace

TEST(Resample, Lengths) {
    struct Case {
        std::size_t samples;
        unsigned channels;
        std::uint32_t from, to;
        // Counted in samples over all channels, not frames: 1089 stereo frames are 2178.
        std::size_t expected;
    };
    const Case cases[] = {
        {2000, 2, 44100, 48000, 2178},                                   // 1088.4… frames, up to 1089
        {48000, 1, 48000, 44100, 44100}, {2001, 2, 44100, 48000, 2178},  // the last sample is dropped
        {1, 2, 44100, 48000, 0},                                         // fewer samples than channels
        {200, 2, 8000, 48000, 1200},                                     // shorter than any chunk
        {300, 0, 96000, 11025, 35},                                      // channels 0 count as 1; 34.45 → 35
    };
    for (const Case& c : cases) {
        // One frame more than the division gives, so that odd counts can be cut from it: 2001
        // stereo samples come out of 1001 frames, or 2002 values.
        const std::vector<float> in =
            sine(c.samples / std::max(c.channels, 1u) + 1, std::max(c.channels, 1u), 440, c.from);
        auto out = resample_interleaved(std::span(in).first(c.samples), c.channels, c.from, c.to);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->size(), c.expected) << c.samples << " samples " << c.from << "→" << c.to;
    }
    EXPECT_EQ(resample::resampled_frames(1000, 44100, 48000), 1089u);
    EXPECT_EQ(resample::resampled_frames(5, 0, 48000), 0u);
}

TEST(Resample, CopiesWhenThereIsNothingToConvert) {
    // The NaN is there to show that the samples are copied without arithmetic. It never equals
    // itself, so the comparison below works on bytes.
    const std::vector<float> in{0.25f, -0.5f, NAN, 1.0f};
    for (auto [from, to] : {std::pair{48000u, 48000u}, {0u, 48000u}, {48000u, 0u}}) {
        auto out = resample_interleaved(in, 2, from, to);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->size(), in.size());
        EXPECT_EQ(std::memcmp(out->data(), in.data(), in.size() * 4), 0);
    }
    EXPECT_TRUE(resample_interleaved({}, 2, 44100, 48000)->empty());
    // The stream refuses a rate of 0 instead of passing the input on.
    EXPECT_FALSE(resample::ResampleStream::create(0, 48000, 2));
}

// A short clip is converted, not silence; a click at frame 0 stays at the
// first frame (the converter's delay is removed).
TEST(Resample, ShortInputAndClickAtTheStart) {
    // Only 12.5 ms of sound. The tone has amplitude 0.5, so a peak above 0.4 shows that the signal
    // itself came through and the length was not merely filled with zeros.
    const std::vector<float> tone = sine(100, 1, 1000, 8000);
    auto out = resample_interleaved(tone, 1, 8000, 48000);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 600u);
    float peak = 0;
    for (float x : *out) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.4f);

    // Covers a rise and a fall between close rates, an exact doubling and a strong reduction, as
    // the filter differs with the ratio.
    for (auto [from, to] : {std::pair{44100u, 48000u}, {48000u, 44100u}, {48000u, 96000u}, {96000u, 11025u}}) {
        std::vector<float> click(2 * 4000, 0.0f);
        click[0] = 1.0f;
        click[1] = -1.0f;
        auto r = resample_interleaved(click, 2, from, to);
        ASSERT_TRUE(r);
        std::size_t at = 0;
        // Steps through the left channel only, so `at` is a sample index and 0 means the first
        // frame.
        for (std::size_t i = 0; i < r->size(); i += 2)
            if (std::fabs((*r)[i]) > std::fabs((*r)[at])) at = i;
        EXPECT_EQ(at, 0u) << from << "→" << to;
        // The right channel started with the opposite sign; a negative value here shows the
        // channels were not swapped or mixed.
        EXPECT_LT((*r)[1], 0.0f);
    }
}

// 1 kHz stays 1 kHz, and feeding the converter in odd blocks gives what one
// call gives.
TEST(Resample, ToneKeepsItsFrequencyAndStreamingMatches) {
    const std::vector<float> in = sine(44100, 2, 1000, 44100);
    auto out = resample_interleaved(in, 2, 44100, 48000);
    ASSERT_TRUE(out);
    std::vector<float> left(out->size() / 2);
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = (*out)[2 * i];
    const auto spectrum = welch_db(left);
    const std::size_t peak =
        static_cast<std::size_t>(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
    // The tolerance is one bin. 1000 Hz lies at bin 85.3, so the peak is expected at bin 85, which
    // is 996.1 Hz.
    EXPECT_NEAR(static_cast<double>(peak) * 48000.0 / 4096.0, 1000.0, 48000.0 / 4096.0);

    auto stream = resample::ResampleStream::create(44100, 48000, 2);
    ASSERT_TRUE(stream);
    std::vector<float> pieces;
    std::mt19937 rng(1);
    for (std::size_t i = 0; i < in.size();) {
        // Pieces of 1 to 5000 samples; the odd sizes split stereo frames between two pushes and so
        // exercise the carried remainder.
        const std::size_t n = std::min<std::size_t>(in.size() - i, 1 + rng() % 5000);
        ASSERT_TRUE(stream->push(std::span(in).subspan(i, n), pieces));
        i += n;
    }
    ASSERT_TRUE(stream->finish(pieces));
    // Lengths must agree before the loop below indexes both buffers.
    ASSERT_EQ(pieces.size(), out->size());
    // A small tolerance rather than equality, as the pieces reach the converter in different block
    // sizes.
    for (std::size_t i = 0; i < pieces.size(); ++i) ASSERT_NEAR(pieces[i], (*out)[i], 1e-6f) << i;
}

// White noise converted here and by sox's very-high-quality rate effect:
// the mean spectra agree within 0.3 dB across the pass band.
TEST(Resample, SpectrumCloseToSox) {
    test::TempDir dir;
    std::mt19937 rng(4);
    // A deviation of 0.1 puts full scale ten deviations away, so clipping plays no part in the
    // comparison.
    std::normal_distribution<float> d(0.0f, 0.1f);
    std::vector<float> noise(44100 * 4);
    for (float& x : noise) x = d(rng);
    const auto in = dir.path() / "in.wav", ref = dir.path() / "ref.wav";
    ASSERT_TRUE(audio::write_wav_f32(in, noise, 1, 44100));
    // Needs sox on the machine running the test. Asking for 32-bit float output keeps integer
    // rounding out of the reference.
    ASSERT_TRUE(test::run_quietly("sox " + test::shell_quoted(in) + " -e floating-point -b 32 " +
                                  test::shell_quoted(ref) + " rate -v 48000"));
    int rate = 0;
    const std::vector<float> theirs = test::read_first_channel(ref, rate);
    ASSERT_EQ(rate, 48000);
    auto ours = resample_interleaved(noise, 1, 44100, 48000);
    ASSERT_TRUE(ours);
    // Two frames of slack, because the two programs may round the length differently. Four seconds
    // make 192000 frames here.
    EXPECT_NEAR(static_cast<double>(ours->size()), static_cast<double>(theirs.size()), 2.0);
    const auto a = welch_db(*ours), b = welch_db(theirs);
    // Leaves out bin 0, the constant part, and stops at bin 1706, about 19992 Hz, before the
    // filters start to fall off.
    for (std::size_t k = 1; k * 48000 / 4096 < 20000; ++k) ASSERT_NEAR(a[k], b[k], 0.3) << "bin " << k;
    // Above the old Nyquist frequency both leave only the filter's floor.
    for (std::size_t k = 22500 * 4096 / 48000; k <= 2048; ++k) EXPECT_LT(a[k], b[1000] - 90.0) << "bin " << k;
}
