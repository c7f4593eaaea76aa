// Segment detection (blocks, merging by loudness and character) and the
// title boundaries with their coarse cuts.
#include "tovu/dsp/segment.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace tovu::dsp;

constexpr float kQuiet = -60.0f;

// (start, end) pairs of a segment list.
std::vector<std::pair<std::uint64_t, std::uint64_t>> spans(const std::vector<LoudnessSegment>& segs) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (const auto& s : segs) out.emplace_back(s.start, s.end);
    return out;
}

using Spans = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

double power(double lufs) {
    return std::pow(10.0, (lufs + 0.691) / 10.0);
}
double lufs(double power) {
    return 10.0 * std::log10(power) - 0.691;
}

BlockFeatureVector fv(float pause_ratio, float mod4hz = 0.2f, float tonality = 0.5f, float zcr_sd = 0.05f) {
    return {1, pause_ratio, mod4hz, tonality, zcr_sd};
}
const BlockFeatureVector kInvalid{};

TEST(DetectSegments, BlocksAndTheirLoudness) {
    EXPECT_TRUE(detect_segments({}, 200, {}, 4.0f, kQuiet).empty());

    const std::vector<float> five = {-20, -20, -20, -20, -20};
    const auto one = detect_segments(five, 200, {}, 4.0f, kQuiet);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(spans(one), (Spans{{0, 5}}));
    EXPECT_FLOAT_EQ(one[0].lufs, -20.0f);
    EXPECT_FALSE(one[0].quiet);

    // Block length 0 is 1; a merge threshold of 0 merges no loud blocks.
    const std::vector<float> three = {-20, -30, -40};
    EXPECT_EQ(spans(detect_segments(three, 0, {}, 0.0f, kQuiet)), (Spans{{0, 1}, {1, 2}, {2, 3}}));

    // Power mean of the values above −70; −70 itself does not count. A block
    // with nothing above −70 is −70 and quiet.
    const std::vector<float> mixed = {-20, -30, -70, -70, -70, -70};
    const auto segs = detect_segments(mixed, 3, {}, 0.0f, kQuiet);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_NEAR(segs[0].lufs, lufs((power(-20) + power(-30)) / 2), 1e-4);
    EXPECT_EQ(segs[1].lufs, -70.0f);
    EXPECT_TRUE(segs[1].quiet);
    EXPECT_FALSE(segs[0].quiet);

    // The quiet flag includes the threshold itself.
    EXPECT_TRUE(detect_segments(std::vector<float>{-60.0f}, 1, {}, 0.0f, kQuiet)[0].quiet);
}

