#include "tovu/dsp/boundary.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

namespace tovu::dsp {

namespace {

constexpr float kFrameS = 0.02f;
// A threshold at or below this lies in the floor of the envelope (−70): no
// pause can be told apart.
constexpr float kNoPauseBelow = -67.0f;
constexpr std::size_t kMinPauseFrames = 4;  // 80 ms
constexpr std::size_t kOnsetLead = 13;      // frames (0.26 s) placed before an onset

// Index of the first of three consecutive frames at or above `level`,
// searching from `from`.
std::optional<std::size_t> first_onset(std::span<const float> e, std::size_t from, float level) {
    for (std::size_t o = from; o + 2 < e.size(); ++o)
        if (e[o] >= level && e[o + 1] >= level && e[o + 2] >= level) return o;
    return std::nullopt;
}

// The same over a reader, read in pieces that grow as the search goes on (an
// onset usually follows the pause closely).
std::optional<std::size_t> first_onset(const EnvelopeReader& e, std::size_t from, float level) {
    const std::size_t n = e.size();
    std::vector<float> piece;
    std::size_t run = 0;  // frames at or above the level just before `at`
    std::size_t want = 512;
    for (std::size_t at = from; at < n;) {
        piece.resize(std::min(want, n - at));
        e.read(at, piece);
        for (std::size_t i = 0; i < piece.size(); ++i) {
            if (!(piece[i] >= level)) {
                run = 0;
            } else if (++run == 3) {
                return at + i - 2;
            }
        }
        at += piece.size();
        want = std::min<std::size_t>(want * 2, std::size_t{1} << 16);
    }
    return std::nullopt;
}

// A whole envelope held in memory.
class SpanReader final : public EnvelopeReader {
public:
    explicit SpanReader(std::span<const float> values) : values_(values) {}
    std::size_t size() const override { return values_.size(); }
    void read(std::size_t first, std::span<float> out) const override {
        std::copy_n(values_.begin() + static_cast<std::ptrdiff_t>(first), out.size(), out.begin());
    }
    std::optional<float> pause_level(std::size_t first, std::size_t end) const override {
        return pause_level_db(values_.subspan(first, end - first));
    }

private:
    std::span<const float> values_;
};

// Index for a time on the envelope's axis, rounded and limited to 0 … n − 1.
std::size_t frame_at(float time_s, std::size_t n) {
    const float f = std::round((time_s - kFrameS) / kFrameS);
    if (!(f > 0.0f)) return 0;
    if (f >= static_cast<float>(n - 1)) return n - 1;
    return static_cast<std::size_t>(f);
}

}  // namespace

std::size_t envelope_index_of(std::uint64_t u, std::size_t envelope_len) {
    const float f = std::round((static_cast<float>(u) * 0.1f + 0.2f - kFrameS) / kFrameS);
    if (!(f > 0.0f)) return 0;
    if (f >= static_cast<float>(envelope_len)) return envelope_len;
    return static_cast<std::size_t>(f);
}

std::optional<float> pause_level_db(std::span<const float> stretch) {
    const std::size_t n = stretch.size();
    if (n == 0) return std::nullopt;
    std::vector<float> sorted(stretch.begin(), stretch.end());
    // Values that are not numbers sort first, so the ordering stays strict.
    std::sort(sorted.begin(), sorted.end(), [](float a, float b) { return std::isnan(a) ? !std::isnan(b) : a < b; });
    const std::size_t p95_at = std::min(n - 1, static_cast<std::size_t>(static_cast<float>(n) * 0.95f));
    const float t = sorted[p95_at] - 25.0f;
    const std::size_t k = static_cast<std::size_t>(
        std::partition_point(sorted.begin(), sorted.end(), [&](float v) { return !(v >= t); }) - sorted.begin());
    // With a percentile that is not a number no value is at or above t: the
    // largest value stands in rather than one past the end.
    return sorted[std::min(k + (n - k) / 2, n - 1)];
}

std::optional<float> EnvelopeReader::pause_level(std::size_t first, std::size_t end) const {
    std::vector<float> stretch(end - first);
    read(first, stretch);
    return pause_level_db(stretch);
}

std::vector<BoundaryCandidate> refine_block_boundary(std::span<const float> env, std::uint64_t left_start,
                                                     std::uint64_t right_end, std::uint64_t window_start,
                                                     std::uint64_t window_end, std::size_t max_candidates) {
    return refine_block_boundary(SpanReader(env), left_start, right_end, window_start, window_end, max_candidates);
}

std::vector<BoundaryCandidate> refine_block_boundary(const EnvelopeReader& env, std::uint64_t left_start,
                                                     std::uint64_t right_end, std::uint64_t window_start,
                                                     std::uint64_t window_end, std::size_t max_candidates) {
    std::vector<BoundaryCandidate> out;
    const std::size_t len = env.size();
    const std::size_t s = envelope_index_of(window_start, len);
    const std::size_t e = envelope_index_of(window_end, len);
    if (e <= s + 2) return out;
    const std::size_t m = e - s;
    std::vector<float> window_values(m);
    env.read(s, window_values);
    const std::span<const float> window(window_values);

    // Pause levels left and right of the window; the window itself stands in
    // for a side that has no frames.
    const std::size_t lo = std::min(envelope_index_of(left_start, len), s);
    const std::size_t hi = envelope_index_of(right_end, len);
    const std::optional<float> left_level = lo < s ? env.pause_level(lo, s) : pause_level_db(window);
    const std::optional<float> right_level = hi > e ? env.pause_level(e, hi) : pause_level_db(window);
    if (!left_level || !right_level) return out;
    const float pl = *left_level, pr = *right_level;

    const float theta = std::min(pl, pr) - 10.0f;
    if (theta > kNoPauseBelow) {
        const std::size_t mid_window = envelope_index_of((window_start + window_end) / 2, len);
        const std::size_t centre = std::min(mid_window > s ? mid_window - s : 0, m - 1);

        struct Run {
            std::size_t j0, j1;
            float depth, duration, score;
        };
        std::vector<Run> runs;
        for (std::size_t j = 0; j < m;) {
            if (!(window[j] < theta)) {
                ++j;
                continue;
            }
            const std::size_t j0 = j;
            double below = 0.0;
            for (; j < m && window[j] < theta; ++j) below += theta - window[j];
            const std::size_t n = j - j0;
            if (n < kMinPauseFrames) continue;
            const float depth = static_cast<float>(below / static_cast<double>(n));
            const float duration = static_cast<float>(n) * kFrameS;
            const std::size_t run_centre = j0 + n / 2;
            const std::size_t off = run_centre > centre ? run_centre - centre : centre - run_centre;
            const float distance = static_cast<float>(off) * kFrameS + 1.0f;
            runs.push_back({j0, j, depth, duration, duration * depth / distance});
        }
        std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.score > b.score; });

