/*
 * Draws a waveform into an RGBA byte buffer of four bytes per pixel, stored row by row from the
 * top. The canvas is first filled with the background, then each peak pair becomes one vertical
 * bar in its own column, and the optional centre line goes on last, over the bars. Levels map to
 * rows around the middle of the height, either linearly or on a decibel scale.
 */
#include "tovu/dsp/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tovu::dsp {

namespace {

// Truncation toward zero; a value that is not a number gives 0.
std::int64_t truncate(float v) {
    // Converting a NaN to an integer is undefined, so it is caught first.
    return std::isnan(v) ? 0 : static_cast<std::int64_t>(v);
}

// Position on the decibel scale: 0 at -60 dB and below, ±1 at full scale.
float db_position(float v) {
    v = std::clamp(v, -1.0f, 1.0f);
    if (v == 0.0f) return 0.0f;
    const float d = 20.0f * std::log10(std::fabs(v));  // at most 0
    if (d <= -60.0f) return 0.0f;
    // A sample of 0.1 is −20 dB and gives 40/60, about 0.67; −0.1 gives −0.67.
    return std::copysign((d + 60.0f) / 60.0f, v);
}

}  // namespace

// The first row is filled pixel by pixel, the others are copies of it.
RgbaImage filled_image(std::uint32_t width, std::uint32_t height, const Rgba& colour) {
    // Widening before the product keeps large sizes from wrapping at 32 bits.
    RgbaImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    if (stride == 0 || height == 0) return image;
    std::uint8_t* first = image.pixels.data();
    for (std::size_t i = 0; i < stride; i += 4) std::memcpy(first + i, colour.data(), 4);
    for (std::size_t y = 1; y < height; ++y) std::memcpy(first + y * stride, first, stride);
    return image;
}

RgbaImage render_waveform(std::span<const PeakPair> peaks, std::uint32_t width, std::uint32_t height,
                          const WaveformStyle& style) {
    RgbaImage image = filled_image(width, height, style.background);
    if (width == 0 || height == 0) return image;

    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const float mid = static_cast<float>(height) * 0.5f;
    const std::int64_t m = static_cast<std::int64_t>(mid);
    const std::int64_t last_row = static_cast<std::int64_t>(height) - 1;
    // Surplus peaks are ignored; columns without a peak keep the background.
    const std::size_t columns = std::min<std::size_t>(width, peaks.size());

    for (std::size_t x = 0; x < columns; ++x) {
        float lo = peaks[x].min;
        float hi = peaks[x].max;
        std::int64_t top = 0;
        std::int64_t bottom = 0;
        if (style.db_scale) {
            lo = db_position(lo);
            hi = db_position(hi);
            const float a = std::fmax(lo, hi);
            const float b = std::fmin(lo, hi);
            top = truncate(mid - mid * a);
            bottom = truncate(mid - mid * b);
            // Truncation can land a faint level on the middle row: at height 100, b = −0.01 gives
            // 50.5, hence row 50, and is moved to 51. It so stays visible beside the centre line.
            if (a > 0.0f) top = std::min(top, m - 1);
            if (b < 0.0f) bottom = std::max(bottom, m + 1);
        } else {
            lo = std::clamp(lo, -1.0f, 1.0f);
            hi = std::clamp(hi, -1.0f, 1.0f);
            top = truncate(mid - mid * std::fmax(lo, hi));
            bottom = truncate(mid - mid * std::fmin(lo, hi));
        }
        // A level of −1 gives row `height`, one past the image, and is pulled back to the last
        // row.
        const std::int64_t y0 = std::clamp(std::min(top, bottom), std::int64_t{0}, last_row);
        const std::int64_t y1 = std::clamp(std::max(top, bottom), std::int64_t{0}, last_row);
        std::uint8_t* p = image.pixels.data() + static_cast<std::size_t>(y0) * stride + x * 4;
        for (std::int64_t y = y0; y <= y1; ++y, p += stride) std::memcpy(p, style.wave.data(), 4);
    }

    if (style.centre_line) {
        std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(height / 2) * stride;
        for (std::size_t x = 0; x < width; ++x) std::memcpy(row + x * 4, style.centre.data(), 4);
    }
    return image;
}

}  // namespace tovu::dsp
