#include "tovu/dsp/peak_store.hpp"

#include <algorithm>
#include <limits>

namespace tovu::waveform {

std::vector<PeakPair> compute_peaks(std::span<const float> samples, std::size_t channel_count, std::size_t channel,
                                    std::uint64_t frames_per_peak) {
    std::vector<PeakPair> peaks;
    if (channel_count == 0 || samples.empty() || frames_per_peak == 0 || channel >= channel_count) return peaks;

    const std::uint64_t frames = samples.size() / channel_count;
    peaks.reserve(static_cast<std::size_t>(frames / frames_per_peak + (frames % frames_per_peak != 0)));
    constexpr float kInf = std::numeric_limits<float>::infinity();

    for (std::uint64_t first = 0; first < frames; first += frames_per_peak) {
        const std::uint64_t end = std::min(first + frames_per_peak, frames);
        float lo = kInf;
        float hi = -kInf;
        const float* s = samples.data() + first * channel_count + channel;
        for (std::uint64_t f = first; f < end; ++f, s += channel_count) {
            // Comparisons with a NaN are false, so it never replaces either.
            if (*s < lo) lo = *s;
            if (*s > hi) hi = *s;
        }
        peaks.push_back(lo == kInf ? PeakPair{} : PeakPair{lo, hi});
    }
    return peaks;
}

}  // namespace tovu::waveform
