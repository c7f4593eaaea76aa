/*
 * Reduces interleaved samples to (min, max) pairs per channel: level 0 has one pair per
 * kPeakBinFrames frames, and each further level merges two bins into one until at most two remain.
 * Level 0 can come from a finished store (split over threads), from a stream of chunks in order,
 * or from aligned blocks placed by position; build_upper_levels then derives the rest for all of
 * them. After an edit, planning computes just the level-0 bins that cannot be reused and leaves
 * the pyramid alone. Applying the plan splices them in and renews the upper levels from the first
 * changed bin on.
 */
#include "views/peak_pyramid.hpp"

#include <algorithm>
#include <limits>
#include <thread>

namespace tovu::editor {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// The neutral element of merge: any ordinary pair merged with it comes out unchanged, so bins not
// filled yet do not show up in coarser levels.
constexpr PeakPair kEmpty{kInf, -kInf};

using Level = std::vector<std::vector<PeakPair>>;

unsigned thread_count(unsigned threads, std::uint64_t work_samples) {
    // hardware_concurrency may return 0 when the number is unknown; the clamp turns that into 1.
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    // Below about a million samples per thread the start costs more.
    const std::uint64_t useful = std::max<std::uint64_t>(1, work_samples >> 20);
    // The amount of work also caps a thread count the caller asked for: 5,000,000 samples allow at
    // most 4 threads.
    return static_cast<unsigned>(std::min<std::uint64_t>(threads, useful));
}

// Folds one run of interleaved samples into the open bin's minima `lo` and
// maxima `hi`. A run may end inside a frame: its samples wait in `carry`
// until the next run completes the frame. `room()` gives how many more
// frames the open bin takes; `folded(f)` is told of every f frames folded,
// in order, and closes the bin once it is full.
template <class Room, class Folded>
void fold_run(std::span<const float> run, std::size_t ch, std::vector<float>& carry, float* lo, float* hi, Room&& room,
              Folded&& folded) {
    const float* p = run.data();
    std::size_t n = run.size();
    // A frame cut by the end of the previous run is completed and folded first, otherwise each
    // later sample would be counted to the wrong channel.
    if (!carry.empty()) {
        const std::size_t take = std::min(n, ch - carry.size());
        carry.insert(carry.end(), p, p + take);
        p += take;
        n -= take;
        // The run was too short even to finish that frame, so it goes on waiting.
        if (carry.size() < ch) return;
        dsp::fold_min_max(carry.data(), ch, 1, lo, hi);
        carry.clear();
        folded(Frame{1});
    }
    while (n >= ch) {
        // room() has to be above 0 here, or f would be 0 and the loop would not advance. That
        // holds because folded() closes a full bin before the next round.
        const auto f = static_cast<std::size_t>(std::min<Frame>(n / ch, room()));
        dsp::fold_min_max(p, ch, f, lo, hi);
        p += f * ch;
        n -= f * ch;
        folded(Frame{f});
    }
    // Fewer than ch samples are left, possibly none, which empties the carry.
    carry.assign(p, p + n);
}

// Level-0 bins [first, last) from the samples, bin b into out[c][b − base].
void compute_bins(Level& out, std::uint64_t base, const SampleStore& samples, std::size_t ch, Frame frames,
                  std::uint64_t first, std::uint64_t last) {
    if (first >= last) return;
    std::vector<float> lo(ch, kInf), hi(ch, -kInf);
    std::vector<float> carry;
    carry.reserve(ch);
    Frame frame = first * kPeakBinFrames;
    // The last bin of the file may be short, so the end is cut to the frames there are.
    const Frame end_frame = std::min<Frame>(frames, last * kPeakBinFrames);
    std::uint64_t bin = first;
    Frame bin_end = std::min<Frame>(end_frame, (bin + 1) * kPeakBinFrames);
    auto close_bins = [&] {
        // After the last bin bin_end stays at end_frame and equals frame, so it is the test on bin
        // that ends the loop.
        while (frame == bin_end && bin < last) {
            for (std::size_t c = 0; c < ch; ++c) {
                out[c][bin - base] = {lo[c], hi[c]};
                lo[c] = kInf;
                hi[c] = -kInf;
            }
            ++bin;
            bin_end = std::min<Frame>(end_frame, (bin + 1) * kPeakBinFrames);
        }
    };
    // The store hands out its samples in runs that need not end at a frame or bin border. fold_run
    // deals with the first through carry, and with the second by never folding past bin_end.
    samples.for_each_span(frame * ch, (end_frame - frame) * ch, [&](std::span<const float> run) {
        fold_run(
            run, ch, carry, lo.data(), hi.data(), [&] { return bin_end - frame; },
            [&](Frame f) {
                frame += f;
                close_bins();
            });
    });
    close_bins();
}

void compute_bins_parallel(Level& out, std::uint64_t base, const SampleStore& samples, std::size_t ch, Frame frames,
                           std::uint64_t first, std::uint64_t last, unsigned threads) {
    if (first >= last) return;
    const unsigned t = thread_count(threads, (last - first) * kPeakBinFrames * ch);
    if (t <= 1) return compute_bins(out, base, samples, ch, frames, first, last);
    // The threads join when the pool is destroyed, so every bin is in place on return and the
    // references they hold stay valid.
    std::vector<std::jthread> pool;
    const std::uint64_t n = last - first;
    for (unsigned i = 0; i < t; ++i) {
        // Shares meet without gap or overlap: 10 bins on 3 threads become [0, 3), [3, 6) and [6,
        // 10). Each thread writes only its own elements of out, which must already have its full
        // size, so no lock is needed.
        const std::uint64_t a = first + n * i / t, b = first + n * (i + 1) / t;
        // The bounds are copied, because a and b end with each round of the loop while the thread
        // runs on.
        pool.emplace_back([&, a, b] { compute_bins(out, base, samples, ch, frames, a, b); });
    }
}

// A NaN in b loses both comparisons, so the value of a stays.
PeakPair merge(const PeakPair& a, const PeakPair& b) {
    return {b.min < a.min ? b.min : a.min, b.max > a.max ? b.max : a.max};
}

// Levels from + 1 … from level `from`, keeping the bins of level k below
// first_k, where first_from = `first` and first_(k+1) = first_k / 2.
void build_upper_levels(PeakPyramid& p, std::size_t ch, std::uint64_t first, std::size_t from = 0) {
    std::size_t k = from;
    // Five bins give levels of 5, 3 and 2. Level `from` must exist and have at least one channel.
    while (p.levels[k][0].size() >= 3) {
        // Done before the references below are taken, since growing the vector of levels may move
        // its elements.
        if (p.levels.size() <= k + 1) p.levels.emplace_back(ch);
        const Level& below = p.levels[k];
        const std::size_t count = (below[0].size() + 1) / 2;
        // A change in bin b reaches bin b / 2 one level up: from bin 5 on, parents from 2 on are
        // renewed, and parent 2 reads the unchanged bin 4 again.
        first /= 2;
        Level& level = p.levels[k + 1];
        // Bins the level did not have yet are computed as well.
        first = std::min<std::uint64_t>(first, level[0].size());
        for (std::size_t c = 0; c < ch; ++c) {
            std::vector<PeakPair>& dst = level[c];
            const std::vector<PeakPair>& src = below[c];
            dst.resize(count);
            // With an odd count the last bin has no partner and is carried up as it is.
            for (std::size_t b = static_cast<std::size_t>(std::min<std::uint64_t>(first, count)); b < count; ++b)
                dst[b] = 2 * b + 1 < src.size() ? merge(src[2 * b], src[2 * b + 1]) : src[2 * b];
        }
        ++k;
    }
    // Drops coarser levels left from a time when the pyramid was taller.
    p.levels.resize(k + 1);
}

// The pyramid of the first `bins` level-0 bins of `level0` for a view while
// a file loads: from the first level whose bins of all channels together are
// at most kShownWhileLoadingPairs, the finer levels left empty (a view takes
// the next coarser level then), so that a copy of it costs little at any
// length.
PeakPyramid pyramid_while_loading(const Level& level0, std::size_t ch, std::size_t bins) {
    constexpr std::size_t kShownWhileLoadingPairs = std::size_t{1} << 15;
    const auto bins_at = [&](std::size_t k) { return (bins + (std::size_t{1} << k) - 1) >> k; };
    std::size_t from = 0;
    // Level k + 1 exists while level k has at least 3 bins.
    while (bins_at(from) * ch > kShownWhileLoadingPairs && bins_at(from) >= 3) ++from;
    PeakPyramid p;
    // The skipped levels remain as placeholders with channels but no bins, because readers derive
    // the frames per bin from the level's index.
    p.levels.assign(from + 1, Level(ch));
    const std::size_t count = bins_at(from);
    for (std::size_t c = 0; c < ch; ++c) {
        std::vector<PeakPair>& dst = p.levels[from][c];
        dst.assign(count, kEmpty);
        for (std::size_t b = 0; b < bins; ++b) {
            // Goes straight from level 0 to the target level: with from = 3, bins 0 to 7 all fold
            // into bin 0.
            PeakPair& d = dst[b >> from];
            d = merge(d, level0[c][b]);
        }
    }
    build_upper_levels(p, ch, 0, from);
    return p;
}

}  // namespace

