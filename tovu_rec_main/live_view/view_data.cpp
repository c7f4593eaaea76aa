/*
 * Turns stored peaks, markers and a view range into finished images and coordinates for the two
 * wave views. build_detail_view keeps nothing between calls and gives marker and band positions as
 * pixels of the requested width. OverviewColumns::pass keeps its folded columns from call to call,
 * so that a pass normally folds just the pairs that follow the last finished group. It copies
 * those pairs out of the store under the store's mutex and does the file reads, the folding and
 * the rendering after releasing it. Its marks and bands stay in frames, so they can be placed at
 * another width later.
 */
#include "live_view/view_data.hpp"

#include <algorithm>
#include <limits>

#include "live_view/lane_peaks.hpp"
#include "live_view/view_math.hpp"
#include "markers/marker_text.hpp"
#include "tovu/core/log.hpp"
#include "tovu/dsp/time_ruler.hpp"

namespace tovu::rec::live_view {

namespace {

constexpr const char* kTarget = "tovu_rec_main::ui_timer";
constexpr std::uint32_t kRulerHeightC = 24;
constexpr std::uint32_t kRulerHeightB = 16;
constexpr std::uint32_t kOverviewLaneHeight = 60;
// Overview peaks read from the file at a time when the columns are folded anew.
constexpr std::uint64_t kFileSlicePairs = 8192;

}  // namespace

DetailViewData build_detail_view(const DetailRequest& r, const peaks::LockedPeakStore& work_peaks,
                                 const std::filesystem::path& work_peak_path, std::uint64_t work_spp,
                                 std::span<const settings::Marker> markers) {
    DetailViewData d;
    const std::uint32_t h = std::clamp<std::uint32_t>(r.lane_height, 40, 4000);
    // A rate of 0 counts as 1, since the ruler's times below are divided by it.
    const std::uint32_t rate = std::max<std::uint32_t>(r.sample_rate, 1);
    LaneRequest lane{0, r.view_start, r.frames_per_pixel, r.width};
    d.lane0 = collect_channel_peaks(work_peaks, work_peak_path, work_spp, lane, h, r.db_scale);
    if (r.channels > 1) {
        lane.channel = 1;
        d.lane1 = collect_channel_peaks(work_peaks, work_peak_path, work_spp, lane, h, r.db_scale);
    }
    // The ratio runs over the range the view can still move in: start 400, span 200 and total 1000
    // give 400 / 800 = 0.5. A recording that fits into the view gives 0, which also keeps the
    // unsigned difference from wrapping.
    d.scroll_ratio = r.total > r.span ? static_cast<float>(r.view_start) / static_cast<float>(r.total - r.span) : 0.0f;
    d.position_text = position_text(r.view_start, r.total, rate);
    d.ruler = dsp::render_time_ruler(r.width, kRulerHeightC, static_cast<double>(r.view_start) / rate,
                                     static_cast<double>(r.span) / rate);

    const std::uint64_t end = r.view_start + r.span;
    const double span = static_cast<double>(std::max<std::uint64_t>(r.span, 1));
    // Both frames become double before the subtraction, so a band that begins before the view gets
    // a negative x instead of a wrapped one. With view_start 48000, span 96000 and width 800,
    // frame 72000 lands at 200 and frame 24000 at -200.
    auto x = [&](std::uint64_t f) {
        return static_cast<float>((static_cast<double>(f) - static_cast<double>(r.view_start)) / span * r.width);
    };
    for (const settings::Marker& m : markers) {
        if (m.position_samples >= r.view_start && m.position_samples < end) {
            d.marker_x.push_back(x(m.position_samples));
            d.marker_colours.push_back(marker_colour(m.marker_type));
            d.marker_ids.push_back(window_marker_id(m.id));
            d.marker_types.push_back(static_cast<std::int32_t>(m.marker_type));
        }
        // Tested apart from the line above, because a band can cross the view while its start lies
        // outside. A silence that starts inside gives a line and, once it has an end, a band too.
        if (m.marker_type == settings::MarkerType::Silence && m.end_position_samples &&
            m.position_samples<end&& * m.end_position_samples> r.view_start) {
            d.band_x.push_back(x(m.position_samples));
            d.band_end_x.push_back(x(*m.end_position_samples));
            d.band_colours.push_back(kSilenceBandColour);
        }
    }
    d.channels = r.channels;
    d.view_start = r.view_start;
    d.span = r.span;
    d.view_end = end;
    d.width = r.width;
    d.lane_height = h;
    d.total_frames = r.total;
    return d;
}

// The fields must be cleared together: columns_[0] holds consumed_ / 2^level_ finished columns,
// and later pairs are appended on that assumption.
void OverviewColumns::reset() {
    columns_[0].clear();
    columns_[1].clear();
    consumed_ = 0;
    level_ = 0;
}

// The mutex guards the store, not the members kept here, so passes and resets of one object must
// not overlap.
std::optional<OverviewData> OverviewColumns::pass(const Pass& p, const peaks::LockedPeakStore& store,
                                                  const std::filesystem::path& peak_path,
                                                  std::span<const settings::Marker> markers) {
    const std::uint32_t ow = effective_width(p.width);
    const std::size_t lanes = p.channels > 1 ? 2 : 1;
    // The pairs [consumed_, n) this pass folds: the older ones from the file,
    // [held_from, n) from the store.
    std::array<std::vector<dsp::PeakPair>, 2> held;
    std::uint64_t n = 0, spp = 1, factor = 1, held_from = 0;
    {
        std::lock_guard lock(store.mutex);
        const dsp::PeakStore& s = store.store;
        if (s.channels.empty()) return std::nullopt;
        const std::uint64_t dropped = s.cache_start;
        n = dropped + s.channels[0].size();
        if (n == 0) return std::nullopt;
        spp = s.samples_per_peak;
        // Finds the smallest k at which n pairs, in groups of 2^k and rounded up, fit into ow
        // columns. At ow 800, 1000 pairs give k = 1 and 500 columns; at 1601 pairs that would be
        // 801 columns, so k becomes 2.
        std::uint32_t k = 0;
        while (k < 63 && ((n >> k) + ((n & ((std::uint64_t{1} << k) - 1)) != 0)) > ow) ++k;
        factor = std::uint64_t{1} << k;
        // Kept columns are of use just for the group size they were folded with. A count below
        // consumed_ means that the store no longer continues what was folded, so the fold starts
        // again from pair 0.
        if (k != level_ || consumed_ > n) {
            columns_[0].clear();
            columns_[1].clear();
            consumed_ = 0;
            level_ = k;
            log::info(kTarget, "[overview] Skalierungsstufe → {} (faktor={}, base_count={}, ow={})", k, factor, n, ow);
        }
        // Pairs before cache_start have left the store; if some of them are not folded yet, the
        // loop below fetches them from the file.
        held_from = std::max(consumed_, dropped);
        for (std::size_t lane = 0; lane < lanes && lane < s.channels.size(); ++lane) {
            const auto& list = s.channels[lane];
            held[lane].assign(list.begin() + static_cast<std::ptrdiff_t>(held_from - dropped), list.end());
        }
    }
    // Each lane's pairs in order, group by group; the older ones are read from
    // the file a slice at a time, so a new fold of hours of peaks holds no
    // more of them at once than a slice.
    const std::uint64_t start = consumed_;
    // Groups end on multiples of factor. With factor 4, start 8 and n 15, whole_end is 12: pairs 8
    // to 11 become a kept column, 12 to 14 a provisional one that the next pass folds again.
    const std::uint64_t whole_end = start + (n - start) / factor * factor;
    std::array<std::vector<dsp::PeakPair>, 2> cols;
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        std::vector<dsp::PeakPair> slice;
        std::uint64_t slice_from = start;
        ColumnFold f;
        bool any = false;
        for (std::uint64_t i = start; i < n; ++i) {
            const dsp::PeakPair* q = nullptr;
            if (i >= held_from) {
                if (i - held_from < held[lane].size()) q = &held[lane][i - held_from];
            } else {
                // The first index always reads, as i equals start there. The read stops at
                // held_from, where the copied pairs take over, and a failed read leaves the slice
                // empty.
                if ((i - start) % kFileSlicePairs == 0) {
                    slice_from = i;
                    auto read = peaks::read_channel_peaks(peak_path, static_cast<std::uint32_t>(lane), i,
                                                          std::min(i + kFileSlicePairs, held_from));
                    slice = read ? std::move(*read) : std::vector<dsp::PeakPair>{};
                }
                if (i - slice_from < slice.size()) q = &slice[i - slice_from];
            }
            if (q) {
                f.add(*q);
                any = true;
            }
            // A finished group gives a column even if none of its pairs was found; leaving it out
            // would shift all later columns to the left.
            if (i < whole_end && (i + 1 - start) % factor == 0) {
                columns_[lane].push_back(f.column());
                f = ColumnFold{};
                any = false;
            }
        }
        cols[lane] = columns_[lane];
        // The newest, unfinished group, when it holds a pair.
        if (any) cols[lane].push_back(f.column());
    }
    consumed_ = whole_end;
    if (cols[0].empty()) return std::nullopt;

