#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tovu/dsp/peak_store.hpp"

using namespace tovu::waveform;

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
