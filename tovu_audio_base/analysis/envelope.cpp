/*
 * Reduces samples to mean squares over blocks of about 20 ms and turns neighbouring blocks into
 * levels in dB. Samples may be pushed in pieces of any size, because the unfinished block's sum
 * and count stay in the accumulator; that block is missing from mean_squares until it is full.
 */
#include "tovu_audio_base/analysis/envelope.hpp"

#include <algorithm>
#include <cmath>

namespace tovu::analysis {

std::size_t envelope_block_len(std::uint32_t sample_rate) {
    // 0.02f widened to double lies just below 0.02, so 48000 Hz gives slightly under 960;
    // truncation would yield 959.
    const double len = std::round(static_cast<double>(sample_rate) * static_cast<double>(0.02f));
    return len < 1.0 ? 1 : static_cast<std::size_t>(len);
}

MeanSquareBlocks mean_square_blocks_new(std::uint32_t sample_rate) {
    MeanSquareBlocks acc;
    acc.block_len = envelope_block_len(sample_rate);
    return acc;
}

void mean_square_blocks_push(MeanSquareBlocks& acc, std::span<const float> samples) {
    const double len = static_cast<double>(acc.block_len);
    for (float s : samples) {
        const double x = s;
        acc.block_sum += x * x;
        if (++acc.block_count == acc.block_len) {
            acc.mean_squares.push_back(acc.block_sum / len);
            acc.block_sum = 0.0;
            acc.block_count = 0;
        }
    }
}

std::vector<float> envelope_db(std::span<const double> mean_squares, std::size_t first, std::size_t last) {
    std::vector<float> out;
    if (mean_squares.size() < 2 || first > last) return out;
    // Value i needs block i + 1, so five blocks give indices 0 to 3; the size check above keeps
    // this subtraction from wrapping.
    last = std::min(last, mean_squares.size() - 2);
    if (first > last) return out;
    out.reserve(last - first + 1);
    for (std::size_t i = first; i <= last; ++i) {
        const float r = static_cast<float>(std::sqrt((mean_squares[i] + mean_squares[i + 1]) * 0.5));
        const float e = 20.0f * std::log10(std::max(std::fabs(r), 1e-10f));
        // A value that is not a number fails the comparison and becomes −70.
        out.push_back(e >= -70.0f ? e : -70.0f);
    }
    return out;
}

}  // namespace tovu::analysis
