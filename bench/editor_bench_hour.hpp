// The hour of audio of the editor's benchmarks: stereo at 48 kHz, 220 Hz at
// half scale on the left, 331 Hz at 0.3 on the right (both starting again
// every 100 s), built in blocks as a loader does.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "samples/sample_store.hpp"

namespace tovu::editor::bench {

inline constexpr std::uint32_t kRate = 48000;
inline constexpr std::size_t kChannels = 2;
inline constexpr Frame kHour = Frame{kRate} * 3600;

struct HourShape {
    // With a period: silence from `quiet_from` to the end of every period.
    Frame period = 0;
    Frame quiet_from = 0;
    // Added to the left channel's tone (a DC offset).
    float left_offset = 0.0f;
};

inline SampleStore hour_of_tones(const HourShape& shape = {}) {
    SampleStore s;
    std::vector<float> block(kChannels * 65536);
    for (Frame f0 = 0; f0 < kHour; f0 += 65536) {
        const Frame n = std::min<Frame>(65536, kHour - f0);
        for (Frame i = 0; i < n; ++i) {
            const Frame f = f0 + i;
            const bool quiet = shape.period != 0 && f % shape.period >= shape.quiet_from;
            const float t = static_cast<float>(f % 4800000) / kRate;
            block[i * 2] = quiet ? 0.0f : 0.5f * std::sin(2.0f * 3.14159265f * 220.0f * t) + shape.left_offset;
            block[i * 2 + 1] = quiet ? 0.0f : 0.3f * std::sin(2.0f * 3.14159265f * 331.0f * t);
        }
        s.append(std::span<const float>(block.data(), n * kChannels));
    }
    return s;
}

}  // namespace tovu::editor::bench
