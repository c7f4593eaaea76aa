#include "tovu/dsp/segment.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>

#include "tovu/dsp/loudness.hpp"

namespace tovu::dsp {

namespace {

constexpr float kFloorLufs = -70.0f;
// Features further apart than this many (floored) standard deviations keep
// two blocks of like loudness apart.
constexpr float kMaxFeatureDistance = 1.5f;
constexpr std::array<float, 4> kSpreadFloors = {0.06f, 0.08f, 0.08f, 0.02f};

double power_of(float lufs) {
    return std::pow(10.0, (static_cast<double>(lufs) + 0.691) / 10.0);
}

float lufs_of(double power) {
    return static_cast<float>(dsp::lufs_of_mean_square(power));
}

float at_least_floor(float lufs) {
    return lufs >= kFloorLufs ? lufs : kFloorLufs;
}

std::array<float, 4> values_of(const BlockFeatureVector& f) {
    return {f.pause_ratio, f.mod4hz, f.tonality, f.zcr_sd};
}

// Power mean of the values above −70; −70 when there are none.
float block_lufs(std::span<const float> values) {
    double sum = 0.0;
    std::size_t k = 0;
    for (float v : values) {
        if (v > kFloorLufs) {
            sum += power_of(v);
            ++k;
        }
    }
    if (k == 0) return kFloorLufs;
    return lufs_of(sum / static_cast<double>(k));
}

std::uint64_t sat_sub(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}
std::uint64_t length_of(const LoudnessSegment& s) {
    return sat_sub(s.end, s.start);
}

// The search window around the border between two neighbours: up to half of
// each segment and at most `radius` on either side, limited to the series.
std::pair<std::uint64_t, std::uint64_t> border_window(const LoudnessSegment& left, const LoudnessSegment& right,
                                                      std::uint64_t radius, std::uint64_t series_len) {
    const std::uint64_t b = left.end;
    const std::uint64_t w0 = sat_sub(b, std::min(length_of(left) / 2, radius));
    const std::uint64_t w1 = std::min(series_len, b + std::min(length_of(right) / 2, radius));
    return {w0, w1};
}

}  // namespace

std::vector<NormalizedFeatures> normalize_block_features(std::span<const BlockFeatureVector> features,
                                                         const std::array<float, 4>& mean,
                                                         const std::array<float, 4>& variance) {
    std::vector<NormalizedFeatures> out;
    out.reserve(features.size());
    for (const auto& f : features) {
        NormalizedFeatures n;
        n.valid = f.valid;
        if (f.valid == 1) {
            const auto v = values_of(f);
            for (std::size_t i = 0; i < 4; ++i)
                n.z[i] = (v[i] - mean[i]) / std::max(std::sqrt(variance[i]), kSpreadFloors[i]);
        }
        out.push_back(n);
    }
    return out;
}

namespace {

// The merge of fixed blocks into segments (steps 2 to 5 of the detection):
// `segs` holds the blocks in order.
std::vector<LoudnessSegment> merge_blocks(std::vector<LoudnessSegment> segs,
                                          std::span<const BlockFeatureVector> features, float merge_lu) {
    const std::size_t count = segs.size();

    // Block features as standard scores over the valid blocks.
    std::vector<NormalizedFeatures> feats(count);
    if (features.size() == count) {
        std::size_t valid = 0;
        for (const auto& f : features) valid += f.valid == 1 ? 1 : 0;
        if (valid >= 2) {
            const float s = static_cast<float>(valid);
            std::array<float, 4> mean{}, variance{};
            for (const auto& f : features) {
                if (f.valid != 1) continue;
                const auto v = values_of(f);
                for (std::size_t i = 0; i < 4; ++i) mean[i] += v[i] / s;
            }
            for (const auto& f : features) {
                if (f.valid != 1) continue;
                const auto v = values_of(f);
                for (std::size_t i = 0; i < 4; ++i) variance[i] += (v[i] - mean[i]) * (v[i] - mean[i]) / s;
            }
            feats = normalize_block_features(features, mean, variance);
        }
    }
    if (count < 2) return segs;

    // Merging: repeatedly join the neighbouring pair of least loudness
    // difference (the leftmost on a tie) among the pairs allowed to merge.
    // Only the pairs next to a merge change, so the candidates are kept in a
    // heap keyed by (difference, position) instead of being rescanned. An
    // entry whose pair has changed since is skipped when it comes up: only
    // the pair's current key counts (an entry equal to it stands for it).
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> prev(count), next(count);
    for (std::size_t i = 0; i < count; ++i) {
        prev[i] = i == 0 ? kNone : i - 1;
        next[i] = i + 1 == count ? kNone : i + 1;
    }
    using Entry = std::pair<float, std::size_t>;  // keys are never NaN: a NaN difference sorts as +∞
    std::vector<Entry> heap;
    heap.reserve(count);
    const auto later = std::greater<Entry>();
    std::vector<std::optional<float>> key(count);

    auto pair_key = [&](std::size_t k) -> std::optional<float> {
        const std::size_t j = next[k];
        if (j == kNone) return std::nullopt;
        const LoudnessSegment& a = segs[k];
        const LoudnessSegment& b = segs[j];
        if (a.quiet != b.quiet) return std::nullopt;
        const float d = std::fabs(a.lufs - b.lufs);
        // A difference that is not a number sorts last.
        const float order = std::isnan(d) ? std::numeric_limits<float>::infinity() : d;
        if (a.quiet) return order;
        if (!(d < merge_lu)) return std::nullopt;
        if (feats[k].valid == 1 && feats[j].valid == 1) {
            float distance = 0.0f;
            for (std::size_t i = 0; i < 4; ++i) distance = std::max(distance, std::fabs(feats[k].z[i] - feats[j].z[i]));
            if (distance > kMaxFeatureDistance) return std::nullopt;
        }
        return order;
    };
    auto drop = [&](std::size_t k) {
        if (k != kNone) key[k].reset();
    };
    auto refresh = [&](std::size_t k) {
        if (k == kNone) return;
        key[k] = pair_key(k);
        if (key[k]) {
            heap.emplace_back(*key[k], k);
            std::push_heap(heap.begin(), heap.end(), later);
        }
    };
    for (std::size_t k = 0; k < count; ++k) {
        key[k] = pair_key(k);
        if (key[k]) heap.emplace_back(*key[k], k);
    }
    std::make_heap(heap.begin(), heap.end(), later);

    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const auto [order, k] = heap.back();
        heap.pop_back();
        if (!key[k] || *key[k] != order) continue;  // the pair changed since
        const std::size_t j = next[k];
        drop(prev[k]);
        drop(k);
        drop(j);

        LoudnessSegment& a = segs[k];
        const LoudnessSegment& b = segs[j];
        const double na = static_cast<double>(length_of(a)), nb = static_cast<double>(length_of(b));
        a.lufs = at_least_floor(lufs_of((power_of(a.lufs) * na + power_of(b.lufs) * nb) / (na + nb)));
        a.end = b.end;
        a.quiet = a.quiet && b.quiet;

        NormalizedFeatures& fa = feats[k];
        const NormalizedFeatures& fb = feats[j];
        if (fa.valid == 1 && fb.valid == 1) {
            const float w = fa.weight + fb.weight;
            for (std::size_t i = 0; i < 4; ++i) fa.z[i] = (fa.z[i] * fa.weight + fb.z[i] * fb.weight) / w;
            fa.weight = w;
        } else if (fa.valid != 1) {
            fa = fb;
        }

        next[k] = next[j];
        if (next[j] != kNone) prev[next[j]] = k;
        next[j] = prev[j] = kNone;
        refresh(prev[k]);
        refresh(k);
    }

