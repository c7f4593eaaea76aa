// The peak pyramid of a document: per level and channel the (minimum,
// maximum) pairs of fixed bins of frames, so that a zoomed-out view merges
// at most a few bins per pixel column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "samples/edit_op.hpp"
#include "samples/sample_store.hpp"
#include "tovu/dsp/peak_store.hpp"

namespace tovu::editor {

using dsp::PeakPair;

// Frames of one level-0 bin; a level-k bin covers kPeakBinFrames · 2^k.
// With bins of 1024 frames the whole pyramid of an hour of stereo at 48 kHz
// takes about 5.4 MB (three hours 16 MB: 1/256 of the samples' bytes);
// finer views scan the samples instead (at most 1023 frames per column).
inline constexpr unsigned kPeakBinShift = 10;
inline constexpr Frame kPeakBinFrames = Frame{1} << kPeakBinShift;

// levels[k][channel][bin], finest level first. Level 0 has ⌈frames / 1024⌉
// bins; level k + 1 merges the bins 2b and 2b + 1 of level k (the last one
// alone when the count is odd) and exists while level k has at least 3 bins.
// Samples that are not numbers are ignored; a bin with no number at all
// holds (+∞, −∞), which readers show as (0, 0). A pyramid shown while a file
// loads may have its finest levels empty: readers take the next level that
// has bins.
struct PeakPyramid {
    std::vector<std::vector<std::vector<PeakPair>>> levels;
    bool operator==(const PeakPyramid&) const = default;
};

// Rebuilds the whole pyramid (channels 0 taken as 1) on `threads` threads
// (0: one per core, at most 16).
void build_peak_pyramid(PeakPyramid& pyramid, const SampleStore& samples, std::size_t channels, unsigned threads = 0);

// The pyramid made from samples handed over in order, in pieces of any
// length (a piece may end inside a frame), so that a loader makes it in the
// same pass as it reads, while each piece is still in the cache. finish()
// gives what build_peak_pyramid gives for the same samples.
class PeakPyramidBuilder {
public:
    // channels 0 taken as 1; `expected_frames` only reserves room.
    explicit PeakPyramidBuilder(std::size_t channels, Frame expected_frames = 0);
    void add(std::span<const float> samples);
    PeakPyramid finish();
    // The pyramid of the bins closed so far, as shown while loading (see
    // PeakBinsInPlace::first_frames), and the frames they cover.
    std::pair<PeakPyramid, Frame> closed_so_far() const;

private:
    void close_bin();

    std::size_t ch_;
    std::vector<std::vector<PeakPair>> level0_;
    std::vector<float> lo_, hi_;
    std::vector<float> carry_;  // the samples of a frame begun in an earlier piece
    Frame in_bin_ = 0;          // frames folded into the open bin
};

// Level 0 of samples of known length filled from pieces that each begin at
// a bin's first frame, in any order and on several threads at once, so that
// a loader reading a file on several threads makes the pyramid there.
// finish() gives what build_peak_pyramid gives when the pieces cover the
// samples.
class PeakBinsInPlace {
public:
    // channels 0 taken as 1.
    PeakBinsInPlace(std::size_t channels, Frame frames);
    // Folds the piece whose first sample has the index `first_sample` into
    // its bins. False, with nothing changed, for a piece that begins
    // elsewhere than at a bin's first frame, ends inside a bin other than the
    // last or reaches beyond `frames`. Pieces with bins of their own may be
    // added at the same time.
    bool add(std::uint64_t first_sample, std::span<const float> samples);
    PeakPyramid finish();
    // The pyramid of the first `frames` frames, whose pieces are all in
    // (while later pieces are being added), for the view while the file
    // loads: of a long file only its coarser levels (at most 2^15 bins of
    // all channels together on its finest level that has bins; the finer
    // levels are there but empty), so that a copy every tenth of a second
    // costs little memory at any length.
    PeakPyramid first_frames(Frame frames) const;

private:
    std::size_t ch_;
    Frame frames_;
    std::vector<std::vector<PeakPair>> level0_;
};

// Brings the pyramid up to date after the buffer changed by `splices` (in
// the order they happened, as apply_edit_op/revert_edit_op report them),
// recomputing only the bins whose frames changed. Bins behind the change are
// moved when the change shifts them by whole bins and recomputed otherwise.
// The result equals a full rebuild.
void update_peak_pyramid(PeakPyramid& pyramid, const SampleStore& samples, std::size_t channels,
                         std::span<const Splice> splices, unsigned threads = 0);

// The same in two halves, for a worker that computes the new bins from a
// snapshot of the samples while the pyramid stays with its owner:
// plan_peak_update needs only the pyramid's channel count and level-0 bin
// count before the change; apply_peak_update then costs little more than
// moving the bins behind the change.
struct PeakUpdate {
    bool changed = false;
    bool rebuild = false;  // the channel count changed: `full` is the new pyramid
    PeakPyramid full;
    std::uint64_t first = 0;  // level-0 bins [first, end) are in `bins`
    std::uint64_t end = 0;
    std::uint64_t total = 0;  // level-0 bins afterwards
    // Where the bins that follow `end` start in the old level 0, when they
    // are moved rather than recomputed (then end < total is possible).
    std::optional<std::uint64_t> old_tail;
    std::vector<std::vector<PeakPair>> bins;  // per channel
};
PeakUpdate plan_peak_update(std::size_t old_channels, std::uint64_t old_bins, const SampleStore& samples,
                            std::size_t channels, std::span<const Splice> splices, unsigned threads = 0);
PeakUpdate plan_peak_update(const PeakPyramid& pyramid, const SampleStore& samples, std::size_t channels,
                            std::span<const Splice> splices, unsigned threads = 0);
void apply_peak_update(PeakPyramid& pyramid, PeakUpdate update);

}  // namespace tovu::editor