        const float onset_level = pr - 6.0f;
        for (std::size_t r = 0; r < runs.size() && r < max_candidates; ++r) {
            const Run& run = runs[r];
            const std::size_t mid = s + run.j0 + (run.j1 - run.j0) / 2;
            const std::size_t after = s + run.j1;
            std::size_t pos = mid;
            std::uint8_t kind = kBoundaryPauseMiddle;
            if (const auto onset = first_onset(env, after, onset_level)) {
                const std::size_t before = std::min(*onset > kOnsetLead ? *onset - kOnsetLead : 0, after);
                if (before > mid) {
                    pos = before;
                    kind = kBoundaryBeforeOnset;
                }
            }
            const float depth_share = std::clamp(run.depth / 12.0f, 0.0f, 1.0f);
            const float length_share = std::min(run.duration / 0.8f, 1.0f);
            out.push_back({envelope_time_s(pos), std::sqrt(depth_share * length_share), kind});
        }
    }
    if (!out.empty()) return out;

    // No pause: the split of the window into two levels that best separates
    // them.
    double total = 0.0;
    for (float v : window) total += v;
    std::size_t best = m / 2;
    double best_score = -std::numeric_limits<double>::infinity();
    bool found = false;
    double left_sum = 0.0;
    const double md = static_cast<double>(m);
    for (std::size_t k = 1; k < m; ++k) {
        left_sum += window[k - 1];
        const double kd = static_cast<double>(k);
        const double diff = left_sum / kd - (total - left_sum) / (md - kd);
        const double score = kd * (md - kd) / md * diff * diff;
        if (std::isnan(score)) continue;
        if (!found || score > best_score) {
            best = k;
            best_score = score;
            found = true;
        }
    }
    const float confidence = std::min(std::fabs(pl - pr) / 20.0f, 1.0f) * 0.5f;
    out.push_back({envelope_time_s(s + best), confidence, kBoundaryBestSplit});
    return out;
}

