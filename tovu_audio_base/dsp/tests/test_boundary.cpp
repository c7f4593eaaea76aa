// Pause level, boundary refinement in a search window and the pause search
// around a time, on hand-made 20 ms envelopes.
#include "tovu/dsp/boundary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <vector>

namespace {

using namespace tovu::dsp;

// An envelope of `n` frames at `level` with stretches [from, to) set to other
// levels.
struct Stretch {
    std::size_t from, to;
    float level;
};
std::vector<float> envelope(std::size_t n, float level, std::initializer_list<Stretch> stretches) {
    std::vector<float> e(n, level);
    for (const auto& s : stretches)
        for (std::size_t i = s.from; i < s.to && i < n; ++i) e[i] = s.level;
    return e;
}

float at(std::size_t frame) {
    return static_cast<float>(frame) * 0.02f + 0.02f;
}

TEST(PauseLevel, MedianOfTheUpperValues) {
    EXPECT_FALSE(pause_level_db({}));
    const struct {
        std::vector<float> values;
        float expected;
    } cases[] = {
        {{-70, -70, -30, -30}, -30},  // p95 −30, two values at or above −55, the upper middle
        {{-42}, -42},
        {{-20, -40, -30, -35}, -30},  // none below −45: median of all four, the upper middle
        {{-20, -70, -22, -70, -70, -24, -70, -70, -70, -70, -70, -70, -70}, -22},
        {{-50, -10, -60, -12, -11}, -11},  // −50 and −60 lie more than 25 dB below the p95 (−10)
    };
    for (const auto& c : cases) EXPECT_EQ(pause_level_db(c.values), c.expected);
}

TEST(EnvelopeIndex, SameCentreTimeLimitedToLength) {
    EXPECT_EQ(envelope_index_of(0, 1000), 9u);  // 0.2 s
    EXPECT_EQ(envelope_index_of(1, 1000), 14u);
    EXPECT_EQ(envelope_index_of(100, 1000), 509u);
    EXPECT_EQ(envelope_index_of(100, 50), 50u);
    EXPECT_FLOAT_EQ(envelope_time_s(9), 0.2f);
}

// Loudness window [60, 100) is envelope window [309, 509); the left segment
// starts at 0 (frame 9), the right one ends at 190 (frame 959).
std::vector<BoundaryCandidate> refine(const std::vector<float>& e, std::size_t q = 3) {
    return refine_block_boundary(e, 0, 190, 60, 100, q);
}

TEST(RefineBlockBoundary, PausesRankedAndPlaced) {
    const struct {
        const char* name;
        std::vector<float> env;
        std::size_t q;
        std::vector<BoundaryCandidate> expected;
    } cases[] = {
        // A 1 s pause: 13 frames before the onset at 450, confidence 1.
        {"long pause", envelope(1000, -20, {{400, 450, -60}}), 3, {{at(437), 1.0f, kBoundaryBeforeOnset}}},
        // 200 ms: 13 frames before the onset would lie before the middle.
        {"short pause", envelope(1000, -20, {{400, 410, -60}}), 3, {{at(405), 0.5f, kBoundaryPauseMiddle}}},
        // 520 ms: 13 frames before the onset is the middle itself.
        {"onset lead meets middle",
         envelope(1000, -20, {{400, 426, -60}}),
         3,
         {{at(413), std::sqrt(0.65f), kBoundaryPauseMiddle}}},
        // A shallow pause (6 dB below θ = −30): depth counts half.
        {"shallow", envelope(1000, -20, {{400, 450, -36}}), 3, {{at(437), std::sqrt(0.5f), kBoundaryBeforeOnset}}},
        // A short pause at the centre against a long one further out: the
        // long one scores higher (0.8·30/2.38 against 0.2·30/1.02).
        {"ranked",
         envelope(1000, -20, {{320, 360, -60}, {405, 415, -60}}),
         3,
         {{at(347), 1.0f, kBoundaryBeforeOnset}, {at(410), 0.5f, kBoundaryPauseMiddle}}},
        {"at most one", envelope(1000, -20, {{320, 360, -60}, {405, 415, -60}}), 1, {{at(347), 1.0f, 1}}},
        // Equal scores keep their order.
        {"equal scores",
         envelope(1000, -20, {{389, 399, -60}, {419, 429, -60}}),
         3,
         {{at(394), 0.5f, kBoundaryPauseMiddle}, {at(424), 0.5f, kBoundaryPauseMiddle}}},
    };
    for (const auto& c : cases) {
        const auto got = refine(c.env, c.q);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].time_s, c.expected[i].time_s) << c.name << " #" << i;
            EXPECT_NEAR(got[i].confidence, c.expected[i].confidence, 1e-5) << c.name << " #" << i;
            EXPECT_EQ(got[i].kind, c.expected[i].kind) << c.name << " #" << i;
        }
    }
}

