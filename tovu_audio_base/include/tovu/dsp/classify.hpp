// Frame analysis of one channel and the speech/song/music block features and
// decision rule built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::dsp {

inline constexpr std::size_t kFrameLen = 2048;
inline constexpr std::size_t kFrameHop = 1024;

// One element per analysed frame in each series. Frame j covers samples
// j·1024 … j·1024 + 2047 of the channel.
struct FrameFeatures {
    std::vector<float> rms;            // linear RMS of the raw frame
    std::vector<float> zcr;            // zero crossings / 2047
    std::vector<float> spectral_flux;  // positive flux against the previous frame
    std::vector<float> pitch_hz;       // dominant peak 60 Hz … 4 kHz, 0 when none
    std::vector<bool> pitch_steady;    // within 60 cents of the previous pitch

    std::size_t size() const { return rms.size(); }
    // Appends the frames of `later`, the frames that follow these.
    void append(const FrameFeatures& later);
};

// Cuts one channel into frames of 2048 samples at a hop of 1024 and analyses
// each complete frame. Keeps everything it needs between calls, so one
// analyzer serves a whole live recording: push each new piece, read
// features() at any time. The split of the input into calls does not change
// the results. With more than one thread, large pushes are split into
// stretches of frames analysed side by side (each stretch primed with the
// frame before it), with the same results as one thread. One caller at a time.
class FrameAnalyzer {
public:
    // A new analyzer for the rate (0 taken as 1); `threads` as for
    // analyse_frames (1: the calling thread only).
    explicit FrameAnalyzer(std::uint32_t sample_rate, unsigned threads = 1);
    ~FrameAnalyzer();
    FrameAnalyzer(FrameAnalyzer&&) noexcept;
    FrameAnalyzer& operator=(FrameAnalyzer&&) noexcept;
    FrameAnalyzer(const FrameAnalyzer&) = delete;
    FrameAnalyzer& operator=(const FrameAnalyzer&) = delete;

    // Analyses every frame that the samples complete.
    void push(std::span<const float> samples);

    // The frames analysed so far (since the last take_features()).
    const FrameFeatures& features() const noexcept { return features_; }
    // Hands over the frames analysed so far; features() then holds only the
    // frames analysed after this call. The analysis goes on as before (the
    // next frame is still compared with the last one taken), so a live
    // reader can keep older frames elsewhere.
    FrameFeatures take_features() noexcept;
    // The results; the samples of an incomplete frame are dropped.
    FrameFeatures finish() &&;

    std::uint32_t sample_rate() const noexcept { return sample_rate_; }
    // Samples kept for the next frame (fewer than 2048).
    std::size_t pending_samples() const noexcept { return pending_.size(); }

    struct Kernel;  // the FFT plan and scratch of one thread (internal)

private:
    void analyse_run(const float* first, std::size_t count);
    void analyse_lanes(const float* first, std::size_t count);

    std::uint32_t sample_rate_ = 1;
    unsigned threads_ = 1;
    std::vector<float> pending_;
    FrameFeatures features_;
    // Carries the state between frames: the previous frame's normalised
    // spectrum and pitch.
    std::unique_ptr<Kernel> kernel_;
};

// The features of all frames of one channel's samples, analysed on `threads`
// threads (0: one per core); the same as one FrameAnalyzer pushed with them.
FrameFeatures analyse_frames(std::span<const float> samples, std::uint32_t sample_rate, unsigned threads = 0);

// Frames per second as the callers compute it: rate × 2^−10 in single
// precision.
float frames_per_second(std::uint32_t sample_rate);

struct BlockFeatures {
    float pause_ratio = 0.0f;
    float mod4hz = 0.0f;
    float zcr_sd = 0.0f;
    float flux = 0.0f;
    float tonality = 0.0f;
    float vibrato_cents = 0.0f;
    bool valid = false;  // false: too short or too quiet; all values 0
};

// Features of the frames [start, end) (clipped to the series) at `fps` frames
// per second.
BlockFeatures block_features(const FrameFeatures& features, std::size_t start, std::size_t end, float fps);

// (band energy, total energy) of the series' modulation spectrum: the total
// over 0.25 … 20 Hz, the band over lower_hz … 8 Hz.
std::pair<double, double> modulation_band_energy(std::span<const float> series, float rate, float lower_hz);

// What the segment detection keeps of a block's features.
struct BlockFeatureVector {
    std::uint32_t valid = 0;  // 1 or 0; the values are meaningless when 0
    float pause_ratio = 0.0f;
    float mod4hz = 0.0f;
    float tonality = 0.0f;
    float zcr_sd = 0.0f;
};

// Frames [first, last) that the 100 ms units [unit_start, unit_end) cover at
// `fps` frames per second, clipped to the analysed frames.
std::pair<std::size_t, std::size_t> block_frame_range(const FrameFeatures& features, std::size_t unit_start,
                                                      std::size_t unit_end, float fps);

// One entry per block of `block_units` (0 taken as 1) consecutive 100 ms
// units out of `total_units`; the last block may be shorter.
std::vector<BlockFeatureVector> classify_blocks(const FrameFeatures& features, std::size_t total_units,
                                                std::size_t block_units, float fps);

enum class BlockKind { Speech, Song, Music };

// The kind of a block with valid features.
BlockKind block_kind(const BlockFeatures& f);
// "Sprache", "Lied" or "Musik".
std::string_view block_kind_label(BlockKind kind);

}  // namespace tovu::dsp