void build_peak_pyramid(PeakPyramid& pyramid, const SampleStore& samples, std::size_t channels, unsigned threads) {
    const std::size_t ch = std::max<std::size_t>(channels, 1);
    // Samples of an incomplete last frame are left out.
    const Frame frames = samples.size() / ch;
    const std::uint64_t bins = (frames + kPeakBinFrames - 1) / kPeakBinFrames;
    // Level 0 gets its final size before the threads start, as they store by index.
    pyramid.levels.assign(1, Level(ch, std::vector<PeakPair>(static_cast<std::size_t>(bins), kEmpty)));
    compute_bins_parallel(pyramid.levels[0], 0, samples, ch, frames, 0, bins, threads);
    build_upper_levels(pyramid, ch, 0);
}

PeakPyramidBuilder::PeakPyramidBuilder(std::size_t channels, Frame expected_frames)
    : ch_(std::max<std::size_t>(channels, 1)), level0_(ch_), lo_(ch_, kInf), hi_(ch_, -kInf) {
    // Only a reservation: a stream longer than expected still grows the vectors, a shorter one
    // leaves no empty bins behind.
    const auto bins = static_cast<std::size_t>((expected_frames + kPeakBinFrames - 1) / kPeakBinFrames);
    for (auto& v : level0_) v.reserve(bins);
    carry_.reserve(ch_);
}

