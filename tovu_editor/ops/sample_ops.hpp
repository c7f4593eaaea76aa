// Sample-level operations of the editor: pure functions over a document's
// interleaved samples that build one edit without touching the samples, or
// find a position in the audio. Channel counts of 0 count as 1; frames are
// the whole frames of the list (a trailing partial frame is never touched).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "samples/edit_op.hpp"
#include "samples/sample_store.hpp"

namespace tovu::editor {

// The channel choice of the window: 0 all channels, 1 the first, any other
// value the second.
using ChannelTarget = std::uint8_t;

// One entry per channel (`channels`, 0 taken as 1): true where the target
// selects the channel. A target beyond the channels selects nothing.
std::vector<bool> channel_mask(ChannelTarget target, std::size_t channels);

// Crossfade length in frames: round(rate × max(ms, 0) / 1000) in single
// precision, halves away from zero, saturated to the frame range.
Frame crossfade_frames(std::uint32_t sample_rate, float crossfade_ms);

// Normalised selection: (min, min(frames, max)), or nothing when empty.
std::optional<std::pair<Frame, Frame>> normalised_selection(std::optional<std::pair<Frame, Frame>> selection,
                                                            Frame frames);

// A new store as long as `source`: copies of its samples in blocks of whole
// frames (about kBlockSamples each), each block changed by
// fill(block, index of its first sample in `source`). Blocks are filled on
// several threads at once, so `fill` must only touch its block.
SampleStore transformed_copy(const SampleStore& source, std::size_t channels,
                             const std::function<void(std::span<float>, std::uint64_t)>& fill);

// A Replace of the frames [start, end) (limited to the file) whose masked
// channels are multiplied by `factor`; other samples stay bit-identical.
EditOp gain_range(const SampleStore& samples, std::size_t channels, Frame start, Frame end, float factor,
                  ChannelTarget target);

// Cuts [start, end) with an equal-power crossfade of up to `crossfade`
// frames at the join: a plain Delete when no crossfade fits, else a Replace
// of [start, end + t) by the t mixed frames. Either way the file becomes
// end − start frames shorter.
EditOp delete_range(const SampleStore& samples, std::size_t channels, Frame start, Frame end, Frame crossfade);

// Runs of frames whose every channel stays below the threshold (|x| <
// 10^(dB/20); NaN is never silent), at least min_duration_ms long (and at
// least one frame), in file order; a run open at the end ends at `frames`.
std::vector<std::pair<Frame, Frame>> find_silences(const SampleStore& samples, std::size_t channels,
                                                   std::uint32_t sample_rate, std::uint32_t min_duration_ms,
                                                   float threshold_db);

// The zero crossing of the first channel nearest to `frame` within
// `max_distance` frames (the earlier one at equal distance); `frame`
// (limited to the end) when there is none.
Frame nearest_zero_crossing(const SampleStore& samples, std::size_t channels, Frame frame, Frame max_distance);

}  // namespace tovu::editor