std::optional<PauseSpan> find_pause_near(std::span<const float> env, float time_s) {
    const std::size_t n = env.size();
    if (n == 0) return std::nullopt;
    const std::size_t k = frame_at(time_s, n);

    const auto left_level = pause_level_db(env.first(std::max<std::size_t>(k, 1)));
    const auto right_level = pause_level_db(env.subspan(k));
    if (!left_level || !right_level) return std::nullopt;
    const float theta = std::max(*left_level, *right_level) - 10.0f;
    if (theta <= kNoPauseBelow) return std::nullopt;
    if (!(env[k] < theta)) return std::nullopt;  // not in a pause

    PauseSpan span;
    for (std::size_t j = k; j-- > 0;) {
        if (env[j] >= theta) {
            span.start_s = envelope_time_s(j);
            break;
        }
    }
    const float onset_level = std::max(*right_level - 6.0f, theta);
    if (const auto onset = first_onset(env, k + 1, onset_level)) {
        span.end_s = envelope_time_s(*onset);
    } else {
        for (std::size_t j = k; j < n; ++j) {
            if (env[j] >= theta) {
                span.end_s = envelope_time_s(j);
                break;
            }
        }
    }
    return span;
}

// ---------------------------------------------------------------------------
// Pause search over one envelope, many times

