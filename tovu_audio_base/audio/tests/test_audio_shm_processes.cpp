// The ring between two real processes: the writer runs in a forked child that
// opens the object by name, the reader in the test process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "tovu/audio/audio_shm.hpp"

namespace tovu {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kTotalNumbers = 8u << 20;  // 32 MiB of stream

// Block sizes in samples the writer cycles through (the reader's buffer
// sizes are different ones, so the two never line up).
constexpr std::uint32_t kBlockSamples[] = {1, 509, 2048, 3, 1021, 4093, 64, 777};
constexpr std::size_t kReadBytes[] = {4, 2050, 16384, 333, 65536, 12};

// A forked writer; killed and reaped when the test ends early.
class WriterProcess {
public:
    template <class Body>
    explicit WriterProcess(Body body) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[1]);
            char go = 0;
            if (::read(fds[0], &go, 1) != 1) ::_exit(3);
            ::_exit(body());
        }
        ::close(fds[0]);
        start_fd_ = fds[1];
    }
    ~WriterProcess() {
        if (start_fd_ >= 0) ::close(start_fd_);
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    void start() {
        char go = 1;
        ASSERT_EQ(::write(start_fd_, &go, 1), 1);
    }
    // True once the writer has ended; its exit status is then in status().
    bool finished() {
        if (reaped_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            status_ = status;
        }
        return reaped_;
    }
    int status() const { return status_; }

private:
    pid_t pid_ = -1;
    int start_fd_ = -1;
    bool reaped_ = false;
    int status_ = -1;
};

// Writes kTotalNumbers consecutive 32-bit numbers through the ring. For the
// first `lossless` numbers it holds back while the reader has no room, so
// nothing may be lost; after that it runs at full speed.
int write_numbers(const std::string& name, std::uint64_t lossless) {
    auto shm = audio::open_shm(name);
    if (!shm) return 10;
    const std::uint64_t keep = shm->ring_capacity() - 4;
    audio::AudioShmHeader& h = shm->header();
    std::vector<std::byte> block;
    std::uint64_t next = 0;
    auto deadline = Clock::now() + std::chrono::seconds(60);
    for (std::size_t i = 0; next < kTotalNumbers; ++i) {
        std::uint64_t count =
            std::min<std::uint64_t>(kBlockSamples[i % std::size(kBlockSamples)], kTotalNumbers - next);
        block.resize(count * 4);
        for (std::uint64_t k = 0; k < count; ++k) {
            auto v = static_cast<std::uint32_t>(next + k);
            std::memcpy(block.data() + k * 4, &v, 4);
        }
        while (next < lossless && audio::shm_load(h.write_pos) + block.size() - audio::shm_load(h.read_pos) > keep) {
            if (Clock::now() > deadline) return 11;
            std::this_thread::yield();
        }
        if (audio::shm_ring_write(*shm, block) != block.size()) return 12;
        next += count;
    }
    return 0;
}

class ShmProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        name_ = fmt::format("tovu_test_ring_{}_{}", ::getpid(), ::testing::UnitTest::GetInstance()->random_seed());
    }
    void TearDown() override { ::shm_unlink(name_.c_str()); }
    std::string name_;
};

