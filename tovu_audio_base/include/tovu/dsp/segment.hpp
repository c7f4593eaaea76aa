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
#include <vector>

#include "tovu/dsp/classify.hpp"

namespace tovu::analysis {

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

// Coarse cut between two neighbouring segments: a clear dip (3 LU below the
// softer segment) in the window around their border, else the best split of
// the window into the two segments' levels.
std::uint64_t find_block_cut(std::span<const float> momentary, const LoudnessSegment& left,
                             const LoudnessSegment& right, std::uint64_t radius);

}  // namespace tovu::analysis
