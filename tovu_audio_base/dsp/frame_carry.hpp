// The meters take interleaved samples in pieces of any length; their
// filters work on whole frames. `push_whole_frames` hands them whole frames
// and keeps the samples of a frame left incomplete until the next piece.
// Called on the meter's own thread; no state beyond the carry given.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace tovu::dsp::detail {

// Hands `samples` (`channels` per frame) to `take(const float* frames_start,
// std::size_t frame_count)`: first the frame begun in an earlier call, once
// complete, then every whole frame; what is left of an incomplete frame
// waits in `carry`.
template <class Take>
void push_whole_frames(std::span<const float> samples, std::size_t channels, std::vector<float>& carry, Take&& take) {
    const std::size_t c = channels;
    if (!carry.empty()) {
        const std::size_t n = std::min(c - carry.size(), samples.size());
        carry.insert(carry.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n));
        samples = samples.subspan(n);
        if (carry.size() < c) return;
        take(carry.data(), std::size_t{1});
        carry.clear();
    }
    const std::size_t frames = samples.size() / c;
    take(samples.data(), frames);
    carry.assign(samples.begin() + static_cast<std::ptrdiff_t>(frames * c), samples.end());
}

}  // namespace tovu::dsp::detail
