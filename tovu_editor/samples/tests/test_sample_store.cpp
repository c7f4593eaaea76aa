#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "samples/sample_store.hpp"

using namespace tovu::editor;

namespace {

std::vector<float> ramp(std::size_t n, float start = 0.0f) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
}

}  // namespace

// Random splices on the store and on a plain vector give the same samples,
// and a copy taken before them keeps its old content.
TEST(SampleStore, RandomSplicesMatchAPlainList) {
    std::mt19937_64 rng(7);
    std::vector<float> model = ramp(5000);
    SampleStore store{std::span<const float>(model)};
    for (int round = 0; round < 400; ++round) {
        const SampleStore snapshot = store;
        const std::vector<float> before = model;
        const std::uint64_t pos = rng() % (model.size() + 3);
        const std::uint64_t remove = rng() % 700;
        const std::vector<float> insert = ramp(rng() % 600, static_cast<float>(round * 1000));
        store.splice(pos, remove, SampleStore(std::span<const float>(insert)));
        const std::size_t p = std::min<std::size_t>(pos, model.size());
        const std::size_t r = std::min<std::size_t>(remove, model.size() - p);
        model.erase(model.begin() + p, model.begin() + p + r);
        model.insert(model.begin() + p, insert.begin(), insert.end());
        ASSERT_TRUE(store.same_bits(model)) << "round " << round;
        ASSERT_TRUE(snapshot.same_bits(before));
        const std::uint64_t a = rng() % (model.size() + 1), n = rng() % 900;
        const std::size_t end = std::min<std::size_t>(model.size(), a + n);
        ASSERT_EQ(store.slice(a, n).to_vector(), std::vector<float>(model.begin() + a, model.begin() + end));
        if (!model.empty()) {
            ASSERT_EQ(store.at(a % model.size()), model[a % model.size()]);
        }
    }
}

// Streaming appends make blocks that grow with the store up to the block
// size; a snapshot taken in between is not changed by later appends.
TEST(SampleStore, AppendsGrowBlocksAndKeepSnapshots) {
    SampleStore store;
    const std::vector<float> piece = ramp(100000);
    SampleStore snapshot;
    for (int i = 0; i < 60; ++i) {
        store.append(piece);
        if (i == 3) snapshot = store;
    }
    EXPECT_EQ(store.size(), 6000000u);
    EXPECT_LE(store.piece_count(), 12u);  // 1, 1, 2, 4, 8 pieces' worth, then whole blocks
    EXPECT_EQ(snapshot.size(), 400000u);
    EXPECT_EQ(snapshot.at(399999), 99999.0f);
    EXPECT_EQ(store.at(5999999), 99999.0f);
    std::size_t largest = 0;
    store.for_each_span(0, store.size(), [&](std::span<const float> run) { largest = std::max(largest, run.size()); });
    EXPECT_EQ(largest, SampleStore::kBlockSamples);
}

// A reader filling the store in place gets the same samples as appending.
TEST(SampleStore, ExtendFillsInPlace) {
    const std::vector<float> data = ramp(3000000);
    SampleStore store;
    std::size_t pos = 0;
    while (pos < data.size()) {
        const std::span<float> room = store.extend(std::min<std::size_t>(70000, data.size() - pos));
        ASSERT_FALSE(room.empty());
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(pos), room.size(), room.begin());
        pos += room.size();
    }
    EXPECT_TRUE(store.same_bits(data));
    EXPECT_TRUE(store.extend(0).empty());
    // A short read: the unfilled rest is taken off again.
    const std::span<float> room = store.extend(10);
    room[0] = -1.0f;
    store.splice(store.size() - room.size() + 1, room.size() - 1, SampleStore());
    EXPECT_EQ(store.size(), data.size() + 1);
    EXPECT_EQ(store.at(data.size()), -1.0f);
}

// Cutting a range out and putting the same pieces back joins them again,
// so undo and redo cycles do not fragment the store.
TEST(SampleStore, ReinsertedPiecesJoinAgain) {
    SampleStore store(ramp(3000000));
    ASSERT_EQ(store.piece_count(), 1u);
    const SampleStore cut = store.slice(1000, 500000);
    store.splice(1000, 500000, SampleStore());
    EXPECT_EQ(store.piece_count(), 2u);
    store.splice(1000, 0, cut);
    EXPECT_EQ(store.piece_count(), 1u);
    EXPECT_TRUE(store.same_bits(ramp(3000000)));

    // A store appended to itself, and spliced into itself.
    SampleStore twice = store.slice(0, 3);
    twice.append(twice);
    EXPECT_EQ(twice.to_vector(), (std::vector<float>{0, 1, 2, 0, 1, 2}));
    twice.splice(1, 1, twice);
    EXPECT_EQ(twice.size(), 11u);
    EXPECT_EQ(twice.at(1), 0.0f);
}