// Also called by finish for a bin that is only partly filled, so it must not assume kPeakBinFrames
// frames.
void PeakPyramidBuilder::close_bin() {
    for (std::size_t c = 0; c < ch_; ++c) {
        level0_[c].push_back({lo_[c], hi_[c]});
        lo_[c] = kInf;
        hi_[c] = -kInf;
    }
    in_bin_ = 0;
}

void PeakPyramidBuilder::add(std::span<const float> samples) {
    // Chunks must come in stream order but may have any length. Bin and frame state live in
    // members, so a chunk may stop in the middle of either.
    fold_run(
        samples, ch_, carry_, lo_.data(), hi_.data(), [&] { return kPeakBinFrames - in_bin_; },
        [&](Frame f) {
            in_bin_ += f;
            // Equality suffices, since room() never lets a fold go beyond the end of the bin.
            if (in_bin_ == kPeakBinFrames) close_bin();
        });
}

PeakPyramid PeakPyramidBuilder::finish() {
    // Stores the short last bin. Samples of a frame that never became complete are dropped with
    // carry_ below.
    if (in_bin_ > 0) close_bin();
    PeakPyramid p;
    p.levels.push_back(std::move(level0_));
    build_upper_levels(p, ch_, 0);
    // Restores one empty vector per channel after the move; with in_bin_ at 0 as well, the builder
    // can take a new stream.
    level0_.assign(ch_, {});
    carry_.clear();
    return p;
}

// The open bin is left out, and the frame count says so: after 2500 frames with 1024-frame bins
// the result covers 2 bins and 2048 frames.
std::pair<PeakPyramid, Frame> PeakPyramidBuilder::closed_so_far() const {
    return {pyramid_while_loading(level0_, ch_, level0_[0].size()), Frame(level0_[0].size()) * kPeakBinFrames};
}

PeakBinsInPlace::PeakBinsInPlace(std::size_t channels, Frame frames)
    : ch_(std::max<std::size_t>(channels, 1)),
      frames_(frames),
      level0_(ch_,
              std::vector<PeakPair>(static_cast<std::size_t>((frames + kPeakBinFrames - 1) / kPeakBinFrames), kEmpty)) {
}

