// Peak and RMS values behind the channel level meters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tovu {

// The level the meters show for silence.
inline constexpr float kMeterSilentDb = -70.0f;

// Levels of the first two channels of the newest audio. Peaks run from 0 to
// 100 (percent of full scale), levels are in dB with kMeterSilentDb for silence.
struct AudioMeter {
    std::uint64_t window_frames = 48000;
    std::array<float, 2> recent_peak{0.0f, 0.0f};                        // newest tenth of the window
    std::array<float, 2> peak{0.0f, 0.0f};                               // all frames passed
    std::array<float, 2> recent_rms_db{kMeterSilentDb, kMeterSilentDb};  // newest four tenths of the window
    std::array<float, 2> rms_db{kMeterSilentDb, kMeterSilentDb};         // all frames passed
};

// Recomputes every value of the meter from interleaved samples. With one
// channel the second channel's values stay as they were; channels past the
// second are not measured.
void level_meter_update(AudioMeter& meter, std::span<const float> samples, std::size_t channels);

}  // namespace tovu
