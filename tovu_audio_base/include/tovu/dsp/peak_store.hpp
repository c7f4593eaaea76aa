// Min/max peaks of one channel per block of frames: the content of the peak
// stores behind the waveform views.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovu::dsp {

struct PeakPair {
    float min = 0.0f;
    float max = 0.0f;
    bool operator==(const PeakPair&) const = default;
};

// Per channel a growing list of pairs, one per block of `samples_per_peak`
// frames. Pair j of every channel list is peak number `cache_start` + j; all
// lists have the same length.
struct PeakStore {
    std::vector<std::vector<PeakPair>> channels;
    // Frames summarised by one pair.
    std::uint64_t samples_per_peak = 1;
    // Number of the oldest pair still held (older ones were dropped).
    std::uint64_t cache_start = 0;
};

// The pairs of channel `channel` of interleaved samples with `channel_count`
// channels, one per block of `frames_per_peak` frames (the last block may be
// shorter; an incomplete trailing frame is ignored). Samples that are not
// numbers are skipped; a block without any other sample gives (0, 0). No
// samples, no channels, frames_per_peak 0 or a channel index not below
// channel_count give an empty list.
std::vector<PeakPair> compute_peaks(std::span<const float> samples, std::size_t channel_count, std::size_t channel,
                                    std::uint64_t frames_per_peak);

// The pairs of every channel in one pass over the samples (one list per
// channel, each what compute_peaks gives for it), on `threads` threads
// (0: one per core, 1: the calling thread only). No samples, no channels or
// frames_per_peak 0 give channel_count empty lists.
std::vector<std::vector<PeakPair>> compute_peaks_all(std::span<const float> samples, std::size_t channel_count,
                                                     std::uint64_t frames_per_peak, unsigned threads = 0);

// Folds the smallest and largest sample of each channel of `frames`
// interleaved frames into lo[channel] and hi[channel]; samples that are not
// numbers are skipped. The kernel behind compute_peaks_all, for callers whose
// blocks do not start at frame 0 of one buffer.
void fold_min_max(const float* interleaved, std::size_t channel_count, std::size_t frames, float* lo, float* hi);

}  // namespace tovu::dsp
