#include "tovu/dsp/envelope.hpp"

#include <algorithm>
#include <cmath>

#include "block_mean_squares.hpp"
#include "tovu/dsp/loudness.hpp"

namespace tovu::analysis {

std::size_t envelope_block_len(std::uint32_t sample_rate) {
    const double len = std::round(static_cast<double>(sample_rate) * static_cast<double>(0.02f));
    return len < 1.0 ? 1 : static_cast<std::size_t>(len);
}

MeanSquareBlocks::MeanSquareBlocks(std::uint32_t sample_rate) : block_len_(envelope_block_len(sample_rate)) {}

void MeanSquareBlocks::drop_first(std::size_t count) noexcept {
    dsp_detail::drop_first_mean_squares(mean_squares_, count);
}

void MeanSquareBlocks::push(std::span<const float> samples) {
    dsp_detail::push_block_mean_squares(samples, block_len_, block_sum_, block_count_, mean_squares_,
                                        [](float x) { return static_cast<double>(x); });
}

std::vector<float> envelope_db(std::span<const double> mean_squares, std::size_t first, std::size_t last) {
    return loudness::windowed_levels(mean_squares, 2, first, last, [](double mean) {
        const float r = static_cast<float>(std::sqrt(mean));
        return 20.0f * std::log10(std::max(std::fabs(r), 1e-10f));
    });
}

}  // namespace tovu::analysis
