#include "tovu/dsp/file_slices.hpp"

#include <fcntl.h>
#include <immintrin.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "exact_true_peak.hpp"
#include "parallel.hpp"
#include "tovu/core/files.hpp"
#include "tovu/dsp/loudness.hpp"

namespace tovu::dsp {

namespace {

// Frames per slice of the measurements: 1 MiB of stereo, which stays in the
// cache between its reading and its analysis.
constexpr std::uint64_t kMeasureSliceFrames = 1 << 17;

// A buffer on page boundaries, which the kernel copies into fastest.
struct PageBuffer {
    struct Free {
        void operator()(float* p) const { std::free(p); }
    };
    std::unique_ptr<float, Free> data;
    std::size_t floats = 0;

    void reserve(std::size_t n) {
        if (n <= floats) return;
        const std::size_t bytes = (n * sizeof(float) + 4095) / 4096 * 4096;
        data.reset(static_cast<float*>(std::aligned_alloc(4096, bytes)));
        if (!data) throw std::bad_alloc();
        floats = bytes / sizeof(float);
    }
};

// Waits until `ready` holds for the value of `word` and gives that value.
// Spins for a while first: the other side (the reader, or the analysis of
// the slice before) is mostly about to deliver, and a thread put to sleep
// and woken for every slice costs more than the slice's reading.
template <class Ready>
std::uint64_t await(std::atomic<std::uint64_t>& word, Ready ready) {
    for (int spin = 0; spin < 512; ++spin) {
        const std::uint64_t v = word.load(std::memory_order_acquire);
        if (ready(v)) return v;
        _mm_pause();
    }
    for (;;) {
        const std::uint64_t v = word.load(std::memory_order_acquire);
        if (ready(v)) return v;
        word.wait(v, std::memory_order_acquire);
    }
}

// The slices of a number of frames: `slice_frames` each (at least 64), a short
// rest joined to the last one.
struct Slicing {
    Slicing(std::uint64_t frames, const SliceOptions& o)
        : total(frames),
          per_slice(std::max<std::uint64_t>(o.slice_frames, 64)),
          lead(o.lead_frames),
          trail(o.trail_frames) {
        std::uint64_t n = total / per_slice;
        if (total % per_slice >= per_slice / 2 || n == 0) ++n;
        count = static_cast<std::size_t>(n);
    }

    // The slice's first frame and end, and the frames it comes with (lead
    // and trail included).
    std::array<std::uint64_t, 4> at(std::size_t s) const {
        const std::uint64_t first = s * per_slice;
        const std::uint64_t end = s + 1 == count ? total : first + per_slice;
        const std::uint64_t from = first - std::min(first, lead);
        const std::uint64_t to = std::min(total, end + trail);
        return {first, end, from, to};
    }

    std::uint64_t total, per_slice, lead, trail;
    std::size_t count = 0;
};

}  // namespace

std::size_t for_each_slice(std::span<const float> samples, const SliceOptions& o,
                           const std::function<void(const FileSlice&)>& fn) {
    const std::uint64_t c = o.channels == 0 ? 1 : o.channels;
    const std::uint64_t total = samples.size() / c;
    if (total == 0) return 0;
    const Slicing slicing(total, o);
    std::atomic<bool> ended{false};
    std::atomic<std::size_t> handed{0};
    detail::parallel_for(slicing.count, o.threads, [&](std::size_t s) {
        if (ended.load(std::memory_order_acquire) || o.stop.stop_requested()) {
            ended.store(true, std::memory_order_release);
            return;
        }
        handed.fetch_add(1, std::memory_order_relaxed);
        const auto [first, end, from, to] = slicing.at(s);
        fn(FileSlice{s, first, end - first,
                     samples.subspan(static_cast<std::size_t>(from * c), static_cast<std::size_t>((to - from) * c)),
                     first - from});
    });
    return handed.load();
}

Result<std::size_t> for_each_file_slice(const std::filesystem::path& path, const SliceOptions& o,
                                        const std::function<void(const FileSlice&)>& fn) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(io_error_errno(errno, path.string()));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(io_error_errno(errno, path.string()));
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const std::uint64_t c = o.channels == 0 ? 1 : o.channels;
    const std::uint64_t frame_bytes = c * sizeof(float);
    const std::uint64_t file_frames = static_cast<std::uint64_t>(st.st_size) / frame_bytes;
    // The stream's pieces in the file: where each starts in the stream and
    // in the file, and its frames.
    struct Piece {
        std::uint64_t at = 0, first = 0, frames = 0;
    };
    std::vector<Piece> pieces;
    std::uint64_t total = 0;
    if (o.stretches.empty()) {
        pieces.push_back({0, 0, file_frames});
        total = file_frames;
    } else {
        for (const FileFrames& f : o.stretches) {
            if (f.first >= file_frames) continue;
            const std::uint64_t frames = std::min(f.frames, file_frames - f.first);
            if (frames == 0) continue;
            pieces.push_back({total, f.first, frames});
            total += frames;
        }
    }
    if (total == 0) return std::size_t{0};
    // Reads frames [from, to) of the stream into `into`.
    const auto read_frames = [&](std::uint64_t from, std::uint64_t to, std::span<float> into) -> VoidResult {
        auto it = std::upper_bound(pieces.begin(), pieces.end(), from,
                                   [](std::uint64_t f, const Piece& p) { return f < p.at; });
        for (--it; from < to; ++it) {
            const std::uint64_t n = std::min(to, it->at + it->frames) - from;
            const std::span<float> part = into.first(static_cast<std::size_t>(n * c));
            if (const VoidResult got =
                    read_all_at_fd(fd.get(), std::as_writable_bytes(part), (it->first + from - it->at) * frame_bytes);
                !got)
                return got;
            into = into.subspan(part.size());
            from += n;
        }
        return {};
    };
    const Slicing slicing(total, o);
    const std::size_t slice_count = slicing.count;
    const auto slice_at = [&](std::size_t s) { return slicing.at(s); };

