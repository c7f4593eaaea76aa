// K-weighted loudness (ITU-R BS.1770 / EBU R 128) and true-peak measurement.
//
// The block scan feeds the frames of a recording into a KWeightedMeter, which
// keeps the K-weighted mean square of every completed 100 ms block (the sum
// over the channels); momentary_loudness_series turns those into 400 ms
// momentary loudness values at a 100 ms step. IntegratedLoudnessMeter
// measures a whole recording block by block in constant memory and
// integrated_loudness does the same for one buffer; exact_true_peak
// (ExactTruePeakMeter for a stream) measures the true peak as the programs
// show it and keep it under a ceiling.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tovu::dsp {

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

// The K-weighted mean square of every completed 100 ms block, summed over
// the channels (each weighted 1.0, as the programme loudness weighs them).
// Entry k covers the frames k·block_len() … (k + 1)·block_len() − 1 counted
// from the first frame pushed; frames of an unfinished block are never
// reported. The filter state runs on across blocks and calls, so the split of
// the input into calls does not change the result. One thread at a time.
class KWeightedMeter {
public:
    // A meter for the rate (0 taken as 1) and `channels` interleaved channels
    // (0 taken as 1): block_len() = round(0.1 × rate), at least 1.
    explicit KWeightedMeter(std::uint32_t sample_rate, unsigned channels = 1);

    // Filters the interleaved samples in order and appends one mean square
    // per completed block; the samples of a frame begun at the end wait for
    // the next call. No allocation per sample; the list grows by one entry
    // per block.
    void push(std::span<const float> samples);

    std::span<const double> block_mean_squares() const noexcept { return mean_squares_; }
    std::vector<double> take_block_mean_squares() && noexcept { return std::move(mean_squares_); }
    // Forgets the first `count` mean squares reported (all of them when there
    // are fewer); the later ones and the filter state stay. For a live reader
    // that keeps what it has used elsewhere.
    void drop_first(std::size_t count) noexcept;

    std::uint64_t block_len() const noexcept { return block_len_; }
    unsigned channels() const noexcept { return static_cast<unsigned>(shelf_.size()); }
    // Frames of the block being filled, always below block_len().
    std::uint64_t pending_samples() const noexcept { return block_count_; }
    // The filters of a channel (below channels()).
    const Biquad& shelf(unsigned channel = 0) const noexcept { return shelf_[channel]; }
    const Biquad& high_pass(unsigned channel = 0) const noexcept { return high_pass_[channel]; }

    bool operator==(const KWeightedMeter&) const = default;

private:
    void push_frames(const float* x, std::size_t frames);

    std::vector<double> mean_squares_;
    std::vector<Biquad> shelf_;
    std::vector<Biquad> high_pass_;
    std::uint64_t block_len_ = 1;
    double block_sum_ = 0.0;
    std::uint64_t block_count_ = 0;
    std::vector<float> carry_;  // samples of an incomplete frame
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

// Peak magnitude (1.0 = full scale) of one buffer of interleaved samples with
// `channels` channels (0 taken as 1): the plain sample peak, or with
// `oversample` the peak found by fourfold oversampling of each channel (a
// quick estimate, which can read the top of a peak near Nyquist low; the
// true peak the programs show is exact_true_peak's). A buffer shorter than
// 32 frames gives its sample peak. The buffer is read once: stretches of it,
// each with all its channels, are filtered on `threads` threads, with the
// same result on any number.
float measure_true_peak(std::span<const float> samples, unsigned channels, bool oversample,
                        unsigned threads = kAllCores);

// The true peak of one buffer as a file's is read (file_true_peak): the
// largest of the samples and of the values between them, measured finely
// (32 points per sample of a long interpolator) at a crest whose outline on
// the meter's fourfold grid would raise the largest value so far by more
// than 0.01 dB; a crest that would not is taken as read (a crest that is not
// a steady tone's on that grid by an estimate from it, bounded by the
// content near Nyquist), so steady material, where nearly every crest comes
// near the largest value, costs no more than noise. Within kTruePeakToleranceDb of 16-fold very-high-quality upsampling
// (the fourfold grid alone can miss the top of a peak near Nyquist by
// 0.7 dB); silence is taken before the first frame and after the last. A
// buffer shorter than 32 frames gives its sample peak. Stretches of the
// buffer are measured on `threads` threads; which crests are taken as read
// depends on the order in which they come, so thread counts may differ by
// those 0.01 dB.
float exact_true_peak(std::span<const float> samples, unsigned channels, unsigned threads = kAllCores);

// How far exact_true_peak (and the meter below) may lie from the 16-fold
// truth, in dB. A level set to keep a ceiling keeps this much below it, so
// that the truth stays under the ceiling.
inline constexpr float kTruePeakToleranceDb = 0.05f;

// The true peak of a stream pushed in pieces of any size (a partial frame is
// carried over), measured as exact_true_peak measures the whole stream in one
// buffer: silence before the first frame and after the last pushed. The
// frames gather into stretches of about a quarter of a million frames, each
// measured on `threads` threads as it is complete; the meter keeps at most
// two stretches. peak() may be read at any time. One thread at a time.
class ExactTruePeakMeter {
public:
    explicit ExactTruePeakMeter(unsigned channels, unsigned threads = kAllCores);

