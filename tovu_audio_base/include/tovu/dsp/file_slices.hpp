// Whole-file analysis of a raw file of interleaved 32-bit floats (a
// session.raw): the file is cut into slices of frames and read front to back
// into a fixed set of buffers, on one thread by a reader thread of its own
// while the slices read before are analysed, on more by the analysing
// threads themselves, each reading its next slice while the others compute.
// Reading and computing overlap on one thread as on many, the file is read
// once in order (as a disk reads best), and memory does not grow with the
// file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <stop_token>
#include <utility>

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

// A stretch of a raw file's frames: [first, first + frames).
struct FileFrames {
    std::uint64_t first = 0;
    std::uint64_t frames = 0;
};

struct SliceOptions {
    std::uint32_t channels = 1;            // 0 taken as 1
    std::uint64_t slice_frames = 1 << 19;  // at least 64; a short last slice is joined to the one before
    std::uint64_t lead_frames = 0;
    std::uint64_t trail_frames = 0;
    unsigned threads = 0;  // 0: one per core; 1: the calling thread, slice after slice in file order
    // Ends the reading: the slices not read by then are left out.
    std::stop_token stop = {};
    // The stretches of the file that make the stream, joined in this order
    // (each cut to the whole frames the file holds at the start, one past
    // its end left out): slices, their frame numbers and their lead and
    // trail are those of the joined stream. Empty: the whole file.
    std::span<const FileFrames> stretches = {};
};

// The whole frames of the file as it is at the start (a torn last frame is
// left out), in slices of `slice_frames`; fn runs once per slice, on up to
// `threads` threads at once and in no particular order (it must be safe to
// call from several threads), except that one thread runs the slices in file
// order on the calling thread. One thread: a reader thread keeps up to 3
// slices (with their lead and trail) in memory, reading ahead of the
// analysis; more: each thread reads the slice it takes next (the slices
// taken up in file order), up to `threads` slices in memory. Returns the
// number of slices handed to fn (all of them unless stopped), or the error
// that stopped the reading (fn has then run for the slices before it, and on
// more than one thread perhaps for some after it).
Result<std::size_t> for_each_file_slice(const std::filesystem::path& path, const SliceOptions& options,
                                        const std::function<void(const FileSlice&)>& fn);

// The same slices of interleaved frames held in memory (a torn last frame
// left out), nothing read: fn runs once per slice on up to `threads` threads,
// one thread running them in file order on the calling thread. A stop
// request leaves out the slices not begun by then. Returns the number of
// slices handed to fn.
std::size_t for_each_slice(std::span<const float> samples, const SliceOptions& options,
                           const std::function<void(const FileSlice&)>& fn);

// What the slices give, computed on several threads, taken in slice order:
// `put` (any thread) takes a slice's value at once when every slice before it
// was taken, and keeps it until they are otherwise. `take` runs under the
// collector's lock, one call at a time.
template <class T>
class SlicesInOrder {
public:
    explicit SlicesInOrder(std::function<void(const T&)> take) : take_(std::move(take)) {}

    void put(std::size_t index, T value) {
        std::lock_guard lock(m_);
        if (index != next_) {
            waiting_.emplace(index, std::move(value));
            return;
        }
        take_(value);
        ++next_;
        for (auto it = waiting_.find(next_); it != waiting_.end(); it = waiting_.find(next_)) {
            take_(it->second);
            waiting_.erase(it);
            ++next_;
        }
    }

    // The slices taken so far (all before the first one missing).
    std::size_t taken() const {
        std::lock_guard lock(m_);
        return next_;
    }

private:
    std::function<void(const T&)> take_;
    mutable std::mutex m_;
    std::map<std::size_t, T> waiting_;  // slices given before one that comes earlier
    std::size_t next_ = 0;              // the slice taken next
};

// The integrated loudness of the whole frames of a raw file of `channels`
// channels, as an IntegratedLoudnessMeter pushed with them gives it, bit for
// bit: slices of whole segments are filtered on `threads` threads (0: one per
// core) while the file is read. Memory: the ring of slices of
// for_each_file_slice (at 48 kHz a slice holds twelve channels' segments of
// 2.3 s, about 5.3 MB) and one value per 100 ms. A stop request ends the reading: the value is then that
// of the frames read before.
Result<float> file_integrated_loudness(const std::filesystem::path& path, std::uint32_t channels,
                                       std::uint32_t sample_rate, unsigned threads = 0, std::stop_token stop = {});

// The true peak of the whole frames of a raw file, as exact_true_peak gives
// it for them (to the 0.01 dB by which the order of the crests may differ),
// measured slice by slice on `threads` threads while the file is read.
Result<float> file_true_peak(const std::filesystem::path& path, std::uint32_t channels, unsigned threads = 0,
                             std::stop_token stop = {});

// The true peak of the stream the stretches of a raw file make, joined in
// order (see SliceOptions::stretches), as exact_true_peak gives it for those
// frames in one buffer: across a join the frames on both sides count, and
// silence is taken before the first frame and after the last.
Result<float> file_true_peak(const std::filesystem::path& path, std::uint32_t channels,
                             std::span<const FileFrames> stretches, unsigned threads = 0, std::stop_token stop = {});

// The frame analysis (dsp::analyse_frames) of channel `channel` for the
// frames that start in the slice, so that the results of all slices, joined
// in file order, are the analysis of the whole channel. The slices need
// whole hops (`slice_frames` a multiple of dsp::kFrameHop) and
// kFrameHop frames of lead and of trail: the frame before the slice only
// primes the comparison of its first frame, the trail completes its last.
dsp::FrameFeatures slice_frame_features(const FileSlice& slice, std::uint32_t channels, std::uint32_t channel,
                                        std::uint32_t sample_rate);

}  // namespace tovu::dsp