    const auto threads = static_cast<unsigned>(std::min<std::size_t>(detail::resolve_threads(o.threads), slice_count));
    // Reads slice s into `buf`.
    const auto read_slice = [&](std::size_t s, PageBuffer& buf) -> VoidResult {
        const auto [first, end, from, to] = slice_at(s);
        const std::size_t samples = static_cast<std::size_t>((to - from) * c);
        try {
            buf.reserve(samples);
            const VoidResult got = read_frames(from, to, std::span<float>(buf.data.get(), samples));
            if (!got) return std::unexpected(io_error(got.error().code(), path.string()));
            return {};
        } catch (const std::bad_alloc&) {
            return std::unexpected(io_error(std::make_error_code(std::errc::not_enough_memory), path.string()));
        }
    };
    const auto hand = [&](std::size_t s, const PageBuffer& buf) {
        const auto [first, end, from, to] = slice_at(s);
        const std::size_t samples = static_cast<std::size_t>((to - from) * c);
        fn(FileSlice{s, first, end - first, std::span<const float>(buf.data.get(), samples), first - from});
    };

    if (threads > 1) {
        // Each thread reads the slice it takes next into a buffer of its
        // own and analyses it: the copying out of the page cache, which one
        // reader thread does no faster than `cat`, is shared, and the slices
        // are still taken up, and so read, in file order.
        std::vector<PageBuffer> buffers(threads);
        std::vector<std::size_t> free_buffers(threads);
        for (std::size_t b = 0; b < threads; ++b) free_buffers[b] = b;
        std::mutex m;
        std::optional<BaseError> failure;
        std::atomic<bool> ended{false};
        std::atomic<std::size_t> handed{0};
        detail::parallel_for(slice_count, threads, [&](std::size_t s) {
            if (ended.load(std::memory_order_acquire) || o.stop.stop_requested()) {
                ended.store(true, std::memory_order_release);
                return;
            }
            std::size_t b = 0;
            {
                std::lock_guard lock(m);
                b = free_buffers.back();
                free_buffers.pop_back();
            }
            struct Give {
                std::mutex& m;
                std::vector<std::size_t>& free_buffers;
                std::size_t b;
                ~Give() {
                    std::lock_guard lock(m);
                    free_buffers.push_back(b);
                }
            } give{m, free_buffers, b};
            if (const VoidResult got = read_slice(s, buffers[b]); !got) {
                std::lock_guard lock(m);
                if (!failure) failure = got.error();
                ended.store(true, std::memory_order_release);
                return;
            }
            handed.fetch_add(1, std::memory_order_relaxed);
            try {
                hand(s, buffers[b]);
            } catch (...) {
                ended.store(true, std::memory_order_release);
                throw;
            }
        });
        if (failure) return std::unexpected(*failure);
        return handed.load();
    }
    // One thread: a reader thread of its own fills the buffers ahead of the
    // analysis, straight from the page cache as `cat` reads. Slice s is read
    // into buffer s mod depth once slice s − depth is done: one buffer at
    // work, and two the reader fills ahead.
    const std::size_t depth = std::min<std::size_t>(3, slice_count);
    std::vector<PageBuffer> buffers(depth);

    // The slices read so far (in order), with kEnded once no more come
    // (stopped or failed); per buffer, the slices done in it (slice s is
    // done when its buffer's count passes s / depth); kEnded there when fn
    // threw and the reader is to stop.
    constexpr std::uint64_t kEnded = std::uint64_t{1} << 63;
    std::atomic<std::uint64_t> read{0};
    const std::unique_ptr<std::atomic<std::uint64_t>[]> done(new std::atomic<std::uint64_t>[depth]);
    for (std::size_t b = 0; b < depth; ++b) done[b].store(0, std::memory_order_relaxed);
    std::mutex failure_mutex;
    std::optional<BaseError> failure;
    std::atomic<std::size_t> handed{0};

    std::jthread reader([&] {
        for (std::size_t s = 0; s < slice_count; ++s) {
            if (s >= depth) {
                const std::uint64_t want = s / depth;  // slices done in this buffer before
                const std::uint64_t got = await(done[s % depth], [&](std::uint64_t v) { return v >= want; });
                if (got & kEnded) break;
            }
            if (o.stop.stop_requested()) break;
            if (const VoidResult got = read_slice(s, buffers[s % depth]); !got) {
                std::lock_guard lock(failure_mutex);
                failure = got.error();
                break;
            }
            read.store(s + 1, std::memory_order_release);
            read.notify_all();
        }
        read.fetch_or(kEnded, std::memory_order_release);
        read.notify_all();
    });

