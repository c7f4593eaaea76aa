// Waveform images: a channel's min/max pairs drawn into an RGBA image, one
// column per pair.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tovu/dsp/peak_store.hpp"

namespace tovu::dsp {

// One pixel: red, green, blue, alpha.
using Rgba = std::array<std::uint8_t, 4>;

// A row-major RGBA image, 8 bits per component.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width · height · 4 bytes

    // The pixel at column x, row y (both in range).
    Rgba pixel(std::uint32_t x, std::uint32_t y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
};

// A width × height image with every pixel in `colour`.
RgbaImage filled_image(std::uint32_t width, std::uint32_t height, const Rgba& colour);

// The drawing parameters of render_waveform.
struct WaveformStyle {
    bool centre_line = false;  // horizontal line at the middle row
    bool db_scale = false;     // logarithmic amplitude scale over 60 dB instead of linear
    Rgba background{};         // colour of every pixel at first
    Rgba wave{};               // colour of the waveform columns
    Rgba centre{};             // colour of the centre line
};

// Draws pair i into column i (the first min(width, pairs) pairs), from its
// max to its min around the middle row; values are clamped to -1 … 1. In
// decibel scale any signal above -60 dB shows at least one pixel above or
// below the middle. With `centre_line` row height / 2 gets the centre colour
// over the whole width.
RgbaImage render_waveform(std::span<const PeakPair> peaks, std::uint32_t width, std::uint32_t height,
                          const WaveformStyle& style);

}  // namespace tovu::dsp
