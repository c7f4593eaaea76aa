// Peaks and loudness behind the channel level meters and loudness readouts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tovu::dsp {

// The value the meters show for silence, as a level and as a loudness.
inline constexpr float kMeterSilentDb = -70.0f;

// Durations of the meter's windows, in seconds. Frames passed before a
// loudness window only bring the K-weighting filters to their state on the
// running stream; a tenth of a second of them is enough for the value to read
// as it would on the unbroken stream.
inline constexpr double kMeterPeakSeconds = 0.1;
inline constexpr double kMomentarySeconds = 0.4;
inline constexpr double kShortTermSeconds = 3.0;
inline constexpr double kMeterWarmUpSeconds = 0.1;

// Peaks and loudness of the first two channels of the newest audio. Peaks run
// from 0 to 100 (percent of full scale). Loudness is in LUFS (ITU-R BS.1770:
// K-weighted mean square over a sliding rectangular window; what lies before
// the first frame passed counts as silence), kMeterSilentDb for silence.
//
// With one channel a value is the loudness of the programme. With two or
// more each channel is measured as dual mono (the channel heard on both
// loudspeakers, weight 2): a pair of channels carrying the same signal shows
// the pair's loudness on both meters, and a channel ridden to −23 LUFS
// delivers −23 LUFS when it is the programme.
struct AudioMeter {
    std::uint32_t sample_rate = 48000;                                     // 0 taken as 1
    std::array<float, 2> recent_peak{0.0f, 0.0f};                          // newest tenth of a second
    std::array<float, 2> peak{0.0f, 0.0f};                                 // all frames passed
    std::array<float, 2> momentary_lufs{kMeterSilentDb, kMeterSilentDb};   // newest 400 ms
    std::array<float, 2> short_term_lufs{kMeterSilentDb, kMeterSilentDb};  // newest 3 s
};

// Recomputes every value of the meter from interleaved samples, the newest
// last. With one channel the second channel's values stay as they were;
// channels past the second are not measured. Allocates nothing.
void level_meter_update(AudioMeter& meter, std::span<const float> samples, std::size_t channels);

}  // namespace tovu::dsp