    detail::parallel_for(slice_count, threads, [&](std::size_t s) {
        const std::uint64_t r = await(read, [&](std::uint64_t v) { return (v & ~kEnded) > s || (v & kEnded); });
        if ((r & ~kEnded) <= s) return;
        std::atomic<std::uint64_t>& slot = done[s % depth];
        handed.fetch_add(1, std::memory_order_relaxed);
        try {
            hand(s, buffers[s % depth]);
        } catch (...) {
            slot.fetch_or(kEnded, std::memory_order_release);
            slot.notify_all();
            throw;
        }
        slot.fetch_add(1, std::memory_order_release);
        slot.notify_all();
    });
    reader.join();
    if (failure) return std::unexpected(*failure);
    return handed.load();
}

Result<float> file_integrated_loudness(const std::filesystem::path& path, std::uint32_t channels,
                                       std::uint32_t sample_rate, unsigned threads, std::stop_token stop) {
    const std::uint32_t c = channels == 0 ? 1 : channels;
    dsp::IntegratedLoudnessMeter meter(c, sample_rate, 1);
    const std::uint64_t segment = std::max<std::uint64_t>(meter.segment_frames(), 1);
    // Slices of as many segments as the meter filters side by side in its
    // vector lanes (twelve channels' worth), at least 64 frames.
    const std::uint64_t per_slice = std::max<std::uint64_t>(segment * ((12 + c - 1) / c), 64);
    const std::uint64_t slice_frames = (per_slice + segment - 1) / segment * segment;
    // The sums of each slice wait until those before it are taken.
    std::mutex m;
    std::map<std::size_t, std::pair<std::vector<double>, std::uint64_t>> waiting;
    std::size_t next = 0;
    const auto n =
        for_each_file_slice(path, {c, slice_frames, meter.warm_up_frames(), 0, threads, stop}, [&](const FileSlice& s) {
            std::vector<double> sums = meter.stretch_sums(s.samples, s.first_frame);
            std::lock_guard lock(m);
            waiting.emplace(s.index, std::pair{std::move(sums), s.frames});
            for (auto it = waiting.find(next); it != waiting.end(); it = waiting.find(next)) {
                meter.take_stretch_sums(it->second.first, it->second.second);
                waiting.erase(it);
                ++next;
            }
        });
    if (!n) return std::unexpected(n.error());
    return meter.lufs();
}

Result<float> file_true_peak(const std::filesystem::path& path, std::uint32_t channels, unsigned threads,
                             std::stop_token stop) {
    return file_true_peak(path, channels, {}, threads, std::move(stop));
}

Result<float> file_true_peak(const std::filesystem::path& path, std::uint32_t channels,
                             std::span<const FileFrames> stretches, unsigned threads, std::stop_token stop) {
    const std::uint32_t c = channels == 0 ? 1 : channels;
    // The slices share the largest value found so far: a slice measures
    // finely only where it can come near it.
    std::atomic<float> peak{0.0f};
    const auto n = for_each_file_slice(
        path, {c, kMeasureSliceFrames, detail::kExactPeakLead, detail::kExactPeakTrail, threads, stop, stretches},
        [&](const FileSlice& s) {
            const std::size_t frames = s.samples.size() / c;
            if (s.first_frame == 0 &&
                s.frames < detail::kMinTruePeakFrames) {  // the whole file, too short to interpolate
                detail::raise_floor(peak, sample_peak(s.samples));
                return;
            }
            detail::exact_true_peak_of_stretch(s.samples.data(), c, s.first_frame - s.lead, frames, s.first_frame,
                                               s.first_frame + s.frames, peak);
        });
    if (!n) return std::unexpected(n.error());
    return peak.load();
}

dsp::FrameFeatures slice_frame_features(const FileSlice& slice, std::uint32_t channels, std::uint32_t channel,
                                        std::uint32_t sample_rate) {
    const std::size_t c = channels == 0 ? 1 : channels;
    std::vector<float> mono(slice.samples.size() / c);
    for (std::size_t f = 0; f < mono.size(); ++f) mono[f] = slice.samples[f * c + channel];
    dsp::FrameAnalyzer an(sample_rate, 1);
    an.push(mono);
    dsp::FrameFeatures out = an.take_features();
    const std::uint64_t hop = dsp::kFrameHop;
    const std::size_t skip = slice.lead > 0 ? 1 : 0;
    const auto keep = static_cast<std::size_t>((slice.frames + hop - 1) / hop);
    auto cut = [&](auto& v) {
        v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(skip, v.size())));
        if (v.size() > keep) v.resize(keep);
    };
    cut(out.rms), cut(out.zcr), cut(out.spectral_flux), cut(out.pitch_hz), cut(out.pitch_steady);
    return out;
}

}  // namespace tovu::dsp
