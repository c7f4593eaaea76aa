// The analysis series of a recording that the block scans work on, grown as
// audio arrives, each made from every channel: 100 ms K-weighted block mean
// squares summed over the channels and the momentary loudness series built
// on them (the programme's loudness), 20 ms mean squares of the loudest
// channel and the level envelope (a pause is a pause only where every
// channel pauses), the frame analyzer's features of the channels' mean and
// the per-block feature vectors of the segmentation.
//
// Every value of these series depends only on audio that came before it, so
// a value once computed never changes. An incremental analysis therefore
// computes each value once and keeps of the inputs only what the next values
// need; with a folder for its history file (set_file_folder), the envelope
// and the frame features older than a few minutes leave memory for that file.
// `incremental = false` keeps everything in memory and recomputes the
// derived series from the start on every update, as a reference.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "scans/analysis_history.hpp"
#include "tovu/core/error.hpp"
#include "tovu/dsp/boundary.hpp"
#include "tovu/dsp/classify.hpp"
#include "tovu/dsp/envelope.hpp"
#include "tovu/dsp/file_slices.hpp"
#include "tovu/dsp/loudness.hpp"
#include "tovu/dsp/segment.hpp"

namespace tovu::rec::scans {

// Block lengths of the segmentation in 100 ms units (0.1 s divided and
// rounded in single precision, halves away from zero, at least 1).
std::uint64_t units_of_seconds(float seconds);

class BlockAnalysis {
public:
    // For frames of `channels` interleaved channels (0 taken as 1); the frame
    // analyzer works on `threads` threads (as dsp::FrameAnalyzer).
    BlockAnalysis(std::uint32_t sample_rate, std::uint32_t channels, bool incremental = true, unsigned threads = 1);

    // Feeds whole interleaved frames to the meter, the 20 ms series and the
    // analyzer, in that order.
    void push(std::span<const float> frames);

    // A whole recording at once, for an incremental analysis that nothing
    // was pushed to (any other is pushed the slices in order, on the calling
    // thread): `for_each` hands its frames over in the slices of
    // `options` (for_each_file_slice for a file, for_each_slice for frames in
    // memory, with their threads and stop token set), and every slice is
    // analysed on its own, on whichever thread it comes: its K-weighting from
    // the filter's warm-up before it, its 20 ms blocks and frames (those that
    // start in it) from the frames around it. The slices' values are taken in
    // order, so the series are those of one push of all the frames, the same on
    // any number of threads. Ends with the slices handed over (all unless
    // reading failed or was stopped); gives what for_each gives.
    using SliceSource = std::function<Result<std::size_t>(const dsp::SliceOptions& options,
                                                          const std::function<void(const dsp::FileSlice&)>& fn)>;
    Result<std::size_t> push_slices(const SliceSource& for_each, dsp::SliceOptions options);

    // Brings the loudness series and the envelope up to the audio pushed
    // (the loudness series up to the meter's last whole segment, about 2 s,
    // until finish()).
    void update_series();
    // The recording is complete: the loudness series reaches its end with
    // the next update_series(). Nothing may be pushed after it.
    void finish();
    // The per-block feature vectors for `block_units` loudness values per
    // block over the current loudness series (the last block may be shorter).
    const std::vector<dsp::BlockFeatureVector>& block_vectors(std::uint64_t block_units);

    // Incremental only: the older history goes to an unnamed file in
    // `folder` when trim_memory() is called.
    void set_file_folder(const std::filesystem::path& folder);
    // Incremental only: moves the envelope and frames older than the last
    // `keep_seconds` out of memory (when a history file can be had).
    void trim_memory(double keep_seconds);

    std::span<const float> loudness() const { return incremental_ ? tracker_.momentary() : loudness_; }
    // The segmentation kept between passes (incremental only).
    dsp::SegmentTracker& segment_tracker() { return tracker_; }
    const dsp::EnvelopeReader& envelope() const;
    void forget_unused_levels() { envelope_history_.forget_unused_levels(); }

    // Frames analysed by the frame analyzer.
    std::uint64_t feature_frames() const;
    // The analyzer's frames [first, last) that the 100 ms units [unit_start,
    // unit_end) cover, clipped to the frames analysed (as block_frame_range).
    std::pair<std::uint64_t, std::uint64_t> frame_range(std::uint64_t unit_start, std::uint64_t unit_end) const;
    // block_features over the frames [first, last) (last ≤ feature_frames()).
    dsp::BlockFeatures block_features_of(std::uint64_t first, std::uint64_t last) const;

    std::uint64_t frames() const { return frames_; }
    float fps() const { return fps_; }
    std::uint32_t sample_rate() const { return rate_; }
    std::uint32_t channels() const { return channels_; }
    bool incremental() const { return incremental_; }
    // Values of the history held in memory and in the file (incremental).
    std::uint64_t envelope_in_file() const { return envelope_history_.in_file(); }
    std::uint64_t frames_in_file() const { return frame_history_.in_file(); }

private:
    // An envelope held in memory as one list.
    class MemoryEnvelope final : public dsp::EnvelopeReader {
    public:
        std::vector<float> values;
        std::size_t size() const override { return values.size(); }
        void read(std::size_t first, std::span<float> out) const override;
    };

    std::uint32_t rate_;
    std::uint32_t channels_;
    bool incremental_;
    float fps_;
    dsp::IntegratedLoudnessMeter meter_;  // its 100 ms steps
    dsp::MeanSquareBlocks ms20_;
    std::vector<double> means_;  // its 20 ms mean squares, from the first not yet dropped
    dsp::FrameAnalyzer analyzer_;
    std::uint64_t frames_ = 0;
    std::vector<float> mean_;  // the channels' mean of the frames pushed last
    // Incremental: the meters' values before these were used and dropped.
    std::uint64_t blocks_dropped_ = 0;
    std::uint64_t means_dropped_ = 0;
    dsp::SegmentTracker tracker_;       // incremental: owns the loudness series
    EnvelopeHistory envelope_history_;  // incremental
    FrameHistory frame_history_;        // incremental
    std::vector<float> loudness_;       // reference
    MemoryEnvelope envelope_;           // reference
    std::vector<dsp::BlockFeatureVector> vectors_;
    std::uint64_t vectors_units_ = 0;  // block length the vectors were made for
    std::size_t settled_vectors_ = 0;  // leading vectors whose block and frames were complete
};

}  // namespace tovu::rec::scans
