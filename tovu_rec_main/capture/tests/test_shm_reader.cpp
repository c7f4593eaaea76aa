// The shared-memory reader against rings of the test's own, written as the
// capture program writes them.
#include <gtest/gtest.h>

#include <thread>

#include "capture/shm_reader.hpp"
#include "capture/tests/shm_fixture.hpp"
#include "test_support/alsa_test_config.hpp"

namespace tovu::rec::capture {
namespace {

using test::OwnShm;
using test::sample_at;
using test::write_samples;
using namespace std::chrono_literals;

std::vector<float> buffered(const dsp::ChunkBuffer& buf) {
    const std::uint64_t n = buf.written_bytes.load() / 4;
    return dsp::chunk_buffer_latest(buf, 0, n);
}

// Every buffered sample continues the stream from stream sample `first`.
void expect_stream_from(const std::vector<float>& got, std::uint64_t first) {
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], sample_at(first + i)) << "at buffered sample " << i;
    }
}

std::uint64_t read_pos(const OwnShm& shm) {
    return audio::shm_load(shm.header().read_pos);
}

TEST(RingCursor, FirstDataStartsUpTo256KiBBehindOnAFrameAndDrainsInPieces) {
    struct Case {
        std::uint16_t channels;
        std::uint64_t written_bytes;
        std::uint64_t expected_start;
    };
    // 100000 bytes: from 0; 1000000: 1000000 - 262144 = 737856. With three
    // channels the start stays on a frame (12 bytes): 1200000 - 262144 =
    // 937856 lies 8 bytes into a frame, so the reader starts at 937848.
    for (const Case c : {Case{2, 100000, 0}, Case{2, 1000000, 737856}, Case{3, 1200000, 937848}}) {
        SCOPED_TRACE(c.written_bytes);
        OwnShm shm(2 << 20, c.channels);
        write_samples(*shm.mapping, 0, c.written_bytes / 4);
        auto buf = std::make_unique<dsp::ChunkBuffer>();
        std::atomic<std::uint64_t> overruns{0};
        RingCursor cursor;
        ASSERT_TRUE(cursor.start(*shm.mapping));
        EXPECT_EQ(read_pos(shm), c.expected_start);
        // All of it in one drain, without a pause between the pieces.
        EXPECT_EQ(cursor.drain(*shm.mapping, *buf, overruns), c.written_bytes - c.expected_start);
        EXPECT_EQ(read_pos(shm), c.written_bytes);
        expect_stream_from(buffered(*buf), c.expected_start / 4);
        EXPECT_EQ(overruns.load(), 0u);
    }
}

TEST(RingCursor, NoStartBeforeTheFirstData) {
    OwnShm shm(4096 * 4);
    RingCursor cursor;
    EXPECT_FALSE(cursor.start(*shm.mapping));
    write_samples(*shm.mapping, 0, 2);
    EXPECT_TRUE(cursor.start(*shm.mapping));
}

TEST(RingCursor, PiecesThatCrossTheRingEndArriveInOrder) {
    // A ring of 12000 bytes (not a multiple of the piece size) written in
    // blocks of 1000 frames; the reader drains after every block.
    OwnShm shm(12000, 2);
    auto buf = std::make_unique<dsp::ChunkBuffer>();
    std::atomic<std::uint64_t> overruns{0};
    RingCursor cursor;
    std::uint64_t next = 0;
    for (int i = 0; i < 50; ++i) {
        next = write_samples(*shm.mapping, next, 2000);
        ASSERT_TRUE(cursor.start(*shm.mapping));
        cursor.drain(*shm.mapping, *buf, overruns);
    }
    const auto got = buffered(*buf);
    ASSERT_EQ(got.size(), next);
    expect_stream_from(got, 0);
    EXPECT_EQ(overruns.load(), 0u);
}

TEST(RingCursor, DataOverwrittenBeforeItWasReadIsSkippedOnAFrameAndCounted) {
    constexpr std::uint16_t kChannels = 3;
    constexpr std::uint64_t kRing = 12000 * 4;  // whole frames
    OwnShm shm(kRing, kChannels);
    auto buf = std::make_unique<dsp::ChunkBuffer>();
    std::atomic<std::uint64_t> overruns{0};
    RingCursor cursor;
    std::uint64_t next = write_samples(*shm.mapping, 0, 300);
    ASSERT_TRUE(cursor.start(*shm.mapping));
    cursor.drain(*shm.mapping, *buf, overruns);

    // A writer that does not push the reader (an older capture program, or
    // one that raced it): the write position runs 2.5 rings ahead.
    const std::uint64_t target = next + kRing / 4 * 5 / 2 + 1;  // not on a frame of the ring start
    const std::uint64_t end = target - target % kChannels;
    audio::AudioShmHeader& h = shm.header();
    const std::uint64_t cap = shm.mapping->ring_capacity();
    for (std::uint64_t k = end - cap / 4; k < end; ++k) {
        const std::uint64_t off = (k * 4) % cap;
        float v = sample_at(k);
        std::memcpy(shm.mapping->address() + audio::kAudioShmHeaderSize + off, &v, 4);
    }
    audio::shm_store(h.write_pos, end * 4, std::memory_order_release);

    cursor.drain(*shm.mapping, *buf, overruns);
    EXPECT_EQ(overruns.load(), 1u);
    EXPECT_EQ(read_pos(shm), end * 4);
    const auto got = buffered(*buf);
    // What was read before, then the oldest whole frame still in the ring.
    expect_stream_from(std::vector<float>(got.begin(), got.begin() + 300), 0);
    const std::uint64_t resumed = (end * 4 - cap + 11) / 12 * 12 / 4;
    expect_stream_from(std::vector<float>(got.begin() + 300, got.end()), resumed);
    EXPECT_EQ((got.size() - 300) % kChannels, 0u);
    EXPECT_EQ(resumed % kChannels, 0u);
}

