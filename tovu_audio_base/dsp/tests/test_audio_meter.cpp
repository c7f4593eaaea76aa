// The channel meters: sample peaks, and momentary and short-term loudness by
// BS.1770, checked against libebur128 as an independent meter.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "test_support/loudness_reference.hpp"
#include "tovu/dsp/audio_meter.hpp"

using tovu::dsp::AudioMeter;
using tovu::dsp::level_meter_update;
using tovu::test::reference_windows;

namespace {

float db_to_amplitude(double db) {
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

// `seconds` of interleaved frames; channel c carries a sine of frequency
// freq[c] (0: silence) with the peak level dbfs.
std::vector<float> sines(std::vector<double> freq, double dbfs, unsigned rate, double seconds) {
    const std::size_t channels = freq.size();
    const auto frames = static_cast<std::size_t>(seconds * rate);
    const float a = db_to_amplitude(dbfs);
    std::vector<float> x(frames * channels);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < channels; ++c)
            x[f * channels + c] =
                freq[c] == 0.0 ? 0.0f
                               : a * static_cast<float>(std::sin(2.0 * std::numbers::pi * freq[c] * double(f) / rate));
    return x;
}

// One channel of interleaved frames.
std::vector<float> channel_of(const std::vector<float>& x, std::size_t channels, std::size_t c) {
    std::vector<float> out;
    for (std::size_t i = c; i < x.size(); i += channels) out.push_back(x[i]);
    return out;
}

AudioMeter measured(const std::vector<float>& x, std::size_t channels, unsigned rate) {
    AudioMeter m;
    m.sample_rate = rate;
    level_meter_update(m, x, channels);
    return m;
}

}  // namespace

// Stereo sines at −23 dBFS read their BS.1770 loudness on both meters (the
// pair's loudness: each channel as dual mono); a mono sine reads the
// programme's. The plain mean square read −26.0 for every one of them.
TEST(AudioMeter, TonesReadTheirLoudnessAsTheReferenceMeterDoes) {
    struct Case {
        double freq;
        double stereo_lufs;  // both channels carry the tone
    };
    for (const Case c : {Case{100.0, -24.8}, Case{1000.0, -23.0}, Case{5000.0, -19.7}}) {
        for (const unsigned rate : {44100u, 48000u, 96000u}) {
            SCOPED_TRACE(testing::Message() << c.freq << " Hz at " << rate);
            const std::vector<float> st = sines({c.freq, c.freq}, -23.0, rate, 3.5);
            const AudioMeter m = measured(st, 2, rate);
            const auto ref = reference_windows(st, 2, rate);
            for (std::size_t ch = 0; ch < 2; ++ch) {
                EXPECT_NEAR(m.momentary_lufs[ch], c.stereo_lufs, 0.1);
                EXPECT_NEAR(m.momentary_lufs[ch], ref.momentary, 0.02);
                EXPECT_NEAR(m.short_term_lufs[ch], ref.short_term, 0.02);
            }

            // Mono: the programme, 3 LU below the pair.
            const std::vector<float> mono = channel_of(st, 2, 0);
            const AudioMeter mm = measured(mono, 1, rate);
            const auto mono_ref = reference_windows(mono, 1, rate);
            EXPECT_NEAR(mm.momentary_lufs[0], c.stereo_lufs - 3.01, 0.1);
            EXPECT_NEAR(mm.momentary_lufs[0], mono_ref.momentary, 0.02);
            EXPECT_NEAR(mm.short_term_lufs[0], mono_ref.short_term, 0.02);
        }
    }
}

// Each channel on its own: a tone on the left only reads as dual mono on the
// left and silence on the right; the third channel is not measured.
TEST(AudioMeter, ChannelsAreMeasuredEachOnItsOwn) {
    const unsigned rate = 48000;
    const std::vector<float> x = sines({1000.0, 0.0, 5000.0}, -20.0, rate, 1.0);
    const AudioMeter m = measured(x, 3, rate);
    const auto left = reference_windows(channel_of(x, 3, 0), 1, rate, EBUR128_DUAL_MONO);
    EXPECT_NEAR(m.momentary_lufs[0], left.momentary, 0.02);
    EXPECT_NEAR(m.momentary_lufs[0], -20.0, 0.1);
    EXPECT_NEAR(m.short_term_lufs[0], left.short_term, 0.02);
    EXPECT_FLOAT_EQ(m.momentary_lufs[1], tovu::dsp::kMeterSilentDb);
    EXPECT_FLOAT_EQ(m.peak[1], 0.0f);
    EXPECT_NEAR(m.peak[0], 10.0f, 0.01f);
}

