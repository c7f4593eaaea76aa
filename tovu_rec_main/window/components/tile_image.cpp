/*
 * Wraps a rendered pixel buffer in a QImage and ties the buffer's lifetime to that image.
 */
#include "window/components/tile_image.hpp"

#include <memory>
#include <utility>

namespace tovu::rec::components {

QImage tile_image(waveform::RgbaImage&& image) {
    // Widened before multiplying; at 4 bytes a pixel, 100 x 50 needs 20000. A shorter buffer gives
    // a null image.
    const std::size_t bytes = static_cast<std::size_t>(image.width) * image.height * 4;
    if (image.width == 0 || image.height == 0 || image.pixels.size() < bytes) return {};
    auto* owner = new std::vector<std::uint8_t>(std::move(image.pixels));
    return QImage(
        owner->data(), static_cast<int>(image.width), static_cast<int>(image.height),
        static_cast<qsizetype>(image.width) * 4, QImage::Format_RGBA8888,
        [](void* info) { delete static_cast<std::vector<std::uint8_t>*>(info); }, owner);
}

}  // namespace tovu::rec::components