TEST(DetectSegments, MergeRulesForLoudness) {
    const struct {
        const char* name;
        std::vector<float> values;  // one block per value
        float merge_lu;
        Spans expected;
    } cases[] = {
        {"3.9 LU apart merge", {-20, -23.9f}, 4.0f, {{0, 2}}},
        {"4.0 LU apart stay", {-20, -24}, 4.0f, {{0, 1}, {1, 2}}},
        {"quiet pairs always merge", {-61, -69.5f, -65}, 0.5f, {{0, 3}}},
        {"quiet and loud never merge", {-59, -61}, 10.0f, {{0, 1}, {1, 2}}},
        // Equal gaps: the leftmost pair first; its merged level (−20.46) is
        // then too far from −22, while (−22, −23) still merge.
        {"leftmost of equal gaps", {-20, -21, -22, -23}, 1.5f, {{0, 2}, {2, 4}}},
        // The smallest gap first, wherever it is: (−22, −22.5) merge to
        // −22.24, which is 2.24 LU from −20.
        {"smallest gap first", {-20, -22, -22.5f}, 2.1f, {{0, 1}, {1, 3}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spans(detect_segments(c.values, 1, {}, c.merge_lu, kQuiet)), c.expected) << c.name;

    // A merged segment's level is the length-weighted power mean; the
    // quiet flag survives only when both parts were quiet.
    const std::vector<float> v = {-20, -20, -22, -22, -22};
    const auto segs = detect_segments(v, 2, {}, 4.0f, kQuiet);  // blocks of 2, 2 and 1 values
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_NEAR(segs[0].lufs, lufs((2 * power(-20) + 3 * power(-22)) / 5), 1e-4);
}

TEST(DetectSegments, FeaturesKeepDifferentCharacterApart) {
    const std::vector<float> v = {-20, -21, -20.5f};
    const struct {
        const char* name;
        std::vector<BlockFeatureVector> features;
        Spans expected;
    } cases[] = {
        // Pause ratios 0.1, 0.1, 0.6: the third block lies 1.41 floored
        // standard deviations from the others' mean, the difference of z
        // scores is 2.1 > 1.5.
        {"differing block stays apart", {fv(0.1f), fv(0.1f), fv(0.6f)}, {{0, 2}, {2, 3}}},
        // Within the per-feature spread floor (0.06) the difference is small.
        {"small difference merges", {fv(0.1f), fv(0.12f), fv(0.14f)}, {{0, 3}}},
        {"an invalid block merges by loudness", {fv(0.1f), fv(0.1f), kInvalid}, {{0, 3}}},
        // Fewer than two valid blocks: features are not used at all.
        {"one valid block", {kInvalid, fv(0.1f), kInvalid}, {{0, 3}}},
        // Features of another block count: loudness alone decides.
        {"count mismatch", {fv(0.1f), fv(0.6f)}, {{0, 3}}},
        {"no features", {}, {{0, 3}}},
    };
    for (const auto& c : cases) EXPECT_EQ(spans(detect_segments(v, 1, c.features, 4.0f, kQuiet)), c.expected) << c.name;

    // Merged features are the weighted mean. zcr_sd gives z scores of about
    // −1.43, −0.21, 0.29 and 1.36. Blocks 0 and 1 merge first (smallest
    // gap); their mean −0.82 lies within 1.5 of block 2, although block 0
    // alone does not, so block 2 joins them; block 3 is 1.8 away from the
    // mean of the three and stays apart.
    const std::vector<float> w = {-20, -20.1f, -20.5f, -21};
    const std::vector<BlockFeatureVector> f = {fv(0.1f, 0.2f, 0.5f, 0.06f), fv(0.1f, 0.2f, 0.5f, 0.094f),
                                               fv(0.1f, 0.2f, 0.5f, 0.108f), fv(0.1f, 0.2f, 0.5f, 0.138f)};
    EXPECT_EQ(spans(detect_segments(w, 1, f, 4.0f, kQuiet)), (Spans{{0, 3}, {3, 4}}));
}

TEST(NormalizeBlockFeatures, StandardScoresWithFlooredSpread) {
    const std::vector<BlockFeatureVector> f = {{1, 0.5f, 0.3f, 0.9f, 0.1f}, kInvalid};
    const auto n = normalize_block_features(f, {0.3f, 0.3f, 0.5f, 0.05f}, {0.04f, 0.0f, 0.0001f, 0.0025f});
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].valid, 1u);
    EXPECT_FLOAT_EQ(n[0].weight, 1.0f);
    EXPECT_NEAR(n[0].z[0], 1.0f, 1e-5);  // (0.5 − 0.3) / 0.2
    EXPECT_NEAR(n[0].z[1], 0.0f, 1e-6);  // spread 0 floored to 0.08
    EXPECT_NEAR(n[0].z[2], 5.0f, 1e-4);  // tonality: (0.9 − 0.5) / max(0.01, 0.08)
    EXPECT_NEAR(n[0].z[3], 1.0f, 1e-5);  // zcr_sd: (0.1 − 0.05) / 0.05
    EXPECT_EQ(n[1].valid, 0u);
}

