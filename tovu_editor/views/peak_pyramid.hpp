// The peak pyramid of a document: per level and channel the (minimum,
// maximum) pairs of fixed bins of frames, so that a zoomed-out view merges
// at most a few bins per pixel column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "samples/edit_op.hpp"
#include "samples/sample_store.hpp"
#include "tovu/dsp/peak_store.hpp"

namespace tovu::editor {

using waveform::PeakPair;

// Frames of one level-0 bin; a level-k bin covers kPeakBinFrames · 2^k.
inline constexpr Frame kPeakBinFrames = 64;

// levels[k][channel][bin], finest level first. Level 0 has ⌈frames / 64⌉
// bins; level k + 1 merges the bins 2b and 2b + 1 of level k (the last one
// alone when the count is odd) and exists while level k has at least 3 bins.
// Samples that are not numbers are ignored; a bin with no number at all
// holds (+∞, −∞), which readers show as (0, 0).
struct PeakPyramid {
    std::vector<std::vector<std::vector<PeakPair>>> levels;
    bool operator==(const PeakPyramid&) const = default;
};

// Rebuilds the whole pyramid (channels 0 taken as 1) on `threads` threads
// (0: one per core, at most 16).
void build_peak_pyramid(PeakPyramid& pyramid, const SampleStore& samples, std::size_t channels,
                        unsigned threads = 0);

// Brings the pyramid up to date after the buffer changed by `splices` (in
// the order they happened, as apply_edit_op/revert_edit_op report them),
// recomputing only the bins whose frames changed. Bins behind the change are
// moved when the change shifts them by whole bins and recomputed otherwise.
// The result equals a full rebuild.
void update_peak_pyramid(PeakPyramid& pyramid, const SampleStore& samples, std::size_t channels,
                         std::span<const Splice> splices, unsigned threads = 0);

}  // namespace tovu::editor
