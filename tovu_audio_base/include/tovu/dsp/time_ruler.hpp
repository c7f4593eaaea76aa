// The time ruler above the waveform views: minor and major ticks with
// "m:ss" or "h:mm" labels for a visible time span.
#pragma once

#include <cstdint>

#include "tovu/dsp/renderer.hpp"

namespace tovu::dsp {

// Draws the ruler for the span from `start_seconds` lasting
// `duration_seconds` into a width × height image: dark grey ground, ticks
// and base line in mid grey, labels in white. The major step is the first of
// 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min, 1, 2, 4, 6, 12, 24 h that
// spans at least 55 pixels. A width of 0 or a duration that is not above 0
// (or a time that is not finite) gives the plain ground.
RgbaImage render_time_ruler(std::uint32_t width, std::uint32_t height, double start_seconds, double duration_seconds);

}  // namespace tovu::dsp
