// Segment detection over the momentary loudness series: fixed blocks are
// merged into segments of like loudness and like character, and the borders
// between segments become title boundaries with a coarse cut and a search
// window for the refinement against the 20 ms envelope.
//
// Indices are "loudness units": index i of the momentary loudness series,
// centred at i·0.1 s + 0.2 s from the first analysed sample.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "tovu/dsp/classify.hpp"

namespace tovu::dsp {

// A run of blocks [start, end) of the loudness series.
struct LoudnessSegment {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    float lufs = -70.0f;  // power mean of the momentary values, at least −70
    bool quiet = false;   // at or below the quiet threshold; a merge keeps it only when both parts were quiet
};

// A block's (or merged segment's) character as standard scores of
// pause_ratio, mod4hz, tonality and zcr_sd, in that order.
struct NormalizedFeatures {
    std::uint32_t valid = 0;
    std::array<float, 4> z{};
    float weight = 1.0f;  // 1 for a block, the sum of the merged weights for a segment
};

// Cuts the series into blocks of `block_units` (0 taken as 1) and merges
// neighbours: quiet ones always, loud ones when their loudness differs by
// less than `merge_lu` and their features (when both are valid) differ by at
// most 1.5 standard deviations in each. `features` is used only when it has
// one entry per block. The result covers 0 … N without gaps.
std::vector<LoudnessSegment> detect_segments(std::span<const float> momentary, std::uint64_t block_units,
                                             std::span<const BlockFeatureVector> features, float merge_lu,
                                             float quiet_lufs);

// Standard scores of the valid vectors against the per-feature mean and
// (population) variance, each spread floored per feature.
std::vector<NormalizedFeatures> normalize_block_features(std::span<const BlockFeatureVector> features,
                                                         const std::array<float, 4>& mean,
                                                         const std::array<float, 4>& variance);

struct TitleRef {
    std::uint64_t number = 0;   // 1-based among the non-quiet segments
    std::uint64_t segment = 0;  // index of the title's segment
};

// A border that starts a title, or (without title) the end of the last title
// when the recording ends in a pause.
struct TitleBoundary {
    bool has_window = false;  // false: the cut lies in the middle of a pause
    std::uint64_t window_start = 0;
    std::uint64_t window_end = 0;  // exclusive, at most the series length
    std::optional<TitleRef> title;
    std::uint64_t cut = 0;  // coarse cut, loudness index
    std::uint64_t left_index = 0;
    std::uint64_t right_index = 0;
};

// Title boundaries of the segments, in order; fewer than two segments give
// none. `radius` limits how far a search window reaches into either segment.
std::vector<TitleBoundary> segments_to_title_ranges(std::span<const float> momentary,
                                                    std::span<const LoudnessSegment> segments, std::uint64_t radius);

// Settings of the segment detection (see detect_segments).
struct SegmentParams {
    std::uint64_t block_units = 1;
    float merge_lu = 4.0f;
    float quiet_lufs = -60.0f;
};

// Segment detection of a series that grows at its end, as a live recording's
// momentary loudness does. Keeps what cannot change between calls: the
// loudness of every whole block and the coarse cut between every pair of
// neighbouring segments, so a call costs the new values plus one merge over
// the blocks' values instead of a pass over the whole series. The results are
// those of detect_segments and segments_to_title_ranges over everything
// pushed. (The merge itself is repeated: the features are scored against the
// mean and spread of all blocks, which every new block changes.)
class SegmentTracker {
public:
    // Appends values of the momentary loudness series.
    void push(std::span<const float> momentary);
    std::span<const float> momentary() const noexcept { return momentary_; }

    // detect_segments(momentary(), params.block_units, features,
    // params.merge_lu, params.quiet_lufs).
    const std::vector<LoudnessSegment>& segments(const SegmentParams& params,
                                                 std::span<const BlockFeatureVector> features);
    // segments_to_title_ranges over the values and the segments of the last
    // call of segments().
    std::vector<TitleBoundary> title_ranges(std::uint64_t radius);

    // Cuts computed anew so far (the others were kept).
    std::uint64_t cut_computations() const noexcept { return cut_computations_; }

private:
    using CutKey = std::array<std::uint64_t, 6>;
    struct CutKeyHash {
        std::size_t operator()(const CutKey& k) const noexcept;
    };
    struct KeptCut {
        std::uint64_t cut = 0;
        std::uint64_t generation = 0;
    };

    std::vector<float> momentary_;
    std::size_t block_unit_ = 0;
    std::vector<float> block_lufs_;  // every whole block
    std::vector<LoudnessSegment> segments_;
    std::size_t segments_len_ = 0;  // values the segments cover
    std::unordered_map<CutKey, KeptCut, CutKeyHash> cuts_;
    std::uint64_t cut_radius_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t cut_computations_ = 0;
};

// Coarse cut between two neighbouring segments: a clear dip (3 LU below the
// softer segment) in the window around their border, else the best split of
// the window into the two segments' levels.
std::uint64_t find_block_cut(std::span<const float> momentary, const LoudnessSegment& left,
                             const LoudnessSegment& right, std::uint64_t radius);

}  // namespace tovu::dsp
