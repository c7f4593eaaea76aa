/*
 * Fades, compresses and measures interleaved float samples. The fades and the compressor change
 * the buffer in place, while the limiter gains and channel means leave it alone and return one
 * value per frame. A gain is worked out once per frame and shared by the channels it applies to.
 * Nothing is kept between calls: a fade can be done in parts because each part is told its
 * position, but the compressor's envelope starts at 0 dB each time, so splitting a range changes
 * the result.
 */
#include "kernels/kernels.hpp"

#include <algorithm>
#include <cmath>

namespace tovu::editor {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// Largest |x| of one frame; NaN never wins.
inline float frame_peak(const float* frame, std::size_t ch) {
    float peak = 0.0f;
    for (std::size_t c = 0; c < ch; ++c) {
        const float a = std::fabs(frame[c]);
        if (a > peak) peak = a;
    }
    return peak;
}

}  // namespace

FadeCurve fade_curve_from_name(std::string_view name) {
    if (name == "linear") return FadeCurve::Linear;
    if (name == "log") return FadeCurve::Log;
    if (name == "exp") return FadeCurve::Exp;
    if (name == "equalpower") return FadeCurve::EqualPower;
    // An unknown or empty name also gives the S curve.
    return FadeCurve::SCurve;
}

// Expects t from 0 to 1, and each curve runs from 0 to 1 over it. At t = 0.5, Linear and SCurve
// give 0.5, Log about 0.74, Exp 0.25 and EqualPower about 0.71.
float fade_gain(FadeCurve curve, float t) {
    switch (curve) {
        case FadeCurve::Linear:
            return t;
        case FadeCurve::Log:
            return std::log10(1.0f + 9.0f * t);
        case FadeCurve::Exp:
            return t * t;
        case FadeCurve::SCurve:
            return (1.0f - std::cos(kPi * t)) / 2.0f;
        case FadeCurve::EqualPower:
            return std::sin(kHalfPi * t);
    }
    return t;
}

void apply_fade(std::span<float> range, std::size_t channels, FadeCurve curve, bool fade_in,
                std::span<const std::uint8_t> mask) {
    const std::size_t ch = std::max<std::size_t>(channels, 1);
    apply_fade_part(range, channels, curve, fade_in, mask, 0, range.size() / ch);
}

void apply_fade_part(std::span<float> part, std::size_t channels, FadeCurve curve, bool fade_in,
                     std::span<const std::uint8_t> mask, std::size_t first_frame, std::size_t total_frames) {
    const std::size_t ch = std::max<std::size_t>(channels, 1);
    if (part.size() < ch || total_frames == 0) return;
    const std::size_t frames = part.size() / ch;
    // The last frame has index total - 1 and must reach x = 1: five frames give 0, 0.25, 0.5, 0.75
    // and 1. The inner max avoids dividing by zero for a single frame.
    const float d = static_cast<float>(std::max<std::size_t>(total_frames - 1, 1));
    std::vector<std::uint8_t> on(ch, 1);
    // Only a mask value of 1 selects a channel; channels beyond the mask's end are faded, so an
    // empty mask fades all.
    for (std::size_t c = 0; c < ch && c < mask.size(); ++c) on[c] = mask[c] == 1 ? 1 : 0;
    float* p = part.data();
    // Counts from the start of the whole fade: a part beginning at frame 2 of 5 starts at x = 0.5.
    for (std::size_t i = first_frame; i < first_frame + frames; ++i, p += ch) {
        const float x = static_cast<float>(i) / d;
        const float t = fade_in ? std::min(x, 1.0f) : std::min(std::max(1.0f - x, 0.0f), 1.0f);
        const float g = fade_gain(curve, t);
        for (std::size_t c = 0; c < ch; ++c)
            if (on[c]) p[c] *= g;
    }
}

void apply_compressor(std::span<float> range, std::size_t channels, std::uint32_t sample_rate,
                      const CompressorParams& params) {
    const std::size_t ch = std::max<std::size_t>(channels, 1);
    if (range.size() < ch) return;
    // Written as a negation so that a NaN ratio also leaves the samples alone.
    if (!(params.ratio > 1.0f)) return;
    const float fs = static_cast<float>(sample_rate);
    // The share of the distance to the target left after one frame: 10 ms at 48000 Hz is 480
    // frames, so exp(-1/480), about 0.998. A time of 0 gives 0, an immediate jump.
    const float a = params.attack_ms > 0.0f ? std::exp(-1.0f / (params.attack_ms * fs / 1000.0f)) : 0.0f;
    const float r = params.release_ms > 0.0f ? std::exp(-1.0f / (params.release_ms * fs / 1000.0f)) : 0.0f;
    float env = 0.0f;
    const std::size_t frames = range.size() / ch;
    float* p = range.data();
    for (std::size_t i = 0; i < frames; ++i, p += ch) {
        const float peak = frame_peak(p, ch);
        // The floor turns silence into -200 dB instead of minus infinity.
        const float level = 20.0f * std::log10(std::max(peak, 1e-10f));
        const float gr = std::min(compressor_gain_db(params, level), 0.0f);
        // Gains are 0 dB or below, so a target under the envelope means more reduction and uses
        // the attack. With c = 0.9, an envelope at 0 and a target of -6 dB, the next value is -0.6
        // dB.
        const float c = gr < env ? a : r;
        env = gr + (env - gr) * c;
        const float g = std::pow(10.0f, env / 20.0f);
        for (std::size_t k = 0; k < ch; ++k) p[k] *= g;
    }
}

// Entry 0 belongs to frame first, and end is exclusive. A peak of 0.8 under a ceiling of 0.5 gives
// 0.625; frames at or below the ceiling get 1.
std::vector<float> limiter_frame_gains(std::span<const float> samples, std::size_t channels, float ceiling,
                                       std::size_t first, std::size_t end) {
    std::vector<float> gains;
    if (end <= first) return gains;
    gains.reserve(end - first);
    for (std::size_t j = first; j < end; ++j) {
        const float peak = channels == 0 ? 0.0f : frame_peak(samples.data() + j * channels, channels);
        gains.push_back(peak > ceiling ? ceiling / peak : 1.0f);
    }
    return gains;
}

std::vector<float> frame_channel_means(std::span<const float> samples, std::size_t channels, std::size_t first,
                                       std::size_t end) {
    std::vector<float> means;
    if (end <= first) return means;
    means.reserve(end - first);
    const float n = static_cast<float>(channels);
    for (std::size_t f = first; f < end; ++f) {
        // Starting from negative zero keeps the sign of a frame made up of negative zeros; +0.0
        // would turn their sum positive.
        float sum = -0.0f;
        const float* p = samples.data() + f * channels;
        for (std::size_t c = 0; c < channels; ++c) sum += p[c];
        means.push_back(sum / n);
    }
    return means;
}

}  // namespace tovu::editor