TEST(RingCursor, AReadPositionPushedIntoAFrameResumesAtTheNextFrame) {
    // The writer keeps C - 4 bytes unread when it overruns the reader, which
    // lands inside a frame with three channels.
    constexpr std::uint16_t kChannels = 3;
    OwnShm shm(12000, kChannels);
    auto buf = std::make_unique<dsp::ChunkBuffer>();
    std::atomic<std::uint64_t> overruns{0};
    RingCursor cursor;
    std::uint64_t next = write_samples(*shm.mapping, 0, 30);
    ASSERT_TRUE(cursor.start(*shm.mapping));
    cursor.drain(*shm.mapping, *buf, overruns);
    for (int i = 0; i < 3; ++i) next = write_samples(*shm.mapping, next, 2400);  // 3 rings: pushes the reader
    ASSERT_NE(read_pos(shm) % 12, 0u);
    cursor.drain(*shm.mapping, *buf, overruns);
    const auto got = buffered(*buf);
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(std::uint64_t(got[i]) % kChannels, i % kChannels) << "channel order broken at " << i;
    EXPECT_EQ(got.back(), sample_at(next - 1));
}

// A reader started after the capture began a new raw file with three
// channels (after two): it starts no earlier than that file and on its
// frames, although the file's start is no multiple of a three-channel frame.
TEST(RingCursor, AReaderStartedAfterANewFileReadsOnlyThatFilesFrames) {
    struct Case {
        std::uint64_t new_frames;
        std::uint64_t expected_first_frame;  // of the new file
    };
    // 1000 frames: all of them. 30000 frames (360000 bytes): 262144 bytes
    // before the end lies inside frame 8154, where the reader starts.
    for (const Case c : {Case{1000, 0}, Case{30000, 8154}}) {
        SCOPED_TRACE(c.new_frames);
        OwnShm shm(2 << 20, 2);
        audio::ShmRingWriter writer(*shm.mapping);
        const std::vector<float> old(2 * 3001, -1.0f);  // went to the file set aside
        writer.write(*shm.mapping, std::as_bytes(std::span(old)));
        writer.begin_file(*shm.mapping);
        audio::shm_store(shm.header().channels, std::uint16_t{3});
        std::vector<float> fresh(3 * c.new_frames);
        for (std::size_t i = 0; i < fresh.size(); ++i) fresh[i] = sample_at(i);
        writer.write(*shm.mapping, std::as_bytes(std::span(fresh)));

        auto buf = std::make_unique<dsp::ChunkBuffer>();
        std::atomic<std::uint64_t> overruns{0};
        RingCursor cursor;
        ASSERT_TRUE(cursor.start(*shm.mapping));
        cursor.drain(*shm.mapping, *buf, overruns);
        const auto got = buffered(*buf);
        EXPECT_EQ(got.size(), 3 * (c.new_frames - c.expected_first_frame));
        expect_stream_from(got, 3 * c.expected_first_frame);
    }
}

TEST(ShmReader, FollowsTheWriterAndKeepsItsPlaceWhileTheHeaderIsInvalid) {
    OwnShm shm(1 << 20, 2);
    auto buf = std::make_shared<dsp::ChunkBuffer>();
    auto overruns = std::make_shared<std::atomic<std::uint64_t>>(0);
    ShmReader reader(buf, overruns);
    reader.start(shm.mapping);
    std::uint64_t next = write_samples(*shm.mapping, 0, 4800);
    ASSERT_TRUE(tovu::test::poll_until([&] { return buf->written_bytes.load() == next * 4; }));

    audio::AudioShmHeader& h = shm.header();
    audio::shm_store(h.magic, 0u);
    std::this_thread::sleep_for(60ms);
    const std::uint64_t kept = read_pos(shm);
    next = write_samples(*shm.mapping, next, 4800);
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(read_pos(shm), kept);  // nothing read while invalid
    audio::shm_store(h.magic, audio::kAudioShmMagic);
    ASSERT_TRUE(tovu::test::poll_until([&] { return buf->written_bytes.load() == next * 4; }));
    expect_stream_from(buffered(*buf), 0);
    reader.stop();
    EXPECT_EQ(reader.mapping(), nullptr);
}

}  // namespace
}  // namespace tovu::rec::capture
