// K-weighted loudness (ITU-R BS.1770 / EBU R 128) and true-peak measurement.
//
// The block scan feeds the first channel of a recording into a
// KWeightedMeter, which keeps the mean square of every completed 100 ms block
// of the K-weighted signal; momentary_loudness_series turns those into 400 ms
// momentary loudness values at a 100 ms step. IntegratedLoudnessMeter and
// TruePeakMeter measure a whole recording block by block in constant memory;
// integrated_loudness and measure_true_peak do the same for one buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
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
    bool operator==(const Biquad&) const = default;
};

// The two K-weighting stages for a rate (0 taken as 1), designed by the
// bilinear transform: a high shelf, then a high pass with the numerator
// 1, −2, 1.
Biquad k_weighting_shelf(std::uint32_t sample_rate);
Biquad k_weighting_high_pass(std::uint32_t sample_rate);

// The K-weighted mean square of every completed 100 ms block of one channel.
// Entry k covers the samples k·block_len() … (k + 1)·block_len() − 1 counted
// from the first sample pushed; samples of an unfinished block are never
// reported. The filter state runs on across blocks and calls, so the split of
// the input into calls does not change the result. One thread at a time.
class KWeightedMeter {
public:
    // A meter for the rate (0 taken as 1): block_len() = round(0.1 × rate),
    // at least 1.
    explicit KWeightedMeter(std::uint32_t sample_rate);

    // Filters the samples in order and appends one mean square per completed
    // block. No allocation per sample; the list grows by one entry per block.
    void push(std::span<const float> samples);

    std::span<const double> block_mean_squares() const noexcept { return mean_squares_; }
    std::vector<double> take_block_mean_squares() && noexcept { return std::move(mean_squares_); }
    // Forgets the first `count` mean squares reported (all of them when there
    // are fewer); the later ones and the filter state stay. For a live reader
    // that keeps what it has used elsewhere.
    void drop_first(std::size_t count) noexcept;

    std::uint64_t block_len() const noexcept { return block_len_; }
    // Samples of the block being filled, always below block_len().
    std::uint64_t pending_samples() const noexcept { return block_count_; }
    const Biquad& shelf() const noexcept { return shelf_; }
    const Biquad& high_pass() const noexcept { return high_pass_; }

    bool operator==(const KWeightedMeter&) const = default;

private:
    std::vector<double> mean_squares_;
    Biquad shelf_;
    Biquad high_pass_;
    std::uint64_t block_len_ = 1;
    double block_sum_ = 0.0;
    std::uint64_t block_count_ = 0;
};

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

// Largest |x| of the samples, at least `floor`; a value that is not a number
// never becomes the maximum. Vectorised: runs at memory speed.
float sample_peak(std::span<const float> samples, float floor = 0.0f);

// Threads for the whole-buffer calls: 0 = one per core of the machine (at
// most 16), 1 = the calling thread only. Results never depend on it.
inline constexpr unsigned kAllCores = 0;

// Peak magnitude (1.0 = full scale) of a stream of interleaved samples with
// `channels` channels (0 taken as 1): the plain sample peak, or with
// `oversample` the true peak found by fourfold oversampling of each channel.
// Samples may be pushed in pieces of any size (a partial frame is carried
// over); peak() may be read at any time and gives what measure_true_peak
// gives for everything pushed so far. Memory: 4,119 floats per channel.
// With more than one thread the whole 4096-frame chunks of a large push are
// filtered side by side, with the same result.
class TruePeakMeter {
public:
    TruePeakMeter(unsigned channels, bool oversample, unsigned threads = 1);

    void push(std::span<const float> samples);
    float peak() const;

    // For a meter that measures a stretch of a longer stream (a slice of a
    // file measured on its own thread): `before` holds interleaved frames that
    // come just before the stretch. The last 23 of each channel become the
    // filter's history, as if they had been pushed; they count as frames but
    // their own values are not measured. Call it before the first push. The
    // largest peak() over the meters of consecutive stretches primed like this
    // is the peak of the whole stream.
    void prime(std::span<const float> before);

    unsigned channels() const noexcept { return channels_; }
    // Whole frames pushed so far.
    std::uint64_t frames() const noexcept { return frames_; }

private:
    void take_frames(const float* interleaved, std::size_t frames);
    void fill_chunk(const float* interleaved, std::size_t frames);
    void filter_chunk(std::size_t ch, std::size_t len);

    unsigned channels_ = 1;
    bool oversample_ = false;
    unsigned threads_ = 1;
    std::uint64_t frames_ = 0;
    float sample_peak_ = 0.0f;
    float interpolated_peak_ = 0.0f;
    std::size_t chunk_fill_ = 0;           // frames in the current chunk of every channel
    std::vector<float> work_;              // per channel: 23 history samples, then up to 4096 of the chunk
    std::vector<float> carry_;             // samples of an incomplete frame
};

// The peak of one buffer, as a TruePeakMeter would give it. With `oversample`
// the channels and stretches of the buffer are filtered on `threads` threads.
float measure_true_peak(std::span<const float> samples, unsigned channels, bool oversample,
                        unsigned threads = kAllCores);

// Integrated loudness in LUFS of a stream of interleaved samples: gated
// 400 ms blocks at a 100 ms step, every channel weighted 1.0. Samples may be
// pushed in pieces of any size (a partial frame is carried over); lufs() may
// be read at any time. With more than one thread the channels of a push are
// filtered side by side (same result). Memory: one double per 100 ms block
// (about 0.3 MB per hour) and a few values per channel.
class IntegratedLoudnessMeter {
public:
    IntegratedLoudnessMeter(unsigned channels, std::uint32_t sample_rate, unsigned threads = 1);

    void push(std::span<const float> samples);
    // −70 when nothing can be measured (too short, silent, rate below 5 Hz).
    float lufs() const;

    unsigned channels() const noexcept { return channels_; }
    std::uint64_t frames() const noexcept { return frame_; }
    // Mean squares (summed over the channels) of the completed 400 ms blocks.
    std::span<const double> block_energies() const noexcept { return energies_; }

private:
    static constexpr std::size_t kMaxOpen = 8;  // blocks begun and not yet ended

    void take_frames(const float* interleaved, std::size_t frames);
    // Records the block edges at `frame`, where the channels' running sums
    // are `sums`.
    void reach(std::uint64_t frame, const double* sums);

    unsigned channels_ = 1;
    unsigned threads_ = 1;
    std::uint64_t block_ = 0;
    std::uint64_t hop_ = 0;
    std::uint64_t frame_ = 0;        // frames filtered so far
    std::uint64_t next_start_ = 0;   // frame of the next block start
    std::uint64_t started_ = 0;      // blocks begun
    std::uint64_t ended_ = 0;        // blocks ended
    Biquad shelf_;                   // coefficients only
    Biquad high_pass_;
    std::vector<std::array<double, 5>> state_;  // per channel: shelf z1 z2, high pass z1 z2, running Σy²
    std::vector<double> starts_;     // per open block and channel: the running sum at its start
    std::vector<double> energies_;
    std::vector<float> carry_;
    std::vector<std::uint64_t> edges_;  // scratch of one push
    std::vector<double> edge_sums_;
};

// Integrated loudness of one buffer, as an IntegratedLoudnessMeter would
// give it.
float integrated_loudness(std::span<const float> samples, unsigned channels, std::uint32_t sample_rate,
                          unsigned threads = 1);

}  // namespace tovu::loudness
