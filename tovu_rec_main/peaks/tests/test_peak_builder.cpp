#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "peaks/peak_builder.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"

namespace fs = std::filesystem;

using namespace tovu;
using namespace tovu::rec::peaks;
using tovu::dsp::PeakPair;

namespace {

// Interleaved frames of noise with a NaN now and then.
std::vector<float> noise(std::size_t frames, std::uint32_t channels, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> v(frames * channels);
    for (auto& x : v) x = (rng() % 997 == 0) ? std::numeric_limits<float>::quiet_NaN() : u(rng);
    return v;
}

void append_raw(const fs::path& raw, const std::vector<float>& v) {
    std::string bytes(reinterpret_cast<const char*>(v.data()), v.size() * 4);
    test::write_file(raw, (fs::exists(raw) ? test::read_file(raw) : std::string()) + bytes);
}

// The reference: min and max of each channel over each whole block of the
// raw file, written out with plain loops.
std::vector<std::vector<PeakPair>> reference(const fs::path& raw, std::uint32_t ch, std::uint64_t spp) {
    const std::string bytes = test::read_file(raw);
    const std::size_t frames = bytes.size() / (4 * ch);
    std::vector<float> s(frames * ch);
    std::memcpy(s.data(), bytes.data(), s.size() * 4);
    std::vector<std::vector<PeakPair>> out(ch);
    for (std::size_t b = 0; b + spp <= frames; b += spp) {
        for (std::uint32_t c = 0; c < ch; ++c) {
            float lo = 0, hi = 0;
            bool any = false;
            for (std::size_t f = b; f < b + spp; ++f) {
                const float x = s[f * ch + c];
                if (std::isnan(x)) continue;
                lo = any ? std::min(lo, x) : x;
                hi = any ? std::max(hi, x) : x;
                any = true;
            }
            out[c].push_back({lo, hi});
        }
    }
    return out;
}

// The pairs of the peak file, per channel.
std::vector<std::vector<PeakPair>> file_pairs(const fs::path& p) {
    auto store = read_overview_peaks(p);
    EXPECT_TRUE(store) << (store ? "" : store.error().to_string());
    return store ? store->channels : std::vector<std::vector<PeakPair>>{};
}

struct Rig {
    test::TempDir dir;
    fs::path raw = dir.path() / "session.raw";
    fs::path peaks = dir.path() / "sub" / "session_work.wpk";
    std::shared_ptr<LockedPeakStore> store = std::make_shared<LockedPeakStore>();
    std::shared_ptr<std::atomic<std::uint64_t>> epoch = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(true);

    PeakBuilderConfig config(std::uint32_t ch, std::uint64_t spp, std::optional<std::uint64_t> limit = {}) {
        return {peaks, raw, store, epoch, running, ch, spp, std::chrono::milliseconds(5), limit};
    }
    std::vector<std::vector<PeakPair>> store_pairs() {
        std::lock_guard lock(store->mutex);
        return store->store.channels;
    }
};

}  // namespace

TEST(PeakBuilder, PeaksEqualAnIndependentMinMaxOverEachBlock) {
    for (std::uint32_t ch : {1u, 2u, 3u}) {
        SCOPED_TRACE(ch);
        Rig rig;
        test::LogCapture logs;
        auto b = PeakBuilder::start(rig.config(ch, 200));
        ASSERT_TRUE(b);
        EXPECT_EQ(fs::file_size(rig.peaks), 20u);  // folder made, header written

        append_raw(rig.raw, noise(150, ch, 1));  // less than one peak
        b->cycle();
        EXPECT_EQ(fs::file_size(rig.peaks), 20u);

        // Grows by 1200 peaks and a half, with a torn trailing frame.
        append_raw(rig.raw, noise(1200 * 200 - 150 + 100, ch, 2));
        test::write_file(rig.raw, test::read_file(rig.raw) + "\x01\x02");
        b->cycle();
        EXPECT_EQ(b->written(), 1200u);
        const auto ref = reference(rig.raw, ch, 200);
        EXPECT_EQ(file_pairs(rig.peaks), ref);
        EXPECT_EQ(rig.store_pairs(), ref);

        append_raw(rig.raw, {});  // nothing new: nothing happens
        b->cycle();
        EXPECT_EQ(b->written(), 1200u);
    }
}

TEST(PeakBuilder, ResumesAMatchingFileAndCutsItsTornFrame) {
    Rig rig;
    append_raw(rig.raw, noise(10 * 100, 2, 3));
    {
        auto b = PeakBuilder::start(rig.config(2, 100));
        ASSERT_TRUE(b);
        b->cycle();
        ASSERT_EQ(b->written(), 10u);
    }
    // A crash in the middle of an append left half a frame behind.
    test::write_file(rig.peaks, test::read_file(rig.peaks) + std::string(9, '\x55'));
    rig.store->store = *read_overview_peaks(rig.peaks);  // what start-up loads
    append_raw(rig.raw, noise(5 * 100, 2, 4));

    test::LogCapture logs;
    auto b = PeakBuilder::start(rig.config(2, 100));
    ASSERT_TRUE(b);
    EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_rec_main::overview_peak_file", "resume@10 peaks"));
    EXPECT_EQ(fs::file_size(rig.peaks), 20u + 10 * 16);
    b->cycle();
    EXPECT_EQ(b->written(), 15u);
    const auto ref = reference(rig.raw, 2, 100);
    EXPECT_EQ(file_pairs(rig.peaks), ref);
    EXPECT_EQ(rig.store_pairs(), ref);
}

