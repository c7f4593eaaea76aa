/*
 * Turns a stretch of frames into one (min, max) pair per pixel column and, on request, into an
 * image. The work pairs that touch the stretch are gathered first, from the shared store under its
 * lock and then from the file for indices before the store's first pair. Each column then folds
 * the pairs it overlaps.
 */
#include "live_view/lane_peaks.hpp"

#include <algorithm>

#include "live_view/view_math.hpp"

namespace tovu::rec::live_view {

namespace {

// Copies the pairs [first, last) of one channel from the work peak file into
// out[0 …); failures leave zeros.
void read_file_pairs(const std::filesystem::path& path, std::uint32_t channel, std::uint64_t first, std::uint64_t last,
                     std::vector<dsp::PeakPair>& out) {
    const auto pairs = peaks::read_channel_peaks(path, channel, first, last);
    if (!pairs) return;
    std::copy_n(pairs->begin(), std::min(pairs->size(), out.size()), out.begin());
}

}  // namespace

std::vector<dsp::PeakPair> collect_lane_columns(const peaks::LockedPeakStore& store,
                                                const std::filesystem::path& work_peak_path, std::uint64_t work_spp,
                                                const LaneRequest& q) {
    const std::uint64_t m = std::max<std::uint64_t>(work_spp, 1);
    // Both divisors are at least 1, so a zero in the request or the peak size can't divide by
    // zero.
    const std::uint64_t fpc = std::max<std::uint64_t>(q.frames_per_column, 1);
    const std::uint64_t end = q.start + fpc * q.width;
    const std::uint64_t first = q.start / m;
    // Rounded up, so a partly covered last pair counts. With m = 256, start = 1000 and 10 columns
    // of 100 frames, end is 2000 and the pairs are 3 to 7 (first = 3, last = 8).
    const std::uint64_t last = end / m + (end % m != 0);
    std::vector<dsp::PeakPair> pairs;
    std::uint64_t dropped = 0;
    if (first < last) {
        pairs.resize(static_cast<std::size_t>(last - first));
        std::lock_guard lock(store.mutex);
        const dsp::PeakStore& s = store.store;
        dropped = s.cache_start;
        if (q.channel < s.channels.size()) {
            const auto& list = s.channels[q.channel];
            const std::uint64_t from = std::max(first, dropped);
            const std::uint64_t to = std::min(dropped + list.size(), last);
            for (std::uint64_t i = from; i < to; ++i) pairs[i - first] = list[i - dropped];
        }
    }
    // Read after the lock is released, so disk access doesn't hold up other users of the store.
    // The pairs copied above all have indices from `dropped` on, so the two sources never overlap.
    if (first < dropped && first < last)
        read_file_pairs(work_peak_path, q.channel, first, std::min(dropped, last), pairs);

    std::vector<dsp::PeakPair> columns(q.width);
    const std::uint64_t b = first * m;
    const std::uint64_t h = pairs.size();
    for (std::uint32_t j = 0; j < q.width; ++j) {
        const std::uint64_t f = q.start + j * fpc;
        const std::uint64_t lo = sat_sub(f, b) / m;
        const std::uint64_t reach = sat_sub(f + fpc, b);
        // Rounded up and capped at the pairs gathered. In the example above, column 0 covers
        // frames 1000 to 1099; with b = 768, lo is 0 and hi is 2, so pairs 3 and 4 are folded.
        // Neighbouring columns may share a pair.
        const std::uint64_t hi = std::min(reach / m + (reach % m != 0), h);
        ColumnFold fold;
        for (std::uint64_t i = lo; i < hi; ++i) fold.add(pairs[i]);
        columns[j] = fold.column();
    }
    return columns;
}

dsp::RgbaImage collect_channel_peaks(const peaks::LockedPeakStore& store, const std::filesystem::path& work_peak_path,
                                     std::uint64_t work_spp, const LaneRequest& q, std::uint32_t height,
                                     bool db_scale) {
    const auto columns = collect_lane_columns(store, work_peak_path, work_spp, q);
    return dsp::render_waveform(columns, q.width, height, lane_style(db_scale));
}

}  // namespace tovu::rec::live_view