namespace {

constexpr std::size_t kBlock = 64;

// The order of the pause-level sort as an unsigned key: values that are not
// numbers first, then ascending.
std::uint32_t order_key(float v) {
    if (std::isnan(v)) return 0;
    const auto bits = std::bit_cast<std::uint32_t>(v);
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

float or_minus_inf(float v) {
    return std::isnan(v) ? -std::numeric_limits<float>::infinity() : v;
}

std::vector<float> block_maxima(const std::vector<float>& v) {
    std::vector<float> out((v.size() + kBlock - 1) / kBlock, -std::numeric_limits<float>::infinity());
    for (std::size_t i = 0; i < v.size(); ++i) out[i / kBlock] = std::max(out[i / kBlock], v[i]);
    return out;
}

std::vector<float> smallest_of_three(std::span<const float> e) {
    std::vector<float> out(e.size() >= 2 ? e.size() - 2 : 0);
    for (std::size_t o = 0; o < out.size(); ++o)
        out[o] = std::min({or_minus_inf(e[o]), or_minus_inf(e[o + 1]), or_minus_inf(e[o + 2])});
    return out;
}

std::vector<float> without_nan(std::span<const float> e) {
    std::vector<float> out(e.size());
    std::transform(e.begin(), e.end(), out.begin(), or_minus_inf);
    return out;
}

}  // namespace

PauseFinder::MaxSearch::MaxSearch(std::vector<float> v)
    : values(std::move(v)), blocks(block_maxima(values)), groups(block_maxima(blocks)) {}

std::optional<std::size_t> PauseFinder::MaxSearch::first_at_least(std::size_t from, float level) const {
    const std::size_t n = values.size();
    std::size_t i = from;
    // Up to the end of the block, then block by block up to the end of the
    // group, then group by group; descend into the first one that holds a
    // value at or above the level.
    for (; i < n && i % kBlock != 0; ++i)
        if (values[i] >= level) return i;
    if (i >= n) return std::nullopt;
    std::size_t b = i / kBlock;
    for (; b < blocks.size() && b % kBlock != 0; ++b)
        if (blocks[b] >= level) break;
    if (b < blocks.size() && b % kBlock == 0 && !(blocks[b] >= level)) {
        std::size_t g = b / kBlock;
        while (g < groups.size() && !(groups[g] >= level)) ++g;
        if (g == groups.size()) return std::nullopt;
        b = g * kBlock;
        while (!(blocks[b] >= level)) ++b;
    }
    if (b >= blocks.size()) return std::nullopt;
    for (i = b * kBlock; i < n; ++i)
        if (values[i] >= level) return i;
    return std::nullopt;
}

std::optional<std::size_t> PauseFinder::MaxSearch::last_at_least(std::size_t before, float level) const {
    std::size_t i = std::min(before, values.size());
    for (; i > 0 && i % kBlock != 0; --i)
        if (values[i - 1] >= level) return i - 1;
    std::size_t b = i / kBlock;  // blocks before b remain
    for (; b > 0 && b % kBlock != 0; --b)
        if (blocks[b - 1] >= level) break;
    if (b > 0 && b % kBlock == 0 && !(blocks[b - 1] >= level)) {
        std::size_t g = b / kBlock;
        while (g > 0 && !(groups[g - 1] >= level)) --g;
        if (g == 0) return std::nullopt;
        b = g * kBlock;
        while (!(blocks[b - 1] >= level)) --b;
    }
    if (b == 0) return std::nullopt;
    for (i = b * kBlock; i > (b - 1) * kBlock; --i)
        if (values[i - 1] >= level) return i - 1;
    return std::nullopt;
}

// Each value's rank in the sort order of pause_level_db (ties by position),
// and the rank bits level by level in a wavelet matrix: the k-th smallest
// value of any stretch, and how many of its values lie below a rank, each in
// one step per bit of the rank.
PauseFinder::RankedValues::RankedValues(std::span<const float> values) {
    const std::size_t n = values.size();
    // The positions in sort order: two stable counting passes over the
    // 32-bit keys, low half first, so equal keys keep their positions' order.
    std::vector<std::uint32_t> keys(n), order(n), other(n);
    for (std::size_t i = 0; i < n; ++i) {
        keys[i] = order_key(values[i]);
        order[i] = static_cast<std::uint32_t>(i);
    }
    for (const unsigned shift : {0u, 16u}) {
        std::vector<std::size_t> start(65537, 0);
        for (std::size_t i = 0; i < n; ++i) ++start[((keys[i] >> shift) & 0xffffu) + 1];
        for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
        for (const std::uint32_t i : order) other[start[(keys[i] >> shift) & 0xffffu]++] = i;
        order.swap(other);
    }
    sorted.resize(n);
    std::vector<std::uint32_t> rank(n);
    for (std::size_t r = 0; r < n; ++r) {
        sorted[r] = values[order[r]];
        rank[order[r]] = static_cast<std::uint32_t>(r);
    }
    bits = n > 1 ? static_cast<unsigned>(std::bit_width(n - 1)) : 1;
    const std::size_t words = n / 64 + 1;
    levels.resize(bits);
    std::vector<std::uint32_t>& next = other;
    for (unsigned lvl = 0; lvl < bits; ++lvl) {
        Level& level = levels[lvl];
        level.words.assign(words, 0);
        level.ones_before.assign(words, 0);
        const unsigned shift = bits - 1 - lvl;
        for (std::size_t i = 0; i < n; ++i) level.words[i / 64] |= std::uint64_t{(rank[i] >> shift) & 1u} << (i % 64);
        std::uint32_t ones = 0;
        for (std::size_t w = 0; w < words; ++w) {
            level.ones_before[w] = ones;
            ones += static_cast<std::uint32_t>(std::popcount(level.words[w]));
        }
        level.zeros = n - ones;
        // Stable: the values whose bit is 0 first, then those whose bit is 1.
        std::size_t z = 0, o = level.zeros;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t bit = (rank[i] >> shift) & 1u;
            next[bit != 0 ? o : z] = rank[i];
            o += bit;
            z += bit ^ 1u;
        }
        rank.swap(next);
    }
}