    OverviewData o;
    o.columns = static_cast<std::uint32_t>(cols[0].size());
    o.lane0 = dsp::render_waveform(cols[0], o.columns, kOverviewLaneHeight, overview_style(p.db_scale));
    if (lanes > 1 && !cols[1].empty())
        o.lane1 = dsp::render_waveform(cols[1], o.columns, kOverviewLaneHeight, overview_style(p.db_scale));
    // The product is capped instead of wrapping; n is not 0 here because of the early return
    // above. The larger of peaks and total counts, since either can be ahead of the other.
    const std::uint64_t by_peaks =
        spp > std::numeric_limits<std::uint64_t>::max() / n ? std::numeric_limits<std::uint64_t>::max() : spp * n;
    o.overview_span = std::max(by_peaks, p.total);
    const double rate = std::max<std::uint32_t>(p.sample_rate, 1);
    o.ruler = dsp::render_time_ruler(ow, kRulerHeightB, 0.0, static_cast<double>(o.overview_span) / rate);
    for (const settings::Marker& m : markers) {
        if (m.position_samples >= o.overview_span) continue;
        // A silence without an end yet appears neither as a band nor as a mark here.
        if (m.marker_type == settings::MarkerType::Silence) {
            if (m.end_position_samples)
                o.bands.push_back(
                    {m.position_samples, std::min(*m.end_position_samples, o.overview_span), kSilenceBandColour});
        } else {
            o.marks.push_back({m.position_samples, marker_colour(m.marker_type)});
        }
    }
    o.detail_start = p.detail_start;
    o.detail_span = p.detail_span;
    o.channels = p.channels;
    return o;
}

}  // namespace tovu::rec::live_view
