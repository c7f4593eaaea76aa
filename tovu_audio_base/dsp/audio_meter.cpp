#include "tovu/dsp/audio_meter.hpp"

#include <algorithm>
#include <cmath>

namespace tovu {

namespace {

float peak_percent(std::span<const float> s, std::size_t channels, std::size_t ch, std::size_t first,
                   std::size_t frames) {
    float m = 0.0f;
    for (std::size_t f = first; f < frames; ++f) m = std::max(m, std::fabs(s[f * channels + ch]));
    return std::min(100.0f * m, 100.0f);
}

float rms_db(std::span<const float> s, std::size_t channels, std::size_t ch, std::size_t first, std::size_t frames) {
    float sum = 0.0f;
    for (std::size_t f = first; f < frames; ++f) {
        float x = s[f * channels + ch];
        sum += x * x;
    }
    std::size_t k = frames - first;
    float mean = k ? sum / static_cast<float>(k) : 0.0f;
    return mean > 0.0f ? 10.0f * std::log10(mean) : kMeterSilentDb;
}

}  // namespace

void level_meter_update(AudioMeter& meter, std::span<const float> samples, std::size_t channels) {
    const std::size_t n = samples.size();
    if (n == 0 || channels == 0 || n < channels) {
        meter.recent_peak = {0.0f, 0.0f};
        meter.peak = {0.0f, 0.0f};
        meter.recent_rms_db = {kMeterSilentDb, kMeterSilentDb};
        meter.rms_db = {kMeterSilentDb, kMeterSilentDb};
        return;
    }
    const std::size_t frames = n / channels;
    const std::uint64_t w = meter.window_frames;
    const std::size_t recent =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(w / 10, 1), frames));
    const std::size_t level =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(4 * w / 10, 1), frames));

    const std::size_t measured = std::min<std::size_t>(channels, 2);
    for (std::size_t ch = 0; ch < measured; ++ch) {
        meter.recent_peak[ch] = peak_percent(samples, channels, ch, frames - recent, frames);
        meter.peak[ch] = peak_percent(samples, channels, ch, 0, frames);
        meter.recent_rms_db[ch] = rms_db(samples, channels, ch, frames - level, frames);
        meter.rms_db[ch] = rms_db(samples, channels, ch, 0, frames);
    }
}

}  // namespace tovu