std::size_t PauseFinder::RankedValues::Level::ones(std::size_t i) const {
    const std::uint64_t below = (i % 64) == 0 ? 0 : words[i / 64] & ((std::uint64_t{1} << (i % 64)) - 1);
    return ones_before[i / 64] + static_cast<std::size_t>(std::popcount(below));
}

float PauseFinder::RankedValues::nth(std::size_t l, std::size_t r, std::size_t k) const {
    std::size_t symbol = 0;
    for (unsigned lvl = 0; lvl < bits; ++lvl) {
        const Level& level = levels[lvl];
        const std::size_t ol = level.ones(l), orr = level.ones(r);
        const std::size_t zeros_in = (r - l) - (orr - ol);
        if (k < zeros_in) {
            l -= ol;
            r -= orr;
        } else {
            k -= zeros_in;
            l = level.zeros + ol;
            r = level.zeros + orr;
            symbol |= std::size_t{1} << (bits - 1 - lvl);
        }
    }
    return sorted[symbol];
}

std::size_t PauseFinder::RankedValues::count_below(std::size_t l, std::size_t r, std::size_t rank) const {
    if (rank >= (std::size_t{1} << bits)) return r - l;
    std::size_t count = 0;
    for (unsigned lvl = 0; lvl < bits; ++lvl) {
        const Level& level = levels[lvl];
        const std::size_t ol = level.ones(l), orr = level.ones(r);
        if ((rank >> (bits - 1 - lvl)) & 1u) {
            count += (r - l) - (orr - ol);
            l = level.zeros + ol;
            r = level.zeros + orr;
        } else {
            l -= ol;
            r -= orr;
        }
    }
    return count;
}

float PauseFinder::RankedValues::pause_level(std::size_t l, std::size_t r) const {
    const std::size_t n = r - l;
    const std::size_t p95_at = std::min(n - 1, static_cast<std::size_t>(static_cast<float>(n) * 0.95f));
    const float t = nth(l, r, p95_at) - 25.0f;
    // Values below t (and those that are not numbers) come first in the
    // sort order: count the stretch's values among them.
    const auto below = static_cast<std::size_t>(
        std::partition_point(sorted.begin(), sorted.end(), [&](float v) { return !(v >= t); }) - sorted.begin());
    const std::size_t k = count_below(l, r, below);
    return nth(l, r, std::min(k + (n - k) / 2, n - 1));
}

PauseFinder::PauseFinder(std::span<const float> envelope)
    : envelope_(envelope.begin(), envelope.end()),
      ranked_(envelope),
      frames_(without_nan(envelope)),
      onsets_(smallest_of_three(envelope)) {}

std::optional<PauseSpan> PauseFinder::find(float time_s) const {
    const std::size_t n = envelope_.size();
    if (n == 0) return std::nullopt;
    const std::size_t k = frame_at(time_s, n);
    // Left of frame k: the frames before it, or frame 0 alone for k = 0.
    const float left_level = ranked_.pause_level(0, std::max<std::size_t>(k, 1));
    const float right_level = ranked_.pause_level(k, n);
    const float theta = std::max(left_level, right_level) - 10.0f;
    if (theta <= kNoPauseBelow) return std::nullopt;
    if (!(envelope_[k] < theta)) return std::nullopt;  // not in a pause

    PauseSpan span;
    if (const auto j = frames_.last_at_least(k, theta)) span.start_s = envelope_time_s(*j);
    const float onset_level = std::max(right_level - 6.0f, theta);
    if (const auto onset = onsets_.first_at_least(k + 1, onset_level)) {
        span.end_s = envelope_time_s(*onset);
    } else if (const auto j = frames_.first_at_least(k, theta)) {
        span.end_s = envelope_time_s(*j);
    }
    return span;
}

}  // namespace tovu::dsp