    void push(std::span<const float> samples);
    float peak() const;

    unsigned channels() const noexcept { return channels_; }
    std::uint64_t frames() const noexcept { return frames_; }

private:
    void take_frames(const float* interleaved, std::size_t frames);
    // Measures the frames of pending_ from measured_ to `to` (absolute), the
    // frames pending_ holds after them read as far as they reach.
    float measure(std::uint64_t to, float floor) const;

    unsigned channels_ = 1;
    unsigned threads_ = 1;
    std::uint64_t frames_ = 0;
    std::uint64_t measured_ = 0;       // frames measured so far
    std::uint64_t pending_first_ = 0;  // the frame pending_ starts with
    float peak_ = 0.0f;
    std::vector<float> pending_;  // frames from measured_ − lead on
    std::vector<float> carry_;    // samples of an incomplete frame
};

// The weights of BS.1770 for the channels of a file: 0 for the LFE, 1.41
// (+1.5 dB) for the surround channels (side or back, left or right), 1.0 for
// the others. `channel_mask` gives the channels' speaker positions as a WAV
// file's extensible header does (bit 3 the LFE, bits 4, 5, 9 and 10 the
// surrounds; the set bits in order name the channels, a channel beyond them
// weighs 1.0). Without one (0), a file of five or six channels is taken in
// the usual order L, R, C, [LFE,] Ls, Rs; any other count, and audio without
// a layout (device inputs), weighs every channel 1.0.
std::vector<double> bs1770_channel_weights(unsigned channels, std::uint32_t channel_mask);

// Integrated loudness in LUFS of a stream of interleaved samples: gated
// 400 ms blocks at a 100 ms step, every channel weighted 1.0 unless the
// meter is given weights (set_channel_weights). Samples may be
// pushed in pieces of any size (a partial frame is carried over); lufs() may
// be read at any time.
//
// The stream is filtered in segments of a whole number of 100 ms steps, each
// starting from rest a warm-up stretch before its first frame; the warm-up is
// long enough for the filters to forget their start far below the rounding
// of a double, so a segment ends as the unbroken filter would. Segments are
// filtered several at once (side by side in vector lanes, and on `threads`
// threads), and each is a function of its own frames alone, so neither the
// split into pushes nor the thread count changes the result. Memory: one
// double per 100 ms block (about 0.3 MB per hour) and the frames of the
// segments gathered for one round of filtering (at 48 kHz about 7 MB for up
// to twelve channels on one thread, twice that on more).
class IntegratedLoudnessMeter {
public:
    // With `keep_steps`, the meter also keeps the K-weighted mean square of
    // every 100 ms step (see step_mean_squares()).
    IntegratedLoudnessMeter(unsigned channels, std::uint32_t sample_rate, unsigned threads = 1,
                            bool keep_steps = false);

    void push(std::span<const float> samples);
    // −70 when nothing can be measured (too short, silent, rate below 5 Hz).
    float lufs() const;
    // Each channel's mean square counts `weights[channel]` times into the
    // blocks and steps (channels beyond the list weigh 1.0). Call it before
    // the first push.
    void set_channel_weights(std::span<const double> weights);

    // With keep_steps: the K-weighted mean square of every 100 ms step (the
    // hop) of the segments filtered so far, summed over the channels; entry j
    // covers the frames j·hop … (j + 1)·hop − 1. They are what a
    // KWeightedMeter of the stream reports as its blocks, to the rounding of
    // a double (the warm-up of a segment), computed faster: several
    // segments side by side in vector lanes and on the meter's threads.
    // Segments are filtered when enough of them are gathered; to have every
    // whole one now, call filter_whole_segments() (a live reader), and at the
    // stream's end finish().
    std::span<const double> step_mean_squares() const noexcept { return step_mean_squares_; }
    // Forgets the first `count` step values (all when there are fewer).
    void drop_first_steps(std::size_t count) noexcept;
    void filter_whole_segments();
    // The stream ends here: what was pushed is filtered to its end (the
    // steps of a last, partial segment included). Nothing may be pushed
    // after it.
    void finish();

