// Sample-level kernels on interleaved 32-bit float buffers: fade curves,
// the compressor and the limiter gains of the loudness normalisation, and
// the channel fold-down of a paste. All arithmetic is single precision, as
// the results are compared bit for bit; nothing here keeps state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tovu::editor {

enum class FadeCurve : std::uint8_t { Linear = 0, Log = 1, Exp = 2, SCurve = 3, EqualPower = 4 };

// "linear", "log", "exp", "equalpower"; every other name is the S-curve.
FadeCurve fade_curve_from_name(std::string_view name);

// Gain of the curve at position t (0 … 1).
float fade_gain(FadeCurve curve, float t);

// Fades the whole frames of `range` in place: a fade-in from silence in the
// first frame to full level in the last, a fade-out the reverse. A channel
// is processed when its mask flag is 1 or it lies beyond the mask.
void apply_fade(std::span<float> range, std::size_t channels, FadeCurve curve, bool fade_in,
                std::span<const std::uint8_t> mask);

// The part of such a fade that falls on `part`: whole frames from frame
// `first_frame` of a fade `total_frames` long, with the same gains
// apply_fade gives them (so a long fade can be done in pieces).
void apply_fade_part(std::span<float> part, std::size_t channels, FadeCurve curve, bool fade_in,
                     std::span<const std::uint8_t> mask, std::size_t first_frame, std::size_t total_frames);

struct CompressorParams {
    float threshold_db = 0.0f;
    float ratio = 1.0f;
    float attack_ms = 0.0f;
    float release_ms = 0.0f;
    float knee_db = 0.0f;
};

// The static soft-knee curve: the gain (output − input, dB) for a level of
// `input_db` with the threshold, ratio and knee of `params`.
inline float compressor_gain_db(const CompressorParams& params, float input_db) {
    const float R = params.ratio;
    const float K = params.knee_db;
    const float x = input_db - params.threshold_db;
    float y;
    if (x <= -K / 2.0f) {
        y = x;
    } else if (K > 0.0f && x < K / 2.0f) {
        const float k = x + K / 2.0f;
        y = x + (1.0f / R - 1.0f) * (k * k) / (2.0f * K);
    } else {
        y = x / R;
    }
    return y - x;
}

// Feed-forward peak compressor with soft knee, attack and release smoothed
// in dB, linked over the channels, no make-up gain. A ratio of 1 or below
// leaves the samples untouched.
void apply_compressor(std::span<float> range, std::size_t channels, std::uint32_t sample_rate,
                      const CompressorParams& params);

// Per frame of [first, end): ceiling / peak where the frame's peak exceeds
// the ceiling, else 1. The frames must lie inside the buffer.
std::vector<float> limiter_frame_gains(std::span<const float> samples, std::size_t channels, float ceiling,
                                       std::size_t first, std::size_t end);

// Per frame of [first, end): the mean of its channels (summed in channel
// order from −0). channels ≥ 1; the frames must lie inside the buffer.
std::vector<float> frame_channel_means(std::span<const float> samples, std::size_t channels, std::size_t first,
                                       std::size_t end);

}  // namespace tovu::editor
