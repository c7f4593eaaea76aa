// Plain (unweighted) 20 ms mean squares and the level envelope made of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovu::analysis {

// Samples per 20 ms block: max(round(rate × 0.02), 1), 0.02 taken as the
// single-precision constant and the product formed in double precision.
std::size_t envelope_block_len(std::uint32_t sample_rate);

// Accumulates the mean of x² over consecutive 20 ms blocks of one channel;
// only completed blocks are reported.
struct MeanSquareBlocks {
    std::vector<double> mean_squares;
    std::uint64_t block_len = 1;
    double block_sum = 0.0;
    std::uint64_t block_count = 0;
};

MeanSquareBlocks mean_square_blocks_new(std::uint32_t sample_rate);
void mean_square_blocks_push(MeanSquareBlocks& acc, std::span<const float> samples);

// Level envelope in dB (at least −70) over 40 ms windows at a 20 ms step:
// one value for every index i of the inclusive range first … last, from the
// mean squares i and i + 1. Callers pass 0 and N − 2 for N mean squares and
// use an empty envelope when N < 2; an empty or out-of-range span gives only
// the values that exist.
std::vector<float> envelope_db(std::span<const double> mean_squares, std::size_t first, std::size_t last);

}  // namespace tovu::analysis
