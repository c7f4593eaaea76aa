// Plain (unweighted) 20 ms mean squares and the level envelope made of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tovu::dsp {

// Samples per 20 ms block: max(round(rate × 0.02), 1), 0.02 taken as the
// single-precision constant and the product formed in double precision.
std::size_t envelope_block_len(std::uint32_t sample_rate);

// The mean of x² over consecutive 20 ms blocks, of the loudest channel of
// each block (so a stretch is quiet only where every channel is; a channel
// whose mean is not a number counts only when all are not); unfiltered. Only
// completed blocks are reported, and the split of the input into calls does
// not change the result. One thread at a time.
class MeanSquareBlocks {
public:
    // Blocks of envelope_block_len(sample_rate) frames of `channels`
    // interleaved channels (0 taken as 1).
    explicit MeanSquareBlocks(std::uint32_t sample_rate, unsigned channels = 1);

    // The samples of a frame begun at the end wait for the next call.
    void push(std::span<const float> samples);

    std::span<const double> mean_squares() const noexcept { return mean_squares_; }
    std::vector<double> take_mean_squares() && noexcept { return std::move(mean_squares_); }
    // Forgets the first `count` mean squares reported (all of them when there
    // are fewer); the later ones and the block being filled stay.
    void drop_first(std::size_t count) noexcept;
    std::uint64_t block_len() const noexcept { return block_len_; }
    unsigned channels() const noexcept { return static_cast<unsigned>(block_sums_.size()); }
    // Frames of the block being filled, always below block_len().
    std::uint64_t pending_samples() const noexcept { return block_count_; }

    bool operator==(const MeanSquareBlocks&) const = default;

private:
    void push_frames(const float* x, std::size_t frames);

    std::vector<double> mean_squares_;
    std::uint64_t block_len_ = 1;
    std::vector<double> block_sums_;  // per channel
    std::uint64_t block_count_ = 0;
    std::vector<float> carry_;  // samples of an incomplete frame
};

// Level envelope in dB (at least −70) over 40 ms windows at a 20 ms step:
// one value for every index i of the inclusive range first … last, from the
// mean squares i and i + 1. Callers pass 0 and N − 2 for N mean squares and
// use an empty envelope when N < 2; an empty or out-of-range span gives only
// the values that exist.
std::vector<float> envelope_db(std::span<const double> mean_squares, std::size_t first, std::size_t last);

}  // namespace tovu::dsp
