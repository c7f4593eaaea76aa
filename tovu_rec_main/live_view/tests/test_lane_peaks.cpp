#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "live_view/lane_peaks.hpp"
#include "test_support/test_env.hpp"

using namespace tovu;
using namespace tovu::rec::live_view;
using tovu::dsp::PeakPair;
namespace fs = std::filesystem;

namespace {

// Pair i of channel c: (-(i + 1) - c/10, (i + 1) + c/10).
PeakPair pair_of(std::uint64_t i, std::uint32_t c) {
    const float v = static_cast<float>(i + 1) + static_cast<float>(c) / 10.0f;
    return {-v, v};
}

// A work file of n stereo pairs at 100 frames per pair, and a store holding
// the pairs from `dropped` on.
struct Work {
    tovu::test::TempDir dir;
    fs::path path = dir.path() / "s_work.wpk";
    rec::peaks::LockedPeakStore store;

    Work(std::uint64_t n, std::uint64_t dropped) {
        auto file = rec::peaks::create_peak_file(path, 100, 2);
        std::vector<float> body;
        for (std::uint64_t i = 0; i < n; ++i)
            for (std::uint32_t c = 0; c < 2; ++c) {
                body.push_back(pair_of(i, c).min);
                body.push_back(pair_of(i, c).max);
            }
        EXPECT_EQ(::write(file->fd(), body.data(), body.size() * 4), static_cast<ssize_t>(body.size() * 4));
        store.store = rec::peaks::empty_peak_store(2, 100);
        store.store.cache_start = dropped;
        for (std::uint64_t i = dropped; i < n; ++i)
            for (std::uint32_t c = 0; c < 2; ++c) store.store.channels[c].push_back(pair_of(i, c));
    }
};

}  // namespace

TEST(LanePeaks, ColumnsFromMemoryAndFileWithoutASeam) {
    Work w(1000, 400);
    // One pair per column, across the store's first pair.
    const auto one = collect_lane_columns(w.store, w.path, 100, {1, 39000, 100, 20});
    for (std::uint32_t j = 0; j < 20; ++j) EXPECT_EQ(one[j], pair_of(390 + j, 1)) << j;
    // Two pairs per column: the wider of both.
    const auto two = collect_lane_columns(w.store, w.path, 100, {0, 39000, 200, 10});
    for (std::uint32_t j = 0; j < 10; ++j) EXPECT_EQ(two[j], pair_of(390 + 2 * j + 1, 0)) << j;
    // A start inside a pair still covers it.
    const auto offset = collect_lane_columns(w.store, w.path, 100, {0, 150, 100, 2});
    EXPECT_EQ(offset[0], pair_of(2, 0));
    // Beyond what exists: flat.
    const auto beyond = collect_lane_columns(w.store, w.path, 100, {0, 99900, 100, 3});
    EXPECT_EQ(beyond[0], pair_of(999, 0));
    EXPECT_EQ(beyond[1], (PeakPair{0, 0}));
}

TEST(LanePeaks, MissingChannelsAndFilesLeaveTheLaneFlat) {
    Work w(100, 50);
    for (const auto& col : collect_lane_columns(w.store, w.path, 100, {2, 0, 100, 100}))
        EXPECT_EQ(col, (PeakPair{0, 0}));
    fs::remove(w.path);
    const auto cols = collect_lane_columns(w.store, w.path, 100, {0, 0, 100, 100});
    EXPECT_EQ(cols[10], (PeakPair{0, 0}));  // older than the store, file gone
    EXPECT_EQ(cols[60], pair_of(60, 0));    // the store's part is still drawn
    const auto img = collect_channel_peaks(w.store, w.path, 100, {0, 0, 100, 100}, 140, false);
    EXPECT_EQ(img.width, 100u);
    EXPECT_EQ(img.height, 140u);
}
