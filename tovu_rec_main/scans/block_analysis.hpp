// The analysis series of a recording's first channel that the block scans
// work on, grown as audio arrives: 100 ms K-weighted block mean squares and
// the momentary loudness series built on them, 20 ms mean squares and the
// level envelope, the frame analyzer's features and the per-block feature
// vectors of the segmentation.
//
// Every value of these series depends only on audio that came before it, so
// a value once computed never changes. An incremental analysis therefore
// computes each value once; `incremental = false` recomputes the derived
// series from the start on every update, as a reference.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tovu/dsp/classify.hpp"
#include "tovu/dsp/envelope.hpp"
#include "tovu/dsp/loudness.hpp"

namespace tovu::rec::scans {

// Block lengths of the segmentation in 100 ms units (0.1 s divided and
// rounded in single precision, halves away from zero, at least 1).
std::uint64_t units_of_seconds(float seconds);

class BlockAnalysis {
public:
    explicit BlockAnalysis(std::uint32_t sample_rate, bool incremental = true);

    // Feeds first-channel samples to the meter, the 20 ms series and the
    // analyzer, in that order.
    void push(std::span<const float> samples);

    // Brings the loudness series and the envelope up to the audio pushed.
    void update_series();
    // The per-block feature vectors for `block_units` loudness values per
    // block over the current loudness series (the last block may be shorter).
    const std::vector<analysis::BlockFeatureVector>& block_vectors(std::uint64_t block_units);

    std::span<const float> loudness() const { return loudness_; }
    std::span<const float> envelope() const { return envelope_; }
    const analysis::FrameFeatures& features() const { return analyzer_.features(); }
    std::uint64_t frames() const { return frames_; }
    float fps() const { return fps_; }
    std::uint32_t sample_rate() const { return rate_; }
    bool incremental() const { return incremental_; }

private:
    std::uint32_t rate_;
    bool incremental_;
    float fps_;
    loudness::KWeightedMeter meter_;
    analysis::MeanSquareBlocks ms20_;
    analysis::FrameAnalyzer analyzer_;
    std::uint64_t frames_ = 0;
    std::vector<float> loudness_;
    std::vector<float> envelope_;
    std::vector<analysis::BlockFeatureVector> vectors_;
    std::uint64_t vectors_units_ = 0;     // block length the vectors were made for
    std::size_t settled_vectors_ = 0;     // leading vectors whose block and frames were complete
};

}  // namespace tovu::rec::scans