TEST_F(ShmProcessTest, EveryByteArrivesOnceAndInOrderWhenTheReaderKeepsUp) {
    auto shm = audio::create_shm(name_, audio::kAudioShmHeaderSize + 65536);
    ASSERT_TRUE(shm.has_value());
    audio::write_audio_shm_header(*shm, {});
    WriterProcess writer([&] { return write_numbers(name_, kTotalNumbers); });
    writer.start();

    std::vector<std::byte> buf(65536);
    std::uint64_t expected = 0;
    auto deadline = Clock::now() + std::chrono::seconds(60);
    for (std::size_t i = 0; expected < kTotalNumbers; ++i) {
        ASSERT_LT(Clock::now(), deadline) << "stuck at number " << expected;
        std::size_t n = audio::shm_ring_read(*shm, std::span(buf).first(kReadBytes[i % std::size(kReadBytes)]));
        ASSERT_EQ(n % 4, 0u);
        for (std::size_t k = 0; k < n; k += 4) {
            std::uint32_t v;
            std::memcpy(&v, buf.data() + k, 4);
            ASSERT_EQ(v, static_cast<std::uint32_t>(expected)) << "stream byte " << expected * 4;
            ++expected;
        }
        if (n == 0) std::this_thread::yield();
    }
    while (!writer.finished()) std::this_thread::yield();
    EXPECT_TRUE(WIFEXITED(writer.status()) && WEXITSTATUS(writer.status()) == 0) << writer.status();
    EXPECT_EQ(audio::shm_load(shm->header().overrun_count), 0u);
    EXPECT_EQ(audio::shm_load(shm->header().write_pos), kTotalNumbers * 4);
    EXPECT_EQ(audio::shm_load(shm->header().read_pos), kTotalNumbers * 4);
}

TEST_F(ShmProcessTest, StalledReaderCountsOverrunsAndNeverGetsAByteTwiceOrOverwritten) {
    constexpr std::uint64_t capacity = 262144;
    // Lossless up to the stall, so the reader surely gets that far; from
    // then on the writer races the reader at full speed.
    constexpr std::uint64_t kStallAt = 262144;
    auto shm = audio::create_shm(name_, audio::kAudioShmHeaderSize + capacity);
    ASSERT_TRUE(shm.has_value());
    audio::write_audio_shm_header(*shm, {});
    audio::AudioShmHeader& h = shm->header();
    WriterProcess writer([&] { return write_numbers(name_, kStallAt); });
    writer.start();

    std::vector<std::byte> buf(65536);
    std::uint64_t numbers_read = 0;
    std::uint64_t gaps = 0;
    std::int64_t last = -1;
    bool stalled = false;
    auto deadline = Clock::now() + std::chrono::seconds(60);
    for (std::size_t i = 0;; ++i) {
        ASSERT_LT(Clock::now(), deadline);
        bool done = writer.finished();
        if (!stalled && numbers_read >= kStallAt) {
            // Stop reading until the writer is two rings ahead.
            stalled = true;
            const std::uint64_t at = audio::shm_load(h.read_pos);
            while (audio::shm_load(h.write_pos) < at + 2 * capacity && !writer.finished()) std::this_thread::yield();
        }
        std::size_t n = audio::shm_ring_read(*shm, std::span(buf).first(kReadBytes[i % std::size(kReadBytes)]));
        if (n == 0 && done) break;
        ASSERT_EQ(n % 4, 0u);
        for (std::size_t k = 0; k < n; k += 4) {
            std::uint32_t v;
            std::memcpy(&v, buf.data() + k, 4);
            // One read hands out one unbroken piece of the stream; a jump is
            // allowed only between reads, and only forward.
            if (k > 0) {
                ASSERT_EQ(v, last + 1) << "torn piece at read " << i;
            } else {
                ASSERT_GT(static_cast<std::int64_t>(v), last) << "byte handed out twice at read " << i;
                if (static_cast<std::int64_t>(v) != last + 1) ++gaps;
            }
            last = v;
            ++numbers_read;
        }
    }
    EXPECT_TRUE(WIFEXITED(writer.status()) && WEXITSTATUS(writer.status()) == 0) << writer.status();
    EXPECT_TRUE(stalled);
    EXPECT_EQ(last, static_cast<std::int64_t>(kTotalNumbers) - 1);  // drained to the very end
    const std::uint32_t overruns = audio::shm_load(h.overrun_count);
    EXPECT_GE(gaps, 1u);
    EXPECT_LE(gaps, overruns);  // nothing is skipped without an overrun
    EXPECT_LT(numbers_read, kTotalNumbers);
    EXPECT_EQ(audio::shm_load(h.read_pos), kTotalNumbers * 4);
}

}  // namespace
}  // namespace tovu