TEST(RefineBlockBoundary, PauseWithoutOnsetAndWithoutRightSegment) {
    // The right segment ends with the window, so the window gives the right
    // pause level (−20); the recording stays quiet after the pause: its
    // middle.
    const auto got = refine_block_boundary(envelope(1000, -20, {{400, 1000, -60}}), 0, 100, 60, 100, 3);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FLOAT_EQ(got[0].time_s, at(454));  // frames 400 … 508
    EXPECT_FLOAT_EQ(got[0].confidence, 1.0f);
    EXPECT_EQ(got[0].kind, kBoundaryPauseMiddle);
}

// An envelope read in pieces, counting what is read.
class CountingReader final : public EnvelopeReader {
public:
    explicit CountingReader(const std::vector<float>& v) : v_(v) {}
    std::size_t size() const override { return v_.size(); }
    void read(std::size_t first, std::span<float> out) const override {
        ASSERT_LE(first + out.size(), v_.size());
        std::copy_n(v_.begin() + static_cast<std::ptrdiff_t>(first), out.size(), out.begin());
        values_read += out.size();
    }
    mutable std::size_t values_read = 0;

private:
    const std::vector<float>& v_;
};

// Through a reader the refinement finds what it finds in the whole envelope,
// and reads only the two segments and, after a pause, on to the onset: not
// the rest of a long recording.
TEST(RefineBlockBoundary, ThroughAReaderSameCandidatesAndOnlyWhatItNeeds) {
    std::mt19937 rng(3);
    std::normal_distribution<float> n(0.0f, 2.0f);
    std::vector<float> e(200000);
    std::size_t at_frame = 0;
    while (at_frame < e.size()) {
        const std::size_t loud = 100 + rng() % 3000, quiet = rng() % 4 == 0 ? 0 : 3 + rng() % 120;
        const float level = -35.0f + static_cast<float>(rng() % 20);
        for (std::size_t i = 0; i < loud && at_frame < e.size(); ++i) e[at_frame++] = level + n(rng);
        for (std::size_t i = 0; i < quiet && at_frame < e.size(); ++i) e[at_frame++] = -65.0f + n(rng);
    }
    for (int round = 0; round < 400; ++round) {
        // Loudness units (5 envelope frames each); the series ends near e.size() / 5.
        const std::uint64_t a = rng() % 38000, v = a + 1 + rng() % 400, w = v + rng() % 300, b = w + rng() % 1500,
                            q = 1 + rng() % 3;
        CountingReader reader(e);
        const auto through = refine_block_boundary(reader, a, b, v, w, q);
        const auto whole = refine_block_boundary(e, a, b, v, w, q);
        ASSERT_EQ(through.size(), whole.size()) << "round " << round;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(through[i].time_s, whole[i].time_s);
            EXPECT_EQ(through[i].confidence, whole[i].confidence);
            EXPECT_EQ(through[i].kind, whole[i].kind);
        }
        const std::size_t span = 5 * static_cast<std::size_t>(b - a) + 20;
        EXPECT_LT(reader.values_read, 2 * span + 70000) << "round " << round;
    }
    // The level of a stretch comes from the reader's pause_level, which a
    // reader may answer from what it keeps.
    struct FixedLevels final : EnvelopeReader {
        std::vector<float> v = envelope(1000, -20, {{400, 450, -60}});
        std::size_t size() const override { return v.size(); }
        void read(std::size_t first, std::span<float> out) const override {
            std::copy_n(v.begin() + static_cast<std::ptrdiff_t>(first), out.size(), out.begin());
        }
        std::optional<float> pause_level(std::size_t, std::size_t) const override { return -40.0f; }
    } fixed;
    // θ = −50: the pause still qualifies; the onset (−46 and up) comes at 450.
    const auto got = refine_block_boundary(fixed, 0, 190, 60, 100, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, kBoundaryBeforeOnset);
    EXPECT_FLOAT_EQ(got[0].time_s, at(437));
}

