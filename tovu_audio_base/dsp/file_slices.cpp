#include "tovu/dsp/file_slices.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "parallel.hpp"
#include "tovu/core/files.hpp"

namespace tovu::dsp {

namespace {}  // namespace

Result<std::size_t> for_each_file_slice(const std::filesystem::path& path, const SliceOptions& o,
                                        const std::function<void(const FileSlice&)>& fn) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(io_error_errno(errno, path.string()));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(io_error_errno(errno, path.string()));

    const std::uint64_t c = o.channels == 0 ? 1 : o.channels;
    const std::uint64_t frame_bytes = c * sizeof(float);
    const std::uint64_t total = static_cast<std::uint64_t>(st.st_size) / frame_bytes;
    const std::uint64_t per_slice = std::max<std::uint64_t>(o.slice_frames, 64);
    std::uint64_t count = total / per_slice;
    if (total % per_slice >= per_slice / 2 || count == 0) ++count;  // a short rest is joined to the last slice
    if (total == 0) return std::size_t{0};
    const auto slice_count = static_cast<std::size_t>(count);

    const auto threads =
        static_cast<unsigned>(std::min<std::size_t>(dsp_detail::resolve_threads(o.threads), slice_count));
    // One buffer per thread at work, lent to a slice while it is read and
    // analysed.
    const std::uint64_t largest = per_slice + per_slice / 2 + o.lead_frames + o.trail_frames;
    std::vector<std::vector<float>> buffers(threads);
    std::vector<std::size_t> free_buffers(threads);
    for (std::size_t i = 0; i < threads; ++i) free_buffers[i] = i;
    std::mutex lending;
    std::atomic<bool> stop{false};
    std::optional<BaseError> failure;

    dsp_detail::parallel_for(slice_count, threads, [&](std::size_t s) {
        if (stop.load(std::memory_order_relaxed)) return;
        const std::uint64_t first = s * per_slice;
        const std::uint64_t end = s + 1 == slice_count ? total : first + per_slice;
        const std::uint64_t from = first - std::min(first, o.lead_frames);
        const std::uint64_t to = std::min(total, end + o.trail_frames);
        std::size_t b = 0;
        {
            std::lock_guard lock(lending);
            b = free_buffers.back();
            free_buffers.pop_back();
        }
        std::vector<float>& buf = buffers[b];
        if (buf.size() < largest * c) buf.resize(static_cast<std::size_t>(std::max(largest, to - from) * c));
        const std::size_t samples = static_cast<std::size_t>((to - from) * c);
        if (auto read =
                read_all_at_fd(fd.get(), std::as_writable_bytes(std::span(buf.data(), samples)), from * frame_bytes);
            !read) {
            std::lock_guard lock(lending);
            if (!failure) failure = io_error(read.error().code(), path.string());
            stop.store(true, std::memory_order_relaxed);
        } else {
            fn(FileSlice{s, first, end - first, std::span<const float>(buf.data(), samples), first - from});
        }
        std::lock_guard lock(lending);
        free_buffers.push_back(b);
    });
    if (failure) return std::unexpected(*failure);
    return slice_count;
}

analysis::FrameFeatures slice_frame_features(const FileSlice& slice, std::uint32_t channels, std::uint32_t channel,
                                             std::uint32_t sample_rate) {
    const std::size_t c = channels == 0 ? 1 : channels;
    std::vector<float> mono(slice.samples.size() / c);
    for (std::size_t f = 0; f < mono.size(); ++f) mono[f] = slice.samples[f * c + channel];
    analysis::FrameAnalyzer an(sample_rate, 1);
    an.push(mono);
    analysis::FrameFeatures out = an.take_features();
    const std::uint64_t hop = analysis::kFrameHop;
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
