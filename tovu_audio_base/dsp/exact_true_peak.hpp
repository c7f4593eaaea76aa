// The true peak of a recording as a user reads it for a file or a buffer
// (internal to the DSP code): the fourfold interpolation finds the places
// that can come near the largest value, and a long windowed sinc evaluated
// at 32 points per sample gives the value there.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tovu::dsp::detail {

// Frames the measurement of the stretch between two frames reads before the
// first and after the second.
inline constexpr std::size_t kExactPeakLead = 127;
inline constexpr std::size_t kExactPeakTrail = 128;

// A stream shorter than this is measured by its samples alone.
inline constexpr std::size_t kMinTruePeakFrames = 32;

// floor = max(floor, v), from any thread.
inline void raise_floor(std::atomic<float>& floor, float v) {
    float seen = floor.load(std::memory_order_relaxed);
    while (v > seen && !floor.compare_exchange_weak(seen, v, std::memory_order_relaxed)) {
    }
}

// What the measurement of stretches did: fourfold outputs computed in full,
// crests outlined from them, crests estimated from the fourfold grid (not
// outlined as a steady tone, yet near the largest value), crests measured
// finely, and intervals passed over as repeats of earlier ones. Tests read it to
// keep the work per second of audio bounded on any material.
struct TruePeakWork {
    std::uint64_t full_outputs = 0;
    std::uint64_t outlined = 0;
    std::uint64_t estimated = 0;
    std::uint64_t refined = 0;
    std::uint64_t repeated = 0;
};

// The largest of the sample magnitudes of frames [from, to) and of the
// interpolated magnitudes between frame t and t + 1 for t in [from, to), of
// every channel; the interpolated values that cannot come near `floor` are
// left out. Interleaved `x` holds the frames [x_first, x_first + x_frames)
// of a stream of `channels` channels; it must hold every frame of the stream
// within kExactPeakLead before `from` and kExactPeakTrail after `to`, and
// frames it does not hold count as silence (before the stream's start,
// after its end). `floor` is raised to the largest value found; measuring
// stretches of one stream on several threads with one floor gives the
// largest value of the stream whatever the order, as long as the floor
// starts at 0 or at a value of the same stream. With `work`, what was done
// is added to it.
float exact_true_peak_of_stretch(const float* x, std::size_t channels, std::uint64_t x_first, std::size_t x_frames,
                                 std::uint64_t from, std::uint64_t to, std::atomic<float>& floor,
                                 TruePeakWork* work = nullptr);

}  // namespace tovu::dsp::detail