// Blocks may arrive in any order, and one sent again overwrites its bins. Working values are local
// and only the block's own bins are written, so calls for different blocks touch different
// elements.
bool PeakBinsInPlace::add(std::uint64_t first_sample, std::span<const float> samples) {
    const std::uint64_t bin_samples = kPeakBinFrames * ch_;
    // Bins are stored, not merged with what is there, so a block has to begin at a bin border and
    // hold whole frames.
    if (first_sample % bin_samples != 0 || samples.size() % ch_ != 0) return false;
    const Frame first = first_sample / ch_;
    const Frame count = samples.size() / ch_;
    // Testing first before subtracting keeps frames_ - first from wrapping. Only the block that
    // reaches the end may have a short bin: of 2500 frames, 452 from frame 2048 are accepted, 1500
    // from frame 0 are not.
    if (first > frames_ || count > frames_ - first || (count % kPeakBinFrames != 0 && first + count != frames_))
        return false;
    std::vector<float> lo(ch_), hi(ch_);
    std::size_t bin = static_cast<std::size_t>(first >> kPeakBinShift);
    for (Frame done = 0; done < count; done += kPeakBinFrames, ++bin) {
        std::fill(lo.begin(), lo.end(), kInf);
        std::fill(hi.begin(), hi.end(), -kInf);
        const auto f = static_cast<std::size_t>(std::min<Frame>(kPeakBinFrames, count - done));
        dsp::fold_min_max(samples.data() + done * ch_, ch_, f, lo.data(), hi.data());
        for (std::size_t c = 0; c < ch_; ++c) level0_[c][bin] = {lo[c], hi[c]};
    }
    return true;
}

PeakPyramid PeakBinsInPlace::first_frames(Frame frames) const {
    // A partly covered last bin counts. Bins inside the range that no block has filled are still
    // kEmpty and add nothing to the coarser levels.
    const auto bins = static_cast<std::size_t>(
        std::min<Frame>((std::min(frames, frames_) + kPeakBinFrames - 1) / kPeakBinFrames, level0_[0].size()));
    return pyramid_while_loading(level0_, ch_, bins);
}

PeakPyramid PeakBinsInPlace::finish() {
    PeakPyramid p;
    // Belongs after the last add: level0_ is left with its channels but no bins, and add stores by
    // index.
    p.levels.push_back(std::move(level0_));
    build_upper_levels(p, ch_, 0);
    level0_.assign(ch_, {});
    return p;
}

// Only the channel and bin counts of the old pyramid enter the plan, not its values.
PeakUpdate plan_peak_update(const PeakPyramid& pyramid, const SampleStore& samples, std::size_t channels,
                            std::span<const Splice> splices, unsigned threads) {
    const std::size_t old_channels = pyramid.levels.empty() ? 0 : pyramid.levels[0].size();
    const std::uint64_t old_bins = old_channels == 0 ? 0 : pyramid.levels[0][0].size();
    return plan_peak_update(old_channels, old_bins, samples, channels, splices, threads);
}