    unsigned channels() const noexcept { return channels_; }
    std::uint64_t frames() const noexcept { return frame_; }

    // A stream measured in stretches on several threads (a file read slice
    // by slice): a stretch is a run of whole segments from a frame F that is
    // a multiple of segment_frames() (only the stream's last stretch may end
    // inside a segment). stretch_sums() filters it on its own, from the
    // warm_up_frames() before F on (fewer at the stream's start); the meter
    // then takes the sums of consecutive stretches, in order from the
    // stream's start and instead of any push, with take_stretch_sums(), and
    // measures as if the frames had been pushed.
    std::uint64_t segment_frames() const noexcept { return segment_; }
    std::uint64_t warm_up_frames() const noexcept { return warm_; }
    // `frames`: the interleaved frames from max(F − warm_up_frames(), 0) to
    // the stretch's end. Safe to call from several threads at once, also
    // while another takes the sums of an earlier stretch.
    std::vector<double> stretch_sums(std::span<const float> frames, std::uint64_t first_frame) const;
    // The sums of the stretch that follows those taken so far, `frames`
    // frames long.
    void take_stretch_sums(std::span<const double> sums, std::uint64_t frames);

private:
    void take_frames(const float* interleaved, std::size_t frames);
    // Blocks (and with keep_steps the step values) from the sums filtered
    // since entry `old` of steps_sums_, up to `covered` frames; drops the
    // sums no block needs any more.
    void commit_sums(std::size_t old, std::uint64_t covered);
    // Filters the whole segments of pending_, with `to_the_end` the rest as
    // a last segment as well.
    void filter_pending(bool to_the_end);
    // Filters the segments first … first + runs.size() − 1, runs[i] pointing
    // at the first frame of segment first + i's warm-up (segment 0 has none),
    // the last one `last_len` frames long and the others whole; writes every
    // completed piece's sum of squares per channel to `out` (per segment
    // 2·steps pieces of `channels` sums).
    void filter_segments(std::span<const float* const> runs, std::uint64_t first, std::uint64_t last_len,
                         double* out) const;
    // Completed pieces of a segment `len` frames long.
    std::size_t pieces_within(std::uint64_t len) const;
    // Appends to `energies` the blocks from `next` on that end at `covered`
    // frames or earlier, from the step sums `steps` (first step `base`);
    // returns the new `next`.
    std::uint64_t add_blocks(std::span<const double> steps, std::uint64_t base, std::uint64_t next,
                             std::uint64_t covered, std::vector<double>& energies) const;

    unsigned channels_ = 1;
    unsigned threads_ = 1;
    bool keep_steps_ = false;
    bool closed_ = false;  // finish() was called
    std::uint64_t block_ = 0;
    std::uint64_t hop_ = 0;
    std::uint64_t piece_a_ = 0;        // block length modulo hop: the first piece of every step
    std::uint64_t warm_ = 0;           // frames of warm-up before a segment
    std::uint64_t steps_ = 1;          // steps per segment
    std::uint64_t segment_ = 0;        // frames per segment
    std::size_t group_ = 1;            // segments filtered side by side
    std::uint64_t frame_ = 0;          // frames taken so far
    std::uint64_t segments_done_ = 0;  // segments filtered
    std::uint64_t blocks_ = 0;         // blocks measured
    std::uint64_t steps_base_ = 0;     // step of the first entry of steps_sums_
    Biquad shelf_;                     // coefficients only
    Biquad high_pass_;
    std::vector<float> pending_;      // frames from the first unfiltered segment's warm-up on
    std::vector<double> steps_sums_;  // per step from steps_base_ and channel: the sums of its two pieces
    std::vector<double> energies_;
    std::vector<double> step_mean_squares_;
    std::vector<double> weights_;   // per channel; empty: all 1.0
    std::uint64_t steps_kept_ = 0;  // steps whose value is in step_mean_squares_ or was dropped
    std::vector<float> carry_;
};

// Integrated loudness of one buffer, as an IntegratedLoudnessMeter would
// give it (with `weights`, as one given them).
float integrated_loudness(std::span<const float> samples, unsigned channels, std::uint32_t sample_rate,
                          unsigned threads = 1, std::span<const double> weights = {});

}  // namespace tovu::dsp
