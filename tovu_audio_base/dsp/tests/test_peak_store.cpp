#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tovu/dsp/peak_store.hpp"

using namespace tovu::dsp;

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}

TEST(ComputePeaks, OnePairPerBlockOfTheChosenChannel) {
    // Stereo, 10 frames: left = frame number, right = -frame number / 10.
    std::vector<float> samples;
    for (int f = 0; f < 10; ++f) {
        samples.push_back(static_cast<float>(f));
        samples.push_back(-static_cast<float>(f) / 10.0f);
    }
    samples.push_back(99.0f);  // incomplete trailing frame: ignored

    EXPECT_EQ(compute_peaks(samples, 2, 0, 4), (std::vector<PeakPair>{{0, 3}, {4, 7}, {8, 9}}));
    EXPECT_EQ(compute_peaks(samples, 2, 1, 4), (std::vector<PeakPair>{{-0.3f, 0}, {-0.7f, -0.4f}, {-0.9f, -0.8f}}));
    EXPECT_EQ(compute_peaks(samples, 2, 0, 10), (std::vector<PeakPair>{{0, 9}}));
    EXPECT_EQ(compute_peaks(samples, 2, 0, 1000), (std::vector<PeakPair>{{0, 9}}));
    EXPECT_EQ(compute_peaks(samples, 2, 1, 1).size(), 10u);
}

TEST(ComputePeaks, NotANumberIsSkippedAndAnEmptyBlockGivesZero) {
    const std::vector<float> samples{kNaN, 0.5f, kNaN, -0.25f, kNaN, kNaN, kNaN, 2.0f};
    EXPECT_EQ(compute_peaks(samples, 1, 0, 2), (std::vector<PeakPair>{{0.5f, 0.5f}, {-0.25f, -0.25f}, {0, 0}, {2, 2}}));
    EXPECT_EQ(compute_peaks(samples, 1, 0, 4), (std::vector<PeakPair>{{-0.25f, 0.5f}, {2, 2}}));
}

TEST(ComputePeaks, DegenerateArgumentsGiveNoPairs) {
    const std::vector<float> samples{0.1f, 0.2f, 0.3f, 0.4f};
    struct Case {
        std::vector<float> samples;
        std::size_t channels;
        std::size_t channel;
        std::uint64_t frames_per_peak;
    };
    const Case cases[] = {
        {{}, 2, 0, 4},       // no samples
        {samples, 0, 0, 4},  // no channels
        {samples, 2, 0, 0},  // frames per peak 0
        {samples, 2, 2, 4},  // channel index out of range
        {{0.1f}, 2, 0, 4},   // not even one whole frame
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(compute_peaks(c.samples, c.channels, c.channel, c.frames_per_peak).empty())
            << c.samples.size() << " samples, " << c.channels << " ch, index " << c.channel << ", f "
            << c.frames_per_peak;
    }
}

namespace {

// The pairs as the definition gives them, one sample at a time.
std::vector<PeakPair> reference_peaks(const std::vector<float>& x, std::size_t c, std::size_t ch, std::size_t f) {
    std::vector<PeakPair> out;
    const std::size_t frames = x.size() / c;
    for (std::size_t first = 0; first < frames; first += f) {
        float lo = std::numeric_limits<float>::infinity(), hi = -lo;
        for (std::size_t i = first; i < std::min(first + f, frames); ++i) {
            const float v = x[i * c + ch];
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
        out.push_back(std::isinf(lo) && lo > 0 ? PeakPair{} : PeakPair{lo, hi});
    }
    return out;
}

}  // namespace

// All channels in one pass give each channel's pairs, for channel counts
// with and without their own vector layout, block lengths that do and do
// not fill whole lane groups, NaN anywhere, and on several threads.
TEST(ComputePeaks, AllChannelsInOnePassMatchTheDefinition) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (std::size_t c = 1; c <= 9; ++c) {
        std::vector<float> x(c * 1000 + c / 2);
        for (float& v : x) v = dist(rng);
        for (std::size_t i = 3; i < x.size(); i += 37) x[i] = kNaN;
        for (std::size_t i = 0; i < 20 * c; ++i) x[500 * c + i] = kNaN;  // a block of NaN only
        for (std::uint64_t f : {1u, 3u, 8u, 9u, 17u, 100u, 1000u, 5000u}) {
            const auto all = compute_peaks_all(x, c, f, 1);
            ASSERT_EQ(all.size(), c);
            for (std::size_t ch = 0; ch < c; ++ch) {
                const auto want = reference_peaks(x, c, ch, f);
                EXPECT_EQ(all[ch], want) << c << " channels, block " << f << ", channel " << ch;
                EXPECT_EQ(compute_peaks(x, c, ch, f), want);
            }
        }
    }
    // Enough samples to be split over threads (stretches of whole pairs).
    std::vector<float> big(2 * 1500000 + 1);
    for (float& v : big) v = dist(rng);
    big[123457] = kNaN;
    const auto one = compute_peaks_all(big, 2, 4410, 1);
    EXPECT_EQ(one[1], reference_peaks(big, 2, 1, 4410));
    for (unsigned threads : {2u, 7u, 0u}) EXPECT_EQ(compute_peaks_all(big, 2, 4410, threads), one) << threads;

    EXPECT_EQ(compute_peaks_all({}, 2, 4).size(), 2u);
    EXPECT_TRUE(compute_peaks_all(std::vector<float>{1.0f}, 2, 4)[0].empty());  // no whole frame
    EXPECT_TRUE(compute_peaks_all(big, 0, 4).empty());
    EXPECT_TRUE(compute_peaks_all(big, 2, 0)[1].empty());
}
