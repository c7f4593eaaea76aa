// K-weighted loudness (ITU-R BS.1770 / EBU R 128) and true-peak measurement.
//
// The block scan feeds the first channel of a recording into a
// KWeightedMeter, which keeps the mean square of every completed 100 ms block
// of the K-weighted signal; momentary_loudness_series turns those into 400 ms
// momentary loudness values at a 100 ms step. integrated_loudness gates a
// whole interleaved buffer; measure_true_peak gives its sample or true peak.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovu::loudness {

// One second-order section in transposed direct form II (a0 divided out).
struct Biquad {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double z1 = 0.0;
    double z2 = 0.0;

    double process(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// One meter per analysed channel. Entry k of block_mean_squares is the mean of
// the squared filtered samples k·block_len … (k + 1)·block_len − 1; samples of
// an unfinished block are never reported.
struct KWeightedMeter {
    std::vector<double> block_mean_squares;
    Biquad shelf;
    Biquad high_pass;
    std::uint64_t block_len = 1;  // samples per 100 ms block, at least 1
    double block_sum = 0.0;
    std::uint64_t block_count = 0;  // always below block_len between calls
};

// A meter for the rate (0 taken as 1): block_len = round(0.1 × rate), at least
// 1; its two K-weighting stages (high shelf, then high pass) are designed for
// the rate by the bilinear transform.
KWeightedMeter k_weighted_meter_new(std::uint32_t sample_rate);
// Filters the samples in order and appends one mean square per completed block.
// The filter state runs on across blocks and calls.
void k_weighted_meter_push(KWeightedMeter& meter, std::span<const float> samples);

// The block bookkeeping of every mean-square meter: adds filter(x)² of each
// sample to `block_sum`, which holds the first `block_count` samples of the
// current block of `block_len`, and appends the mean of every block that
// completes. Inline so that a meter's filter stays in registers.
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

// level(mean of the mean squares i … i + window − 1), at least −70 (a value
// that is not a number becomes −70 as well), for every index i of the
// inclusive range first … last whose window lies wholly inside the list; an
// empty or out-of-range request gives only the values that exist.
std::vector<float> windowed_levels(std::span<const double> mean_squares, std::size_t window, std::size_t first,
                                   std::size_t last, float (*level)(double mean));

// Loudness in LUFS of a K-weighted mean square (floored at 10⁻¹²).
double lufs_of_mean_square(double mean_square);

// Momentary loudness in LUFS (at least −70) for every index i of the
// inclusive range first … last, each over the block mean squares i … i + 3.
// Callers pass 0 and N − 4 for N mean squares; indices whose four blocks do
// not all exist are left out, so an empty or out-of-range request gives only
// the values that exist.
std::vector<float> momentary_loudness_series(std::span<const double> block_mean_squares, std::size_t first,
                                             std::size_t last);

// Peak magnitude (1.0 = full scale) of interleaved samples with `channels`
// channels (0 taken as 1): the plain sample peak, or with `oversample` the
// true peak found by fourfold oversampling of each channel. 0 for no samples.
float measure_true_peak(std::span<const float> samples, unsigned channels, bool oversample);

// Integrated loudness in LUFS of interleaved samples (gated 400 ms blocks at
// a 100 ms step, every channel weighted 1.0); −70 when nothing can be
// measured (too short, silent, rate below 5 Hz).
float integrated_loudness(std::span<const float> samples, unsigned channels, std::uint32_t sample_rate);

}  // namespace tovu::loudness
