#include "tovu/dsp/segment.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <utility>

#include "tovu/dsp/loudness.hpp"

namespace tovu::analysis {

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
    return static_cast<float>(loudness::lufs_of_mean_square(power));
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
    // Only the pairs next to a merge change, so the candidates are kept in an
    // ordered set keyed by (difference, position) instead of being rescanned.
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> prev(count), next(count);
    for (std::size_t i = 0; i < count; ++i) {
        prev[i] = i == 0 ? kNone : i - 1;
        next[i] = i + 1 == count ? kNone : i + 1;
    }
    std::set<std::pair<float, std::size_t>> queue;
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
        if (k == kNone || !key[k]) return;
        queue.erase({*key[k], k});
        key[k].reset();
    };
    auto refresh = [&](std::size_t k) {
        if (k == kNone) return;
        drop(k);
        key[k] = pair_key(k);
        if (key[k]) queue.insert({*key[k], k});
    };
    for (std::size_t k = 0; k < count; ++k) refresh(k);

    while (!queue.empty()) {
        const std::size_t k = queue.begin()->second;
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

std::vector<TitleBoundary> segments_to_title_ranges(std::span<const float> momentary,
                                                    std::span<const LoudnessSegment> segs, std::uint64_t radius) {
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
            t.cut = find_block_cut(momentary, segs[i - 1], segs[i], radius);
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

}  // namespace tovu::analysis
