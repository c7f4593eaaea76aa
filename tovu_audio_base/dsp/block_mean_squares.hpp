// The block bookkeeping shared by the mean-square meters (internal).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovu::dsp::detail {

// Adds filter(x)² of each sample to `block_sum`, which holds the first
// `block_count` samples of the current block of `block_len`, and appends the
// mean of every block that completes. Inline so that a meter's filter stays
// in registers.
template <class Filter>
void push_block_mean_squares(std::span<const float> samples, std::uint64_t block_len, double& block_sum,
                             std::uint64_t& block_count, std::vector<double>& mean_squares, Filter&& filter) {
    double sum = block_sum;
    std::uint64_t count = block_count;
    std::size_t i = 0;
    while (i < samples.size()) {
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(block_len - count, samples.size() - i));
        for (const std::size_t end = i + take; i < end; ++i) {
            const double y = filter(samples[i]);
            sum += y * y;
        }
        count += take;
        if (count == block_len) {
            mean_squares.push_back(sum / static_cast<double>(block_len));
            sum = 0.0;
            count = 0;
        }
    }
    block_sum = sum;
    block_count = count;
}

// Drops the first `count` block values (all when fewer), and gives back the
// room of a list that has become much shorter (when shrinking cannot be had,
// the room stays).
inline void drop_first_mean_squares(std::vector<double>& mean_squares, std::size_t count) noexcept {
    mean_squares.erase(mean_squares.begin(),
                       mean_squares.begin() + static_cast<std::ptrdiff_t>(std::min(count, mean_squares.size())));
    if (mean_squares.capacity() > 2 * mean_squares.size() + 4096) {
        try {
            mean_squares.shrink_to_fit();
        } catch (...) {
        }
    }
}

}  // namespace tovu::dsp::detail