    std::vector<LoudnessSegment> out;
    for (std::size_t k = 0; k != kNone; k = next[k]) out.push_back(segs[k]);
    return out;
}

}  // namespace

std::vector<LoudnessSegment> detect_segments(std::span<const float> momentary, std::uint64_t block_units,
                                             std::span<const BlockFeatureVector> features, float merge_lu,
                                             float quiet_lufs) {
    const std::size_t n_values = momentary.size();
    const std::size_t unit = block_units == 0 ? 1 : static_cast<std::size_t>(block_units);

    // Fixed blocks.
    std::vector<LoudnessSegment> segs;
    for (std::size_t i = 0; i < n_values; i += std::min(unit, n_values - i)) {
        const std::size_t end = i + std::min(unit, n_values - i);
        const float g = block_lufs(momentary.subspan(i, end - i));
        segs.push_back({i, end, g, g <= quiet_lufs});
    }
    return merge_blocks(std::move(segs), features, merge_lu);
}

std::uint64_t find_block_cut(std::span<const float> v, const LoudnessSegment& left, const LoudnessSegment& right,
                             std::uint64_t radius) {
    const std::uint64_t b = left.end;
    const auto [w0, w1] = border_window(left, right, radius, v.size());
    if (w1 <= w0 + 1) return b;

    // A clear dip: the quietest value (the first of equals) at least 3 LU
    // below the softer segment.
    std::uint64_t k = w0;
    for (std::uint64_t i = w0 + 1; i < w1; ++i)
        if (v[i] < v[k]) k = i;
    if (v[k] <= std::min(left.lufs, right.lufs) - 3.0f) return k;

    // Otherwise the split of the window into the two segments' levels with
    // the least squared error (the first of equals).
    auto sq = [](float d) { return static_cast<double>(d) * static_cast<double>(d); };
    std::uint64_t best = w0;
    double best_cost = std::numeric_limits<double>::infinity();
    double left_cost = 0.0;  // Σ over w0 ≤ j < x, grown with x
    for (std::uint64_t x = w0; x <= w1; ++x) {
        if (x > w0) left_cost += sq(v[x - 1] - left.lufs);
        double right_cost = 0.0;
        for (std::uint64_t j = x; j < w1; ++j) right_cost += sq(v[j] - right.lufs);
        const double cost = left_cost + right_cost;
        if (x == w0 || cost < best_cost) {
            best = x;
            best_cost = cost;
        }
    }
    return best;
}