// `samples` already holds the edited contents, and the splices must be in the order they were
// applied, each position counting interleaved samples in the buffer as it was at that moment.
PeakUpdate plan_peak_update(std::size_t old_channels, std::uint64_t old_bins, const SampleStore& samples,
                            std::size_t channels, std::span<const Splice> splices, unsigned threads) {
    const std::size_t ch = std::max<std::size_t>(channels, 1);
    PeakUpdate u;
    if (splices.empty()) return u;
    u.changed = true;
    // With another channel count every bin covers other samples, so nothing old can be reused.
    if (old_channels != ch) {
        u.rebuild = true;
        build_peak_pyramid(u.full, samples, channels, threads);
        return u;
    }

    // The changed stretch [lo, hi) in the new buffer; behind it the old
    // samples follow, moved by `delta`.
    std::uint64_t lo = 0, hi = 0;
    std::int64_t delta = 0;
    bool any = false;
    for (const Splice& s : splices) {
        if (s.removed == 0 && s.inserted == 0) continue;
        const std::int64_t d = static_cast<std::int64_t>(s.inserted) - static_cast<std::int64_t>(s.removed);
        if (!any) {
            lo = s.pos;
            hi = s.pos + s.inserted;
            any = true;
        } else {
            // Carries the end of the stretch through the next splice. Inserting 100 at 1000 gives
            // [1000, 1100); removing 50 at 200 then moves the end to 1050 and the start to 200,
            // with delta at 50. An end inside or before the removed part is cut to s.pos.
            const std::uint64_t moved_hi = hi > s.pos + s.removed
                                               ? static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) + d)
                                               : std::min(hi, s.pos);
            lo = std::min(lo, s.pos);
            hi = std::max(moved_hi, s.pos + s.inserted);
        }
        delta += d;
    }
    // All splices were empty, so the old pyramid still holds.
    if (!any) {
        u.changed = false;
        return u;
    }

    const Frame frames = samples.size() / ch;
    const std::uint64_t bins = (frames + kPeakBinFrames - 1) / kPeakBinFrames;
    const std::uint64_t bin_samples = kPeakBinFrames * ch;
    u.total = bins;
    u.first = std::min<std::uint64_t>(lo / bin_samples, bins);
    // The fallback is to compute everything from the first changed bin to the end.
    u.end = bins;
    // Bins behind the change move when it shifts them by whole bins.
    const std::int64_t bs = static_cast<std::int64_t>(bin_samples);
    // A shift by part of a bin would put other samples into every later bin, so those could not be
    // kept.
    if (delta % bs == 0) {
        const std::int64_t shift = delta / bs;
        // The first bin wholly behind the change. With mono 1024-frame bins, inserting 2048
        // samples at 3000 ends the change at 5048: first is 2, tail 5, shift 2, so old bins from 3
        // on become bins from 5 on and only 2 to 4 are computed.
        const std::uint64_t tail =
            std::min(bins, std::max<std::uint64_t>(u.first, (hi + bin_samples - 1) / bin_samples));
        const std::int64_t old_tail = static_cast<std::int64_t>(tail) - shift;
        // Reuse also requires that the old tail does not begin before `first` and has exactly as
        // many bins as the new one; otherwise the fallback stands.
        if (old_tail >= static_cast<std::int64_t>(u.first) && static_cast<std::uint64_t>(old_tail) <= old_bins &&
            old_bins - static_cast<std::uint64_t>(old_tail) == bins - tail) {
            u.end = tail;
            u.old_tail = static_cast<std::uint64_t>(old_tail);
        }
    }
    u.bins.assign(ch, std::vector<PeakPair>(static_cast<std::size_t>(u.end - u.first), kEmpty));
    // Results are stored relative to u.first, which is why it is passed as the base.
    compute_bins_parallel(u.bins, u.first, samples, ch, frames, u.first, u.end, threads);
    return u;
}

// The pyramid must still have the shape the plan was made for, since `first` and `old_tail` are
// indexes into its level 0.
void apply_peak_update(PeakPyramid& pyramid, PeakUpdate update) {
    if (!update.changed) return;
    if (update.rebuild) {
        pyramid = std::move(update.full);
        return;
    }
    // Level 0 is changed in place: the bins before `first` stay, the moved
    // ones are shifted in memory (only the tail), the new ones copied in.
    Level& level0 = pyramid.levels[0];
    const std::size_t ch = level0.size();
    const auto first = static_cast<std::ptrdiff_t>(update.first);
    for (std::size_t c = 0; c < ch; ++c) {
        std::vector<PeakPair>& v = level0[c];
        std::vector<PeakPair>& fresh = update.bins[c];
        if (update.old_tail) {
            // Ten old bins with first 2 and old_tail 3 lose bin 2 and gain three fresh ones, which
            // makes 12 with the tail values untouched.
            v.erase(v.begin() + first, v.begin() + static_cast<std::ptrdiff_t>(*update.old_tail));
            v.insert(v.begin() + first, fresh.begin(), fresh.end());
        } else {
            v.resize(static_cast<std::size_t>(update.first));
            v.insert(v.end(), fresh.begin(), fresh.end());
        }
    }
    // Everything from `first` on is merged anew, the kept tail included, because its bins may have
    // changed index and so pair up differently.
    build_upper_levels(pyramid, ch, update.first);
}

void update_peak_pyramid(PeakPyramid& pyramid, const SampleStore& samples, std::size_t channels,
                         std::span<const Splice> splices, unsigned threads) {
    apply_peak_update(pyramid, plan_peak_update(pyramid, samples, channels, splices, threads));
}

}  // namespace tovu::editor
