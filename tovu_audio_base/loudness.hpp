// K-weighted loudness (ITU-R BS.1770 / EBU R 128) and true-peak measurement.
//
// The block scan feeds the first channel of a recording into a
// KWeightedMeter, which keeps the mean square of every completed 100 ms block
// of the K-weighted signal; momentary_loudness_series turns those into 400 ms
// momentary loudness values at a 100 ms step. integrated_loudness gates a
// whole interleaved buffer; measure_true_peak gives its sample or true peak.
#pragma once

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

// The two K-weighting stages (high shelf, then high pass) designed for a rate
// by the bilinear transform; a rate of 0 is taken as 1. States are zero.
Biquad k_weighting_shelf(std::uint32_t sample_rate);
Biquad k_weighting_high_pass(std::uint32_t sample_rate);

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

// A meter for the rate (0 taken as 1): block_len = round(0.1 × rate), at least 1.
KWeightedMeter k_weighted_meter_new(std::uint32_t sample_rate);
// Filters the samples in order and appends one mean square per completed block.
// The filter state runs on across blocks and calls.
void k_weighted_meter_push(KWeightedMeter& meter, std::span<const float> samples);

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