TEST(RefineBlockBoundary, BestSplitWhenNoPauseQualifies) {
    // A step from −20 to −30 inside the window and no pause: the split at the
    // step, confidence |−20 − (−30)| / 20 × 0.5.
    const auto step = refine(envelope(1000, -20, {{430, 1000, -30}}));
    ASSERT_EQ(step.size(), 1u);
    EXPECT_FLOAT_EQ(step[0].time_s, at(430));
    EXPECT_FLOAT_EQ(step[0].confidence, 0.25f);
    EXPECT_EQ(step[0].kind, kBoundaryBestSplit);

    const struct {
        const char* name;
        std::vector<float> env;
        std::size_t q;
    } no_pause[] = {
        {"dips of 3 frames are too short", envelope(1000, -20, {{400, 403, -60}, {420, 423, -60}}), 3},
        // The pause level comes from the segments around the window: beside
        // a soft (−40) left segment a dip to −45 is no pause.
        {"soft neighbour", envelope(1000, -20, {{0, 309, -40}, {400, 450, -45}}), 3},
        {"all near the floor", envelope(1000, -60, {{400, 450, -70}}), 3},
        {"no pause candidates wanted", envelope(1000, -20, {{400, 450, -60}}), 0},
    };
    for (const auto& c : no_pause) {
        const auto got = refine(c.env, c.q);
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].kind, kBoundaryBestSplit) << c.name;
        EXPECT_LE(got[0].confidence, 0.5f) << c.name;
    }
    // The same dip beside a loud left segment is a pause.
    EXPECT_EQ(refine(envelope(1000, -20, {{400, 450, -45}}))[0].kind, kBoundaryBeforeOnset);
}

TEST(RefineBlockBoundary, WindowOfAtMostTwoFramesGivesNothing) {
    const auto e = envelope(1000, -20, {{400, 450, -60}});
    EXPECT_TRUE(refine_block_boundary(e, 0, 190, 80, 80, 3).empty());
    EXPECT_TRUE(refine_block_boundary(e, 0, 190, 100, 60, 3).empty());
    // The window is limited to the envelope's length: frames 309 … 311.
    EXPECT_TRUE(refine_block_boundary(std::span(e).first(311), 0, 190, 60, 100, 3).empty());
    EXPECT_EQ(refine_block_boundary(std::span(e).first(312), 0, 190, 60, 100, 3).size(), 1u);
    EXPECT_TRUE(refine_block_boundary({}, 0, 190, 60, 100, 3).empty());
}

