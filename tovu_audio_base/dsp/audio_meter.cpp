/*
 * Measures the peak and K-weighted loudness of the first two channels of an interleaved buffer.
 * Each call to level_meter_update works from the samples alone, with filters starting at rest, and
 * counts its windows back from the end of the buffer.
 */
#include "tovu/dsp/audio_meter.hpp"

#include <algorithm>
#include <cmath>

#include "tovu/dsp/loudness.hpp"

namespace tovu::dsp {

namespace {

std::size_t frames_for(double seconds, std::uint32_t rate) {
    // At least one frame, because window_loudness divides by the window length.
    return std::max<std::size_t>(static_cast<std::size_t>(std::llround(seconds * rate)), 1);
}

float peak_percent(std::span<const float> s, std::size_t channels, std::size_t ch, std::size_t first,
                   std::size_t frames) {
    float m = 0.0f;
    // std::max keeps m when the sample is not a number, so such samples are passed over.
    for (std::size_t f = first; f < frames; ++f) m = std::max(m, std::fabs(s[f * channels + ch]));
    return std::min(100.0f * m, 100.0f);
}

// Loudness of a window of `len` frames whose K-weighted squares add up to
// `sum`; silence (and a sum that is not a number) reads kMeterSilentDb.
float window_loudness(double sum, std::size_t len, double weight) {
    const double mean = weight * sum / static_cast<double>(len);
    if (!(mean > 0.0)) return kMeterSilentDb;
    return std::max(static_cast<float>(dsp::lufs_of_mean_square(mean)), kMeterSilentDb);
}

}  // namespace

void level_meter_update(AudioMeter& meter, std::span<const float> samples, std::size_t channels) {
    const std::size_t n = samples.size();
    // Fewer samples than channels means not even one whole frame.
    if (n == 0 || channels == 0 || n < channels) {
        meter.recent_peak = {0.0f, 0.0f};
        meter.peak = {0.0f, 0.0f};
        meter.momentary_lufs = {kMeterSilentDb, kMeterSilentDb};
        meter.short_term_lufs = {kMeterSilentDb, kMeterSilentDb};
        return;
    }
    const std::uint32_t rate = meter.sample_rate == 0 ? 1 : meter.sample_rate;
    const std::size_t frames = n / channels;
    const std::size_t recent = std::min(frames_for(kMeterPeakSeconds, rate), frames);
    // Unlike `recent`, the loudness windows keep their full length as divisor. A buffer that fills
    // half a window therefore reads about 3 dB lower, as if silence came before it.
    const std::size_t momentary = frames_for(kMomentarySeconds, rate);
    const std::size_t short_term = frames_for(kShortTermSeconds, rate);
    const std::size_t momentary_from = frames - std::min(momentary, frames);
    const std::size_t short_term_from = frames - std::min(short_term, frames);
    // Doubling the mean square adds about 3 dB, so one channel reads as if a second carried equal
    // energy.
    const double weight = channels >= 2 ? 2.0 : 1.0;
    const dsp::Biquad shelf_rest = dsp::k_weighting_shelf(rate);
    const dsp::Biquad high_pass_rest = dsp::k_weighting_high_pass(rate);

    // Channels past the second are ignored; with one channel, entry 1 of each pair keeps its
    // earlier value.
    const std::size_t measured = std::min<std::size_t>(channels, 2);
    for (std::size_t ch = 0; ch < measured; ++ch) {
        meter.recent_peak[ch] = peak_percent(samples, channels, ch, frames - recent, frames);
        meter.peak[ch] = peak_percent(samples, channels, ch, 0, frames);
        dsp::Biquad shelf = shelf_rest;
        dsp::Biquad high_pass = high_pass_rest;
        double momentary_sum = 0.0;
        double short_term_sum = 0.0;
        for (std::size_t f = 0; f < frames; ++f) {
            // The filters run over every frame, including those before both windows, since their
            // state depends on all earlier samples.
            const double y = high_pass.process(shelf.process(samples[f * channels + ch]));
            const double y2 = y * y;
            if (f >= short_term_from) short_term_sum += y2;
            if (f >= momentary_from) momentary_sum += y2;
        }
        meter.momentary_lufs[ch] = window_loudness(momentary_sum, momentary, weight);
        meter.short_term_lufs[ch] = window_loudness(short_term_sum, short_term, weight);
    }
}

}  // namespace tovu::dsp
