/*
 * Checks the path from samples to mean squares over 20 ms blocks and on to decibel levels over
 * neighbouring pairs of blocks. The meter keeps an unfinished block between pushes, so the same
 * signal is fed whole and in awkward pieces and both meters must compare equal. The level tests
 * start from hand-made mean squares and need no meter.
 */
#include "tovu/dsp/envelope.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tovu::dsp;

// The length is rate / 50 in whole samples, at least 1: 22050 gives 441, while 25 would give 0 and
// is raised to 1.
TEST(Envelope, BlockLengthFollowsRate) {
    struct Case {
        std::uint32_t rate;
        std::size_t len;
    };
    for (const Case c :
         {Case{48000, 960}, Case{44100, 882}, Case{22050, 441}, Case{8000, 160}, Case{25, 1}, Case{1, 1}, Case{0, 1}}) {
        EXPECT_EQ(envelope_block_len(c.rate), c.len) << c.rate;
        EXPECT_EQ(MeanSquareBlocks(c.rate).block_len(), c.len) << c.rate;
    }
}

TEST(Envelope, MeanSquaresReportOnlyCompletedBlocksWhateverTheSplit) {
    std::vector<float> x(960 * 3 + 500);
    // Alternating signs leave the squares constant within a block, so amplitudes 0.1, 0.2 and 0.3
    // give 0.01, 0.04 and 0.09.
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i / 960 + 1) * 0.1f * ((i % 2) ? 1.0f : -1.0f);

    MeanSquareBlocks whole(48000);
    whole.push(x);
    ASSERT_EQ(whole.mean_squares().size(), 3u);
    for (std::size_t b = 0; b < 3; ++b)
        EXPECT_NEAR(whole.mean_squares()[b], std::pow(static_cast<double>(b + 1) * 0.1, 2), 1e-7);
    EXPECT_EQ(whole.pending_samples(), 500u);

    MeanSquareBlocks split(48000);
    // 317 does not divide 960, so pieces straddle block borders.
    for (std::size_t pos = 0; pos < x.size(); pos += 317) {
        split.push(std::span(x).subspan(pos, std::min<std::size_t>(317, x.size() - pos)));
    }
    EXPECT_EQ(split, whole);  // list and state
}

// Each block's value is the loudest channel's, as a meter of that channel
// alone gives it, whatever the split (pieces may end inside a frame).
TEST(Envelope, MeanSquaresOfSeveralChannelsAreTheLoudestChannels) {
    const std::size_t c = 3, frames = 960 * 5 + 17;
    std::vector<float> x(frames * c);
    std::vector<std::vector<float>> alone(c);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t ch = 0; ch < c; ++ch) {
            // The loudest channel changes from block to block.
            const float level = (f / 960 + ch) % c == 0 ? 0.5f : 0.01f * static_cast<float>(ch + 1);
            x[f * c + ch] = level * ((f % 7) < 3 ? 1.0f : -0.5f);
            alone[ch].push_back(x[f * c + ch]);
        }
    std::vector<double> want(5, 0.0);
    for (std::size_t ch = 0; ch < c; ++ch) {
        MeanSquareBlocks m(48000);
        m.push(alone[ch]);
        for (std::size_t b = 0; b < 5; ++b) want[b] = std::max(want[b], m.mean_squares()[b]);
    }
    MeanSquareBlocks split(48000, c);
    // 1001 is 333 frames of three plus 2 samples, so the channel position must survive between
    // pushes.
    for (std::size_t pos = 0; pos < x.size(); pos += 1001)
        split.push(std::span(x).subspan(pos, std::min<std::size_t>(1001, x.size() - pos)));
    // Compared without tolerance, so interleaved input must give exactly the mono results.
    EXPECT_EQ(std::vector<double>(split.mean_squares().begin(), split.mean_squares().end()), want);
    // Counted in frames: 17, not 51 interleaved values.
    EXPECT_EQ(split.pending_samples(), 17u);
    MeanSquareBlocks whole(48000, c);
    whole.push(x);
    EXPECT_EQ(split, whole);
}

TEST(Envelope, LevelsOverPairsOfBlocksClampedAtMinus70) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Pairs: (1,1) → 0 dB, (1,0) → −3.01 dB, (0,0.01) → −23.01 dB, (0.01,0) idem, (0,0) → −70, (0,NaN) → −70.
    const std::vector<double> ms{1.0, 1.0, 0.0, 0.01, 0.0, 0.0, nan};
    // Both bounds are inclusive pair indices: 7 blocks form pairs 0 to 5.
    const std::vector<float> e = envelope_db(ms, 0, ms.size() - 2);
    const std::vector<float> want{0.0f, -3.0103f, -23.0103f, -23.0103f, -70.0f, -70.0f};
    ASSERT_EQ(e.size(), want.size());
    for (std::size_t i = 0; i < e.size(); ++i) EXPECT_NEAR(e[i], want[i], 1e-3f) << i;

    // A part of the range, and ranges that reach past the data.
    EXPECT_EQ(envelope_db(ms, 2, 3), (std::vector<float>{e[2], e[3]}));
    // The end is cut to pair 5, leaving pairs 4 and 5.
    EXPECT_EQ(envelope_db(ms, 4, 100).size(), 2u);
    EXPECT_TRUE(envelope_db(ms, 3, 2).empty());
    EXPECT_TRUE(envelope_db(std::vector<double>{1.0}, 0, 0).empty());
}