// The windows: the peak of the newest tenth of a second and of all frames,
// the momentary loudness of the newest 400 ms and the short-term loudness of
// the newest 3 s. Missing frames before the first count as silence, and a
// constant (no sound) reads as silence through the K-weighting.
TEST(AudioMeter, WindowsCoverTheNewestFramesOnly) {
    const unsigned rate = 48000;
    // 2 s of a −10 dBFS tone, then 1 s of a −30 dBFS tone.
    std::vector<float> x = sines({1000.0}, -10.0, rate, 2.0);
    const std::vector<float> quiet = sines({1000.0}, -30.0, rate, 1.0);
    x.insert(x.end(), quiet.begin(), quiet.end());
    const AudioMeter m = measured(x, 1, rate);
    EXPECT_NEAR(m.peak[0], 100.0f * db_to_amplitude(-10.0), 0.01f);
    EXPECT_NEAR(m.recent_peak[0], 100.0f * db_to_amplitude(-30.0), 0.01f);
    const auto ref = reference_windows(x, 1, rate);
    EXPECT_NEAR(m.momentary_lufs[0], -33.0, 0.1);
    EXPECT_NEAR(m.momentary_lufs[0], ref.momentary, 0.02);
    EXPECT_NEAR(m.short_term_lufs[0], ref.short_term, 0.02);
    EXPECT_GT(m.short_term_lufs[0], -17.0f);

    // 200 ms of tone: half the momentary window, 3 LU below the steady tone;
    // the short-term window holds one fifteenth of it.
    const AudioMeter part = measured(sines({1000.0}, -10.0, rate, 0.2), 1, rate);
    EXPECT_NEAR(part.momentary_lufs[0], -13.0 - 3.01, 0.1);
    EXPECT_NEAR(part.short_term_lufs[0], -13.0 - 10.0 * std::log10(15.0), 0.1);

    const AudioMeter dc = measured(std::vector<float>(2 * rate, 0.5f), 1, rate);
    EXPECT_FLOAT_EQ(dc.peak[0], 50.0f);
    EXPECT_FLOAT_EQ(dc.momentary_lufs[0], tovu::dsp::kMeterSilentDb);
}

TEST(AudioMeter, MonoLeavesTheSecondChannelAndEmptyInputResets) {
    AudioMeter m;
    m.peak[1] = 42.0f;
    m.momentary_lufs[1] = -12.0f;
    std::vector<float> mono(480, 0.25f);
    level_meter_update(m, mono, 1);
    EXPECT_FLOAT_EQ(m.peak[0], 25.0f);
    EXPECT_FLOAT_EQ(m.peak[1], 42.0f);
    EXPECT_FLOAT_EQ(m.momentary_lufs[1], -12.0f);

    // Silence and a sample that is not a number read as silence.
    std::vector<float> silence(480, 0.0f);
    level_meter_update(m, silence, 1);
    EXPECT_FLOAT_EQ(m.momentary_lufs[0], -70.0f);
    silence[100] = NAN;
    level_meter_update(m, silence, 1);
    EXPECT_FLOAT_EQ(m.momentary_lufs[0], -70.0f);
    EXPECT_FLOAT_EQ(m.short_term_lufs[0], -70.0f);

    level_meter_update(m, {}, 2);
    EXPECT_FLOAT_EQ(m.peak[0], 0.0f);
    EXPECT_FLOAT_EQ(m.peak[1], 0.0f);
    EXPECT_FLOAT_EQ(m.momentary_lufs[1], -70.0f);
    // Fewer samples than channels counts as nothing.
    std::vector<float> one{1.0f};
    level_meter_update(m, one, 2);
    EXPECT_FLOAT_EQ(m.peak[0], 0.0f);
}
