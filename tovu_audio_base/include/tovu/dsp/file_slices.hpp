// Whole-file analysis of a raw file of interleaved 32-bit floats (a
// session.raw) on several cores: the file is cut into slices of frames, and
// each slice is read by the thread that then analyses it, so reading and
// computing run side by side on all the threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "tovu/core/error.hpp"
#include "tovu/dsp/classify.hpp"

namespace tovu::dsp {

struct FileSlice {
    std::size_t index = 0;          // slices are numbered from 0 in file order
    std::uint64_t first_frame = 0;  // first frame of the slice proper
    std::uint64_t frames = 0;       // frames of the slice proper
    // The samples: up to `lead_frames` frames before the slice (fewer at the
    // start of the file), the slice, then up to `trail_frames` after it
    // (fewer at the end), interleaved.
    std::span<const float> samples;
    std::uint64_t lead = 0;  // frames before the slice in `samples`
};

struct SliceOptions {
    std::uint32_t channels = 1;            // 0 taken as 1
    std::uint64_t slice_frames = 1 << 19;  // at least 64; a short last slice is joined to the one before
    std::uint64_t lead_frames = 0;
    std::uint64_t trail_frames = 0;
    unsigned threads = 0;  // 0: one per core; 1: the calling thread, slice after slice
};

// The whole frames of the file (a torn last frame is left out), in slices of
// `slice_frames`; fn runs once per slice, on up to `threads` threads at once
// and in no particular order (it must be safe to call from several threads).
// Returns the number of slices, or the error that stopped the reading (fn has
// then run for some slices).
Result<std::size_t> for_each_file_slice(const std::filesystem::path& path, const SliceOptions& options,
                                        const std::function<void(const FileSlice&)>& fn);

// The frame analysis (analysis::analyse_frames) of channel `channel` for the
// frames that start in the slice, so that the results of all slices, joined
// in file order, are the analysis of the whole channel. The slices need
// whole hops (`slice_frames` a multiple of analysis::kFrameHop) and
// kFrameHop frames of lead and of trail: the frame before the slice only
// primes the comparison of its first frame, the trail completes its last.
analysis::FrameFeatures slice_frame_features(const FileSlice& slice, std::uint32_t channels, std::uint32_t channel,
                                             std::uint32_t sample_rate);

}  // namespace tovu::dsp
