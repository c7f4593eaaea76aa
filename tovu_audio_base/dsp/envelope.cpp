/*
 * Turns interleaved samples into mean squares of blocks about 20 ms long, and those into levels in
 * decibels. Samples pushed in pieces of any length add to running sums, one per channel, that live
 * on between calls; a block that fills up appends one value, that of its loudest channel, and
 * clears the sums. Frames of an unfinished block therefore give no value yet. envelope_db is
 * separate from this state and works on any span of such mean squares.
 */
#include "tovu/dsp/envelope.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "block_mean_squares.hpp"
#include "clones.hpp"
#include "frame_carry.hpp"
#include "tovu/dsp/loudness.hpp"

// The lane helpers below are internal and inlined: the note that passing
// 32-byte vectors changes the calling convention does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tovu::dsp {

namespace {

// Adds the squares of each channel of `n` frames of `c` interleaved channels
// to sums[channel]: stereo in vector lanes (left and right in turn), other
// counts one value at a time.
TOVU_AVX2_CLONES void add_channel_squares(const float* x, std::size_t n, std::size_t c, double* sums) {
    std::size_t f = 0;
    if (c == 2) {
        typedef float f4 __attribute__((vector_size(16)));
        typedef double d4 __attribute__((vector_size(32)));
        d4 a{}, b{};
        for (; f + 4 <= n; f += 4) {
            f4 lo, hi;
            std::memcpy(&lo, x + 2 * f, sizeof lo);
            std::memcpy(&hi, x + 2 * f + 4, sizeof hi);
            // With frames 0 to 3, l holds L0 R0 L1 R1 and h holds L2 R2 L3 R3, so even lanes are
            // left and odd lanes right.
            const d4 l = __builtin_convertvector(lo, d4), h = __builtin_convertvector(hi, d4);
            a += l * l;
            b += h * h;
        }
        const d4 ab = a + b;
        sums[0] += ab[0] + ab[2];
        sums[1] += ab[1] + ab[3];
    }
    // Takes the last one to three stereo frames, or the whole input for other channel counts.
    for (; f < n; ++f)
        for (std::size_t ch = 0; ch < c; ++ch) {
            const double v = x[f * c + ch];
            sums[ch] += v * v;
        }
}

}  // namespace

std::size_t envelope_block_len(std::uint32_t sample_rate) {
    // The factor is the float 0.02f widened, slightly below 0.02: 11025 Hz gives just under 220.5
    // and rounds to 220, not 221.
    const double len = std::round(static_cast<double>(sample_rate) * static_cast<double>(0.02f));
    return len < 1.0 ? 1 : static_cast<std::size_t>(len);
}

// Zero channels count as one; the size of block_sums_ serves as the channel count from here on.
MeanSquareBlocks::MeanSquareBlocks(std::uint32_t sample_rate, unsigned channels)
    : block_len_(envelope_block_len(sample_rate)), block_sums_(channels == 0 ? 1 : channels, 0.0) {}

void MeanSquareBlocks::drop_first(std::size_t count) noexcept {
    detail::drop_first_mean_squares(mean_squares_, count);
}

void MeanSquareBlocks::push(std::span<const float> samples) {
    const std::size_t c = block_sums_.size();
    if (c == 1) {
        push_frames(samples.data(), samples.size());
        return;
    }
    detail::push_whole_frames(samples, c, carry_,
                              [this](const float* x, std::size_t frames) { push_frames(x, frames); });
}

void MeanSquareBlocks::push_frames(const float* x, std::size_t frames) {
    const std::size_t c = block_sums_.size();
    if (c == 1) {
        detail::push_block_mean_squares(std::span<const float>(x, frames), block_len_, block_sums_[0], block_count_,
                                        mean_squares_, [](float v) { return static_cast<double>(v); });
        return;
    }
    const double len = static_cast<double>(block_len_);
    std::size_t f = 0;
    while (f < frames) {
        // Stops at the block's end, so a long push is cut into several blocks.
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(block_len_ - block_count_, frames - f));
        add_channel_squares(x + f * c, take, c, block_sums_.data());
        f += take;
        block_count_ += take;
        if (block_count_ == block_len_) {
            double loudest = block_sums_[0] / len;
            for (std::size_t ch = 1; ch < c; ++ch) {
                const double m = block_sums_[ch] / len;
                // The second test replaces a NaN from an earlier channel, and a NaN m never wins:
                // NaN and 0.25 give 0.25.
                if (m > loudest || loudest != loudest) loudest = m;
            }
            mean_squares_.push_back(loudest);
            std::fill(block_sums_.begin(), block_sums_.end(), 0.0);
            block_count_ = 0;
        }
    }
}

std::vector<float> envelope_db(std::span<const double> mean_squares, std::size_t first, std::size_t last) {
    return dsp::windowed_levels(mean_squares, 2, first, last, [](double mean) {
        const float r = static_cast<float>(std::sqrt(mean));
        // The lower limit keeps silence at -200 dB instead of minus infinity; a mean of 0.25 gives
        // about -6.02 dB.
        return 20.0f * std::log10(std::max(std::fabs(r), 1e-10f));
    });
}

}  // namespace tovu::dsp