// The merge loop against a plain transcription of the rule (rescan every
// neighbouring pair after each merge) on random inputs with many ties.
TEST(DetectSegments, MatchesPlainRescanOnRandomInput) {
    struct Seg {
        LoudnessSegment s;
        NormalizedFeatures f;
    };
    auto plain = [](std::span<const float> v, std::size_t u, std::span<const BlockFeatureVector> feats, float merge) {
        std::vector<Seg> segs;
        for (std::size_t i = 0; i < v.size(); i += u) {
            const std::size_t e = std::min(i + u, v.size());
            double sum = 0;
            int k = 0;
            for (std::size_t j = i; j < e; ++j)
                if (v[j] > -70.0f) sum += power(v[j]), ++k;
            const float g = k ? static_cast<float>(10 * std::log10(std::max(sum / k, 1e-12)) - 0.691) : -70.0f;
            segs.push_back({{i, e, g, g <= kQuiet}, {}});
        }
        std::size_t valid = 0;
        for (const auto& f : feats) valid += f.valid;
        if (feats.size() == segs.size() && valid >= 2) {
            std::array<float, 4> mean{}, var{};
            const float s = static_cast<float>(valid);
            auto vals = [](const BlockFeatureVector& f) {
                return std::array<float, 4>{f.pause_ratio, f.mod4hz, f.tonality, f.zcr_sd};
            };
            for (const auto& f : feats)
                if (f.valid)
                    for (int i = 0; i < 4; ++i) mean[i] += vals(f)[i] / s;
            for (const auto& f : feats)
                if (f.valid)
                    for (int i = 0; i < 4; ++i) var[i] += (vals(f)[i] - mean[i]) * (vals(f)[i] - mean[i]) / s;
            const auto n = normalize_block_features(feats, mean, var);
            for (std::size_t i = 0; i < segs.size(); ++i) segs[i].f = n[i];
        }
        while (segs.size() >= 2) {
            std::optional<std::size_t> best;
            float best_d = 0;
            for (std::size_t k = 0; k + 1 < segs.size(); ++k) {
                const auto &a = segs[k], &b = segs[k + 1];
                if (a.s.quiet != b.s.quiet) continue;
                const float d = std::fabs(a.s.lufs - b.s.lufs);
                if (!a.s.quiet) {
                    if (!(d < merge)) continue;
                    if (a.f.valid && b.f.valid) {
                        float m = 0;
                        for (int i = 0; i < 4; ++i) m = std::max(m, std::fabs(a.f.z[i] - b.f.z[i]));
                        if (m > 1.5f) continue;
                    }
                }
                if (!best || d < best_d) best = k, best_d = d;
            }
            if (!best) break;
            auto &a = segs[*best], &b = segs[*best + 1];
            const double na = double(a.s.end - a.s.start), nb = double(b.s.end - b.s.start);
            const double l = lufs(std::max((power(a.s.lufs) * na + power(b.s.lufs) * nb) / (na + nb), 1e-12));
            a.s.lufs = std::max(static_cast<float>(l), -70.0f);
            a.s.end = b.s.end;
            a.s.quiet = a.s.quiet && b.s.quiet;
            if (a.f.valid && b.f.valid) {
                for (int i = 0; i < 4; ++i)
                    a.f.z[i] = (a.f.z[i] * a.f.weight + b.f.z[i] * b.f.weight) / (a.f.weight + b.f.weight);
                a.f.weight += b.f.weight;
            } else if (!a.f.valid) {
                a.f = b.f;
            }
            segs.erase(segs.begin() + static_cast<std::ptrdiff_t>(*best) + 1);
        }
        std::vector<LoudnessSegment> out;
        for (const auto& s : segs) out.push_back(s.s);
        return out;
    };

    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        const std::size_t n = 1 + rng() % 120;
        const std::size_t u = 1 + rng() % 6;
        std::vector<float> v(n);
        // Levels on a coarse grid (many equal gaps), some silent stretches.
        for (auto& x : v) x = (rng() % 5 == 0) ? -70.0f : -75.0f + 2.5f * static_cast<float>(rng() % 26);
        const std::size_t blocks = (n + u - 1) / u;
        std::vector<BlockFeatureVector> feats;
        if (rng() % 4 != 0) {
            for (std::size_t b = 0; b < blocks; ++b) {
                auto q = [&] { return 0.1f * static_cast<float>(rng() % 6); };
                feats.push_back(rng() % 5 == 0 ? kInvalid : BlockFeatureVector{1, q(), q(), q(), 0.02f * q()});
            }
        }
        const float merge = 1.0f + static_cast<float>(rng() % 8);
        const auto got = detect_segments(v, u, feats, merge, kQuiet);
        const auto want = plain(v, u, feats, merge);
        ASSERT_EQ(spans(got), spans(want)) << "round " << round;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].lufs, want[i].lufs) << "round " << round;
            EXPECT_EQ(got[i].quiet, want[i].quiet) << "round " << round;
        }
    }
}

// ---------------------------------------------------------------------------
// Title boundaries

LoudnessSegment seg(std::uint64_t start, std::uint64_t end, float l, bool quiet) {
    return {start, end, l, quiet};
}