TEST(FindPauseNear, BothEndsOfAPause) {
    // 2 s loud, 1 s pause (frames 100 … 149), 2 s loud.
    const auto e = envelope(250, -20, {{100, 150, -60}});
    const auto p = find_pause_near(e, at(125));
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->start_s && p->end_s);
    EXPECT_FLOAT_EQ(*p->start_s, at(99));  // the last loud frame
    EXPECT_FLOAT_EQ(*p->end_s, at(150));   // the onset
    // Any time inside the pause finds the same span.
    EXPECT_FLOAT_EQ(*find_pause_near(e, at(101))->end_s, at(150));

    EXPECT_FALSE(find_pause_near(e, at(50)));  // loud
    EXPECT_FALSE(find_pause_near(e, 100.0f));  // beyond the end: the last frame, loud
    EXPECT_FALSE(find_pause_near({}, 1.0f));
    EXPECT_FALSE(find_pause_near(envelope(250, -70, {}), at(125)));                 // all at the floor
    EXPECT_FALSE(find_pause_near(envelope(250, -58, {{100, 150, -70}}), at(125)));  // θ = −68: no pause level

    const struct {
        const char* name;
        std::vector<float> env;
        float time;
        std::optional<float> start, end;
    } cases[] = {
        {"pause at the start", envelope(250, -20, {{0, 50, -60}}), at(24), std::nullopt, at(50)},
        {"before time zero", envelope(250, -20, {{0, 50, -60}}), -3.0f, std::nullopt, at(50)},
        {"pause at the end", envelope(250, -20, {{200, 250, -60}}), 100.0f, at(199), std::nullopt},
        // A click (one frame) inside the pause does not end it; one before
        // the time is the last loud frame.
        {"click after", envelope(250, -20, {{100, 150, -60}, {135, 136, -25}}), at(125), at(99), at(150)},
        {"click before", envelope(250, -20, {{100, 150, -60}, {110, 111, -25}}), at(125), at(110), at(150)},
        // Three frames at −28 are above θ (−30) but no onset: that needs 6 dB
        // below the right side's level (−26).
        {"soft frames", envelope(250, -20, {{100, 150, -60}, {135, 138, -28}}), at(125), at(99), at(150)},
        // No three loud frames after the pause: the first frame above θ.
        {"only a click follows", envelope(250, -20, {{100, 250, -60}, {200, 201, -25}}), at(125), at(99), at(200)},
    };
    for (const auto& c : cases) {
        const auto got = find_pause_near(c.env, c.time);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->start_s, c.start) << c.name;
        EXPECT_EQ(got->end_s, c.end) << c.name;
    }
}

// The index gives what the search over the whole envelope gives: for hand-made
// envelopes, for long pauses that the block and group maxima skip, and with
// values that are not numbers.
TEST(PauseFinder, SameAnswersAsTheWholeEnvelopeSearch) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::vector<float>> envelopes = {
        {},
        {-60.0f},
        {-20.0f, -60.0f},
        envelope(250, -20, {{100, 150, -60}}),
        envelope(250, -20, {{0, 50, -60}}),
        envelope(250, -20, {{200, 250, -60}}),
        envelope(250, -20, {{100, 150, -60}, {135, 138, -28}}),
        envelope(250, -20, {{100, 250, -60}, {200, 201, -25}}),
    };
    // 9000 frames: pauses of 5 to 5000 frames (past several groups of 64 × 64),
    // loud passages of varied level, a few clicks and NaN.
    std::mt19937 rng(8);
    std::vector<float> e;
    for (std::size_t pause : {5u, 40u, 130u, 700u, 5000u, 64u}) {
        for (int i = 0; i < 300; ++i) e.push_back(-25.0f + static_cast<float>(rng() % 100) * 0.1f);
        for (std::size_t i = 0; i < pause; ++i) e.push_back(-62.0f + static_cast<float>(rng() % 40) * 0.1f);
    }
    e[4000] = -24.0f;
    e[4001] = nan;
    e[150] = nan;
    envelopes.push_back(e);

    for (const auto& env : envelopes) {
        const PauseFinder finder(env);
        ASSERT_EQ(finder.size(), env.size());
        std::vector<float> times = {-1.0f, 0.0f, 1e6f, nan};
        for (std::size_t j = 0; j<env.size(); j += env.size()> 1000 ? 7 : 1) times.push_back(at(j));
        times.push_back(at(env.size()) - 0.011f);
        for (const float t : times) {
            const auto want = find_pause_near(env, t);
            const auto got = finder.find(t);
            ASSERT_EQ(got.has_value(), want.has_value()) << env.size() << " frames at " << t;
            if (!want) continue;
            EXPECT_EQ(got->start_s, want->start_s) << env.size() << " frames at " << t;
            EXPECT_EQ(got->end_s, want->end_s) << env.size() << " frames at " << t;
        }
    }
}

TEST(PauseLevel, OnlyValuesThatAreNotNumbersStayInsideTheStretch) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The 95th percentile is not a number, so no value is at or above the
    // cut: the answer comes from inside the stretch.
    const auto level = pause_level_db(std::vector<float>(5, nan));
    ASSERT_TRUE(level);
    EXPECT_TRUE(std::isnan(*level));
    EXPECT_EQ(pause_level_db(std::vector<float>{nan, -30.0f, nan}), -30.0f);
}

}  // namespace