namespace {

// segments_to_title_ranges with the coarse cut of two neighbours given by
// `cut_of(left, right)`.
template <class CutOf>
std::vector<TitleBoundary> title_ranges(std::span<const float> momentary, std::span<const LoudnessSegment> segs,
                                        std::uint64_t radius, CutOf&& cut_of) {
    std::vector<TitleBoundary> out;
    const std::size_t m = segs.size();
    if (m < 2) return out;

    // The border between segments i − 1 and i; after a pause the cut lies in
    // its middle and needs no search window.
    auto border = [&](std::size_t i, bool after_pause) {
        TitleBoundary t;
        t.left_index = i - 1;
        t.right_index = i;
        if (after_pause) {
            t.cut = (segs[i - 1].start + segs[i - 1].end) / 2;
        } else {
            t.has_window = true;
            std::tie(t.window_start, t.window_end) = border_window(segs[i - 1], segs[i], radius, momentary.size());
            t.cut = cut_of(segs[i - 1], segs[i]);
        }
        return t;
    };

    std::uint64_t titles = segs[0].quiet ? 0 : 1;
    for (std::size_t i = 1; i < m; ++i) {
        if (!segs[i].quiet) {
            ++titles;
            TitleBoundary t = border(i, i >= 2 && segs[i - 1].quiet);
            t.title = TitleRef{titles, i};
            out.push_back(t);
        } else if (i + 1 == m) {
            // The recording ends in a pause: the end of the last title.
            out.push_back(border(i, false));
        }
    }
    return out;
}

}  // namespace

std::vector<TitleBoundary> segments_to_title_ranges(std::span<const float> momentary,
                                                    std::span<const LoudnessSegment> segs, std::uint64_t radius) {
    return title_ranges(momentary, segs, radius, [&](const LoudnessSegment& left, const LoudnessSegment& right) {
        return find_block_cut(momentary, left, right, radius);
    });
}

// ---------------------------------------------------------------------------
// Segmentation of a growing series

void SegmentTracker::push(std::span<const float> momentary) {
    momentary_.insert(momentary_.end(), momentary.begin(), momentary.end());
}

const std::vector<LoudnessSegment>& SegmentTracker::segments(const SegmentParams& params,
                                                             std::span<const BlockFeatureVector> features) {
    const std::size_t n = momentary_.size();
    const std::size_t unit = params.block_units == 0 ? 1 : static_cast<std::size_t>(params.block_units);
    if (unit != block_unit_) {
        block_lufs_.clear();
        block_unit_ = unit;
    }
    // The loudness of a whole block never changes: each is computed once.
    const std::span<const float> values(momentary_);
    for (std::size_t b = block_lufs_.size(); (b + 1) * unit <= n; ++b)
        block_lufs_.push_back(block_lufs(values.subspan(b * unit, unit)));

    std::vector<LoudnessSegment> blocks;
    blocks.reserve(block_lufs_.size() + 1);
    for (std::size_t b = 0; b < block_lufs_.size(); ++b) {
        const float g = block_lufs_[b];
        blocks.push_back({b * unit, (b + 1) * unit, g, g <= params.quiet_lufs});
    }
    if (const std::size_t start = block_lufs_.size() * unit; start < n) {
        const float g = block_lufs(values.subspan(start));
        blocks.push_back({start, n, g, g <= params.quiet_lufs});
    }
    segments_ = merge_blocks(std::move(blocks), features, params.merge_lu);
    segments_len_ = n;
    return segments_;
}

std::size_t SegmentTracker::CutKeyHash::operator()(const CutKey& k) const noexcept {
    std::uint64_t h = 0x9e3779b97f4a7c15ull;
    for (std::uint64_t v : k) h = (h ^ v) * 0x100000001b3ull + (h >> 29);
    return static_cast<std::size_t>(h);
}

std::vector<TitleBoundary> SegmentTracker::title_ranges(std::uint64_t radius) {
    if (radius != cut_radius_) {
        cuts_.clear();
        cut_radius_ = radius;
    }
    ++generation_;
    const std::span<const float> values = std::span<const float>(momentary_).first(segments_len_);
    auto out =
        dsp::title_ranges(values, segments_, radius, [&](const LoudnessSegment& left, const LoudnessSegment& right) {
            // The cut reads the values of the two segments only (its window
            // ends inside the right one), and those never change.
            const CutKey key{left.start,  left.end,  std::bit_cast<std::uint32_t>(left.lufs),
                             right.start, right.end, std::bit_cast<std::uint32_t>(right.lufs)};
            auto [it, fresh] = cuts_.try_emplace(key);
            if (fresh) {
                it->second.cut = find_block_cut(values, left, right, radius);
                ++cut_computations_;
            }
            it->second.generation = generation_;
            return it->second.cut;
        });
    // Cuts of borders that no longer exist are dropped.
    std::erase_if(cuts_, [&](const auto& entry) { return entry.second.generation != generation_; });
    return out;
}

}  // namespace tovu::dsp
