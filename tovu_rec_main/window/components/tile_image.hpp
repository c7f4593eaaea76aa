// A rendered waveform or ruler image (the library's RgbaImage) as a QImage
// that shares its pixels: the vector is moved, not copied, and freed with the
// last QImage copy. The wave items then make one texture from it.
#pragma once

#include "tovu/dsp/renderer.hpp"

#include <QImage>

namespace tovu::rec::components {

// Empty images (no pixels, or a width or height of 0) give a null QImage.
QImage tile_image(waveform::RgbaImage&& image);

}  // namespace tovu::rec::components
