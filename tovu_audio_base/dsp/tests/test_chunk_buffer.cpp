#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

#include "tovu/dsp/chunk_buffer.hpp"

using namespace tovu::dsp;

namespace {

// Samples whose value is their own sample position (exact in float below 2^24).
std::vector<float> ramp(std::uint64_t first, std::uint64_t count) {
    std::vector<float> v(count);
    std::iota(v.begin(), v.end(), static_cast<float>(first));
    return v;
}

}  // namespace

TEST(ChunkBuffer, PushFillsChunksInOrderAndReadsAcrossTheBorder) {
    ChunkBuffer buf;
    ASSERT_EQ(buf.chunk_len, 16384u);
    EXPECT_EQ(buf.capacity_samples(), 256u * 16384u);
    EXPECT_EQ(chunk_buffer_latest(buf, 0, 3), std::vector<float>(3, 0.0f));  // fresh chunks are zero

    chunk_buffer_push(buf, ramp(0, 16385));
    EXPECT_EQ(buf.written_bytes.load(), 65540u);
    const auto chunk0 = buf.chunk_slots[0].load();
    const auto chunk1 = buf.chunk_slots[1].load();
    EXPECT_EQ(*chunk0, ramp(0, 16384));
    EXPECT_EQ((*chunk1)[0], 16384.0f);
    EXPECT_EQ((*chunk1)[1], 0.0f);

    // Pushing in uneven pieces continues exactly where the count stands.
    chunk_buffer_push(buf, ramp(16385, 7));
    chunk_buffer_push(buf, {});
    chunk_buffer_push(buf, ramp(16392, 20000));
    EXPECT_EQ(buf.written_bytes.load(), 4u * 36392u);

    EXPECT_EQ(chunk_buffer_latest(buf, 4 * 16380, 10), ramp(16380, 10));
    EXPECT_EQ(chunk_buffer_latest(buf, 0, 36392), ramp(0, 36392));
    EXPECT_TRUE(chunk_buffer_latest(buf, 4 * 100, 0).empty());

    // What was written when a reader took a chunk stays as it was; the
    // writer fills the rest of the chunk in place (no copy per push).
    EXPECT_EQ(*chunk0, ramp(0, 16384));
    EXPECT_EQ((*chunk1)[0], 16384.0f);
    EXPECT_EQ(buf.chunk_slots[1].load(), chunk1);
    EXPECT_EQ((*chunk1)[1], 16385.0f);
}

TEST(ChunkBuffer, RingWrapsAfterAllSlotsAreFull) {
    ChunkBuffer buf;
    const std::uint64_t cap = buf.capacity_samples();
    std::vector<float> lap(cap);
    for (std::uint64_t i = 0; i < cap; ++i) lap[i] = static_cast<float>(i % 1000003);
    chunk_buffer_push(buf, lap);
    const auto first_lap = buf.chunk_slots[0].load();
    chunk_buffer_push(buf, std::vector<float>{-1.0f, -2.0f, -3.0f});
    EXPECT_EQ(buf.written_bytes.load(), 4 * (cap + 3));
    // A new lap begins with a fresh chunk: one held from the last lap stays whole.
    EXPECT_EQ((*first_lap)[0], lap[0]);

    // The next samples land in slot 0 at offset 0.
    const auto slot0 = buf.chunk_slots[0].load();
    EXPECT_EQ((*slot0)[0], -1.0f);
    EXPECT_EQ((*slot0)[2], -3.0f);
    EXPECT_EQ((*slot0)[3], 3.0f);

    // The newest n samples, read the way the callers do, come back in order
    // across the wrap.
    const std::uint64_t n = 6;
    const auto newest = chunk_buffer_latest(buf, buf.written_bytes.load() - 4 * n, n);
    const std::vector<float> expected{lap[cap - 3], lap[cap - 2], lap[cap - 1], -1.0f, -2.0f, -3.0f};
    EXPECT_EQ(newest, expected);

    // A position a full lap behind has been overwritten by the newer samples.
    EXPECT_EQ(chunk_buffer_latest(buf, 0, 2), (std::vector<float>{-1.0f, -2.0f}));
}