TEST(PeakBuilder, RecreatesAFileOfAnotherLayoutAndEmptiesTheLoadedStore) {
    struct Case {
        std::uint64_t spp;
        std::uint32_t ch;
    };
    for (const Case old : {Case{50, 2}, Case{100, 1}}) {
        Rig rig;
        append_raw(rig.raw, noise(800, 2, 5));
        {
            auto b = PeakBuilder::start(rig.config(old.ch, old.spp));
            b->cycle();
        }
        rig.store->store = *read_overview_peaks(rig.peaks);
        ASSERT_FALSE(rig.store->store.channels[0].empty());

        auto b = PeakBuilder::start(rig.config(2, 100));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->written(), 0u);
        EXPECT_EQ(*open_overview_peaks(rig.peaks), (PeakFileInfo{100, 2, 0}));
        {
            std::lock_guard lock(rig.store->mutex);
            EXPECT_EQ(rig.store->store.samples_per_peak, 100u);
            EXPECT_EQ(rig.store->store.channels, (std::vector<std::vector<PeakPair>>(2)));
        }
        b->cycle();
        EXPECT_EQ(rig.store_pairs(), reference(rig.raw, 2, 100));
    }
}

TEST(PeakBuilder, CleanupEpochAndShrinkingRawFileStartAnew) {
    Rig rig;
    append_raw(rig.raw, noise(1000, 1, 6));
    auto b = PeakBuilder::start(rig.config(1, 100));
    b->cycle();
    ASSERT_EQ(b->written(), 10u);

    test::LogCapture logs;
    rig.epoch->store(1);
    b->cycle();  // the reset cycle does nothing else
    EXPECT_FALSE(fs::exists(rig.peaks));
    EXPECT_EQ(rig.store_pairs(), (std::vector<std::vector<PeakPair>>(1)));
    EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_rec_main::overview_peak_file", "Cleanup-Epoch 1"));
    b->cycle();
    EXPECT_EQ(file_pairs(rig.peaks), reference(rig.raw, 1, 100));

    // A shorter raw file (a new recording in its place).
    fs::remove(rig.raw);
    append_raw(rig.raw, noise(450, 1, 7));
    b->cycle();
    EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_rec_main::overview_peak_file",
                              "Roh-Datei-Regression erkannt (avail=450)"));
    EXPECT_EQ(b->written(), 4u);
    EXPECT_EQ(file_pairs(rig.peaks), reference(rig.raw, 1, 100));
    EXPECT_EQ(rig.store_pairs(), reference(rig.raw, 1, 100));
}

TEST(PeakBuilder, CacheLimitBoundsTheStoreAndTheFileKeepsEverything) {
    Rig rig;
    const std::uint64_t limit = 64 * 16;  // 64 stereo pairs
    auto b = PeakBuilder::start(rig.config(2, 10, limit));
    // The store takes its room once: growing it cycle by cycle would leave
    // freed blocks behind in the heap while a session records for hours.
    std::vector<const PeakPair*> room;
    for (int step = 0; step < 6; ++step) {
        append_raw(rig.raw, noise(37 * 10, 2, 10 + step));
        b->cycle();
        std::lock_guard lock(rig.store->mutex);
        const auto& s = rig.store->store;
        if (room.empty())
            for (const auto& list : s.channels) room.push_back(list.data());
        for (std::size_t c = 0; c < s.channels.size(); ++c)
            EXPECT_EQ(s.channels[c].data(), room[c]) << "step " << step << ", channel " << c;
        EXPECT_LE(s.channels[0].size(), 64u);
        EXPECT_EQ(s.channels[0].size(), s.channels[1].size());
        EXPECT_EQ(s.cache_start + s.channels[0].size(), b->written());
    }
    const auto ref = reference(rig.raw, 2, 10);
    EXPECT_EQ(file_pairs(rig.peaks), ref);
    std::lock_guard lock(rig.store->mutex);
    const auto& s = rig.store->store;
    EXPECT_TRUE(std::equal(s.channels[0].begin(), s.channels[0].end(), ref[0].begin() + std::ptrdiff_t(s.cache_start)));
}

