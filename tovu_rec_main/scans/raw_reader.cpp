/*
 * Cuts a stream of bytes into whole sample frames, holding an unfinished one in carry_ between
 * calls.
 */
#include "scans/raw_reader.hpp"

#include <cstring>

namespace tovu::rec::scans {

void WholeFrames::take(std::span<const unsigned char> bytes, std::vector<float>& out) {
    out.clear();
    const std::size_t fb = static_cast<std::size_t>(frame_bytes_);
    std::size_t i = 0;
    if (!carry_.empty()) {
        const std::size_t k = std::min(fb - carry_.size(), bytes.size());
        carry_.insert(carry_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(k));
        i = k;
        if (carry_.size() < fb) return;
        out.resize(fb / 4);
        std::memcpy(out.data(), carry_.data(), fb);
        carry_.clear();
    }
    const std::size_t whole = (bytes.size() - i) / fb;
    const std::size_t first = out.size();
    out.resize(first + whole * fb / 4);
    if (whole > 0) std::memcpy(out.data() + first, bytes.data() + i, whole * fb);
    i += whole * fb;
    // Less than one frame is left here, which keeps fb - carry_.size() from wrapping. With 8-byte
    // frames, pieces of 5 and 12 bytes give 0 and 2 frames, and 1 byte waits.
    carry_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end());
}

}  // namespace tovu::rec::scans