TEST(ChunkSlot, ExchangePublishesAndFreesReplacedChunksOnceUnused) {
    ChunkSlot slot(std::make_shared<const Chunk>(4, 0.0f));
    std::vector<std::weak_ptr<const Chunk>> published;
    std::shared_ptr<const Chunk> held = slot.load();
    published.push_back(held);

    for (int v = 1; v <= 5; ++v) {
        auto next = std::make_shared<const Chunk>(4, static_cast<float>(v));
        published.push_back(next);
        const auto previous = slot.exchange(std::move(next));
        EXPECT_EQ((*previous)[0], static_cast<float>(v - 1));
        EXPECT_EQ((*slot.load())[3], static_cast<float>(v));
    }
    // Only the held chunk and the current one are still alive.
    EXPECT_FALSE(published[0].expired());
    EXPECT_EQ((*held)[0], 0.0f);
    for (int v = 1; v < 5; ++v) EXPECT_TRUE(published[v].expired()) << v;
    EXPECT_FALSE(published[5].expired());
    held.reset();
    EXPECT_TRUE(published[0].expired());
}

// Readers copy while the writer swaps chunks as fast as it can: every copy is
// one whole chunk, and every replaced chunk is freed once the readers are done.
TEST(ChunkSlot, ConcurrentReadersNeverSeeTornOrFreedChunks) {
    constexpr int kVersions = 20000;
    constexpr std::size_t kLen = 64;
    ChunkSlot slot(std::make_shared<const Chunk>(kLen, 0.0f));
    std::vector<std::weak_ptr<const Chunk>> published;
    published.reserve(kVersions + 1);
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};

    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            float last = 0.0f;
            while (!done.load()) {
                const auto chunk = slot.load();
                const float v = chunk->front();
                if (chunk->size() != kLen || v < last ||
                    std::any_of(chunk->begin(), chunk->end(), [v](float x) { return x != v; })) {
                    bad.fetch_add(1);
                }
                last = v;
            }
        });
    }
    for (int v = 1; v <= kVersions; ++v) {
        auto next = std::make_shared<const Chunk>(kLen, static_cast<float>(v));
        published.push_back(next);
        slot.exchange(std::move(next));
    }
    done = true;
    for (auto& t : readers) t.join();

    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ((*slot.load())[0], static_cast<float>(kVersions));
    for (int v = 0; v < kVersions - 1; ++v) ASSERT_TRUE(published[v].expired()) << v;
}

// The live situation: one writer pushes blocks of varying size while readers
// take the newest samples (as the meters and the live view do) or follow the
// count from where they stopped (as the silence scan does). Every sample a
// reader gets must be the one written at its position.
TEST(ChunkBuffer, ReadersFollowAConcurrentWriter) {
    ChunkBuffer buf(1024);
    const std::uint64_t total = 200000;  // stays below one lap of 262,144
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::atomic<std::uint64_t> followed{0};

    std::thread writer([&] {
        std::uint64_t pos = 0;
        std::uint64_t size = 1;
        while (pos < total) {
            const std::uint64_t n = std::min(size, total - pos);
            chunk_buffer_push(buf, ramp(pos, n));
            pos += n;
            size = size * 7 % 2999 + 1;
        }
        done = true;
    });

    auto check = [&](std::uint64_t first, const std::vector<float>& got) {
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (got[i] != static_cast<float>(first + i)) {
                bad.fetch_add(1);
                return;
            }
        }
    };
    std::vector<std::thread> readers;
    for (std::uint64_t wanted : {512u, 4800u}) {
        readers.emplace_back([&, wanted] {
            while (!done.load()) {
                const std::uint64_t written = buf.written_bytes.load() / 4;
                const std::uint64_t n = std::min({wanted, written, buf.capacity_samples()});
                const std::uint64_t first = written - n;
                check(first, chunk_buffer_latest(buf, 4 * first, n));
            }
        });
    }
    readers.emplace_back([&] {
        std::uint64_t consumed = 0;
        for (;;) {
            const bool last_pass = done.load();
            const std::uint64_t written = buf.written_bytes.load() / 4;
            if (written > consumed) {
                check(consumed, chunk_buffer_latest(buf, 4 * consumed, written - consumed));
                consumed = written;
            }
            if (last_pass) break;
        }
        followed = consumed;
    });
    writer.join();
    for (auto& t : readers) t.join();

    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(followed.load(), total);
    EXPECT_EQ(chunk_buffer_latest(buf, 0, total), ramp(0, total));
}