TEST(PeakBuilder, AFailedAppendIsCutBackToWholeFramesAndRetried) {
    // The file-size limit makes the second 512-peak chunk fail halfway: the
    // first chunk stays, the torn rest is cut off and written again later.
    Rig rig;
    append_raw(rig.raw, noise(1100 * 10, 2, 20));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        auto b = PeakBuilder::start(rig.config(2, 10));
        CHILD_CHECK(b.has_value());
        rlimit old{};
        CHILD_CHECK(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        rlimit lim = old;
        lim.rlim_cur = 20 + 700 * 16 + 5;
        CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &lim) == 0);
        b->cycle();
        CHILD_CHECK(b->written() == 512);
        CHILD_CHECK(fs::file_size(rig.peaks) == 20 + 512 * 16);
        {
            std::lock_guard lock(rig.store->mutex);
            CHILD_CHECK(rig.store->store.channels[0].size() == 512);
        }
        CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &old) == 0);
        b->cycle();
        CHILD_CHECK(b->written() == 1100);
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(file_pairs(rig.peaks), reference(rig.raw, 2, 10));
}

// A backlog read ahead on other threads: stereo, 200 frames a peak, several
// chunks and slices long and ending in a part of a peak.
constexpr std::uint64_t kLongPeaks = (kReadAheadBytes / (200 * 2 * 4)) * 3 / 2 + 7;
std::vector<float> long_backlog() {
    return noise(kLongPeaks * 200 + 137, 2, 40);
}

TEST(PeakBuilder, ALongCatchUpWritesTheBytesOfOneBuiltStepByStep) {
    Rig rig;
    const auto audio = long_backlog();
    append_raw(rig.raw, audio);
    auto b = PeakBuilder::start(rig.config(2, 200));
    b->cycle();
    EXPECT_EQ(b->written(), kLongPeaks);
    EXPECT_EQ(file_pairs(rig.peaks), reference(rig.raw, 2, 200));

    // The same audio arriving in live steps, each read on the builder's thread.
    Rig steps;
    auto s = PeakBuilder::start(steps.config(2, 200));
    const std::size_t step = 9600 * 2 + 31;  // 0.2 s and a part of a frame
    for (std::size_t at = 0; at < audio.size(); at += step) {
        const std::size_t n = std::min(step, audio.size() - at);
        std::ofstream(steps.raw, std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(audio.data() + at), static_cast<std::streamsize>(n * 4));
        s->cycle();
    }
    EXPECT_EQ(s->written(), kLongPeaks);
    EXPECT_EQ(test::read_file(rig.peaks), test::read_file(steps.peaks));
    EXPECT_EQ(rig.store_pairs(), steps.store_pairs());
}

TEST(PeakBuilder, AStopInALongCatchUpKeepsWholePeaksAndTheNextBuilderResumes) {
    Rig rig;
    append_raw(rig.raw, long_backlog());
    const auto ref = reference(rig.raw, 2, 200);
    std::uint64_t written = 0;
    {
        auto b = PeakBuilder::start(rig.config(2, 200));
        rig.running->store(false);  // the program ends while the builder catches up
        b->cycle();
        written = b->written();
    }
    // Its first chunk at most (none when the reader is slow), and whole.
    EXPECT_LE(written, kPeaksPerChunk);
    EXPECT_EQ(fs::file_size(rig.peaks), 20 + written * 16);
    auto first = file_pairs(rig.peaks);
    ASSERT_EQ(first.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_TRUE(std::equal(first[c].begin(), first[c].end(), ref[c].begin())) << "channel " << c;

    rig.running->store(true);
    auto b = PeakBuilder::start(rig.config(2, 200));
    b->cycle();
    EXPECT_EQ(file_pairs(rig.peaks), ref);
}

TEST(PeakBuilder, ARawFileCutShortDuringALongCatchUpIsBuiltAnew) {
    Rig rig;
    append_raw(rig.raw, long_backlog());
    auto b = PeakBuilder::start(rig.config(2, 200));
    // Cut while the catch-up reads, or just before or after it: what could
    // not be read counts as silence, and the next cycle sees the shorter file.
    std::thread cut([&] { fs::resize_file(rig.raw, 450 * 2 * 4); });
    b->cycle();
    cut.join();
    b->cycle();
    EXPECT_EQ(b->written(), 2u);
    EXPECT_EQ(file_pairs(rig.peaks), reference(rig.raw, 2, 200));
    EXPECT_EQ(rig.store_pairs(), reference(rig.raw, 2, 200));
}

TEST(PeakBuilder, ThreadRunsUntilRunningIsCleared) {
    Rig rig;
    append_raw(rig.raw, noise(2000, 2, 30));
    std::thread t(build_peak_file, rig.config(2, 100));
    ASSERT_TRUE(test::poll_until([&] {
        std::lock_guard lock(rig.store->mutex);
        return rig.store->store.channels.size() == 2 && rig.store->store.channels[0].size() == 20;
    }));
    rig.running->store(false);
    t.join();
    EXPECT_EQ(file_pairs(rig.peaks), reference(rig.raw, 2, 100));

    // A peak file that can be neither opened nor created ends the thread at once.
    Rig bad;
    auto c = bad.config(1, 10);
    c.peak_path = "/proc/no/such/place.wpk";
    build_peak_file(c);
}