TEST(SegmentsToTitleRanges, TitlesAfterPausesAndBetweenContributions) {
    EXPECT_TRUE(segments_to_title_ranges({}, {}, 100).empty());
    const std::vector<float> flat(100, -20.0f);
    const std::vector<LoudnessSegment> single = {seg(0, 100, -20, false)};
    EXPECT_TRUE(segments_to_title_ranges(flat, single, 10).empty());

    // [loud, quiet, loud, quiet]: a title after the pause (cut in its
    // middle, no window), nothing for the quiet segment in between, and the
    // end of the last title where the recording ends in a pause.
    std::vector<float> v(400, -20.0f);
    for (std::size_t i = 100; i < 200; ++i) v[i] = -70.0f;
    for (std::size_t i = 300; i < 400; ++i) v[i] = -70.0f;
    const std::vector<LoudnessSegment> lqlq = {seg(0, 100, -20, false), seg(100, 200, -70, true),
                                               seg(200, 300, -20, false), seg(300, 400, -70, true)};
    const auto b = segments_to_title_ranges(v, lqlq, 30);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_FALSE(b[0].has_window);
    EXPECT_EQ(b[0].cut, 150u);
    ASSERT_TRUE(b[0].title);
    EXPECT_EQ(b[0].title->number, 2u);
    EXPECT_EQ(b[0].title->segment, 2u);
    EXPECT_EQ(b[0].left_index, 1u);
    EXPECT_EQ(b[0].right_index, 2u);
    EXPECT_TRUE(b[1].has_window);
    EXPECT_FALSE(b[1].title);
    EXPECT_EQ(b[1].window_start, 270u);
    EXPECT_EQ(b[1].window_end, 330u);
    EXPECT_EQ(b[1].cut, 300u);  // the step itself, found by the two-level fit
    EXPECT_EQ(b[1].left_index, 2u);
    EXPECT_EQ(b[1].right_index, 3u);

    // [quiet, loud, loud]: the first loud segment is title 1 (with a window,
    // as it is the second segment), the next title 2; windows take at most
    // half of each segment and end at the series' end.
    const std::vector<LoudnessSegment> qll = {seg(0, 10, -70, true), seg(10, 30, -20, false), seg(30, 400, -30, false)};
    const auto c = segments_to_title_ranges(v, qll, 50);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_TRUE(c[0].has_window);
    EXPECT_EQ(c[0].title->number, 1u);
    EXPECT_EQ(c[0].title->segment, 1u);
    EXPECT_EQ(c[0].window_start, 5u);  // 10 − min(10 / 2, 50)
    EXPECT_EQ(c[0].window_end, 20u);   // 10 + min(20 / 2, 50)
    EXPECT_EQ(c[1].title->number, 2u);
    EXPECT_EQ(c[1].window_start, 20u);  // 30 − min(20 / 2, 50)
    EXPECT_EQ(c[1].window_end, 80u);    // 30 + min(370 / 2, 50)

    const std::vector<LoudnessSegment> ql = {seg(0, 50, -70, true), seg(50, 60, -20, false)};
    const auto d = segments_to_title_ranges(std::span(v).first(60), ql, 50);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].title->number, 1u);
    EXPECT_EQ(d[0].window_end, 55u);
}

TEST(FindBlockCut, DipStepAndDegenerateWindow) {
    // A clear dip (3 LU below the softer side) wins; the first of equal minima.
    std::vector<float> v(100, -20.0f);
    v[44] = v[47] = -24.0f;
    EXPECT_EQ(find_block_cut(v, seg(0, 50, -20, false), seg(50, 100, -21, false), 10), 44u);
    // Nothing 3 LU below the softer side: the two-level fit puts the cut at
    // the step.
    std::vector<float> step(100, -20.0f);
    for (std::size_t i = 53; i < 100; ++i) step[i] = -26.0f;
    step[45] = -22.0f;
    EXPECT_EQ(find_block_cut(step, seg(0, 50, -20, false), seg(50, 100, -26, false), 10), 53u);
    // The dip must lie inside the window (50 ± 5 here).
    std::vector<float> far = step;
    far[30] = -40.0f;
    EXPECT_EQ(find_block_cut(far, seg(0, 50, -20, false), seg(50, 100, -26, false), 5), 53u);
    // Noisy levels: the least-squares split.
    std::mt19937 rng(5);
    std::normal_distribution<float> n(0.0f, 1.0f);
    std::vector<float> noisy(200);
    for (std::size_t i = 0; i < 200; ++i) noisy[i] = (i < 108 ? -18.0f : -28.0f) + n(rng);
    EXPECT_NEAR(static_cast<double>(find_block_cut(noisy, seg(0, 100, -18, false), seg(100, 200, -28, false), 50)),
                108.0, 1.0);
    // Equal levels everywhere: every split costs the same, the first wins.
    const std::vector<float> flat(100, -20.0f);
    EXPECT_EQ(find_block_cut(flat, seg(0, 40, -20, false), seg(40, 100, -20, false), 10), 30u);
    // A window of one value or none: the border itself.
    EXPECT_EQ(find_block_cut(flat, seg(0, 1, -20, false), seg(1, 3, -25, false), 10), 1u);
    EXPECT_EQ(find_block_cut(std::span(flat).first(50), seg(0, 50, -20, false), seg(50, 60, -25, false), 1), 50u);
}

// ---------------------------------------------------------------------------
// Segmentation of a growing series

bool same_ranges(const std::vector<TitleBoundary>& a, const std::vector<TitleBoundary>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto &x = a[i], &y = b[i];
        const bool same_title =
            x.title.has_value() == y.title.has_value() &&
            (!x.title || (x.title->number == y.title->number && x.title->segment == y.title->segment));
        if (x.has_window != y.has_window || x.window_start != y.window_start || x.window_end != y.window_end ||
            x.cut != y.cut || x.left_index != y.left_index || x.right_index != y.right_index || !same_title)
            return false;
    }
    return true;
}

// A series pushed in pieces of any size, with the settings changed on the
// way: after every piece the tracker gives what the whole-series functions
// give, and it computes the cuts of the borders that stay only once.
TEST(SegmentTracker, SameResultsAsTheWholeSeriesWhileItGrows) {
    std::mt19937 rng(99);
    std::normal_distribution<float> wobble(0.0f, 1.2f);
    std::vector<float> all;
    std::vector<BlockFeatureVector> per_value;  // the character of the contribution each value belongs to
    while (all.size() < 30000) {
        const std::size_t len = 200 + rng() % 3000;
        const float level = -32.0f + static_cast<float>(rng() % 18);
        const BlockFeatureVector character =
            rng() % 6 == 0 ? kInvalid
                           : fv(0.05f * static_cast<float>(rng() % 8), 0.3f, 0.1f * static_cast<float>(rng() % 8));
        for (std::size_t i = 0; i < len; ++i) {
            all.push_back(level + wobble(rng));
            per_value.push_back(character);
        }
        for (std::size_t i = 0, gap = 5 + rng() % 400; i < gap; ++i) {
            all.push_back(rng() % 3 == 0 ? -70.0f : -68.0f + wobble(rng));
            per_value.push_back(kInvalid);
        }
    }

    SegmentTracker tracker;
    SegmentParams params{200, 4.0f, kQuiet};
    std::uint64_t radius = 100;
    std::size_t pushed = 0, borders_seen = 0, checks = 0;
    while (pushed < all.size()) {
        const std::size_t piece = std::min<std::size_t>(all.size() - pushed, 1 + rng() % 700);
        tracker.push(std::span(all).subspan(pushed, piece));
        pushed += piece;
        if (checks == 20) params = {150, 3.0f, -55.0f};  // new settings: everything is measured again
        if (checks == 30) radius = 60;
        ++checks;

        const std::span<const float> v = std::span(all).first(pushed);
        const std::size_t unit = static_cast<std::size_t>(params.block_units);
        std::vector<BlockFeatureVector> feats;
        for (std::size_t b = 0; b * unit < pushed; ++b) feats.push_back(per_value[b * unit]);
        if (checks % 7 == 0) feats.pop_back();  // a feature list that does not fit is not used

        const auto want = detect_segments(v, params.block_units, feats, params.merge_lu, params.quiet_lufs);
        const auto& got = tracker.segments(params, feats);
        ASSERT_EQ(spans(got), spans(want)) << "after " << pushed << " values";
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].lufs, want[i].lufs);
            ASSERT_EQ(got[i].quiet, want[i].quiet);
        }
        const auto ranges = tracker.title_ranges(radius);
        ASSERT_TRUE(same_ranges(ranges, segments_to_title_ranges(v, want, radius))) << "after " << pushed << " values";
        borders_seen += ranges.size();
    }
    EXPECT_GT(borders_seen, 500u);
    EXPECT_LT(tracker.cut_computations(), borders_seen / 4) << "cuts of borders that stay are kept";
}

}  // namespace
