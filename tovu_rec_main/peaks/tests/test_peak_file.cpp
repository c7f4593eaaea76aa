/*
 * Checks the peak file functions against files built byte by byte and against literal expected
 * values. Bad headers, torn frames and a named pipe go through the readers, a created file is
 * compared with the raw layout, and a byte budget must keep the newest peaks. Each test that
 * touches files works in its own temporary folder. The last test covers the rounding arithmetic
 * and needs no file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "peaks/peak_file.hpp"
#include "test_support/test_env.hpp"

namespace fs = std::filesystem;

using namespace tovu;
using namespace tovu::rec::peaks;
using tovu::dsp::PeakPair;

namespace {

// Builds the 20 bytes without create_peak_file, so the readers are tested independently of the
// writer and can be given headers it would not normally produce. The first 4 characters of magic
// are copied without its terminator.
std::string header(const char* magic, std::uint64_t spp, std::uint32_t channels) {
    std::string h(20, '\0');
    std::memcpy(h.data(), magic, 4);
    const std::uint32_t version = 7;  // readers ignore the version
    std::memcpy(h.data() + 4, &version, 4);
    std::memcpy(h.data() + 8, &spp, 8);
    std::memcpy(h.data() + 16, &channels, 4);
    return h;
}

// The values go in file order: min and max of channel 0, then of channel 1, then the next frame.
std::string frames(const std::vector<float>& values) {
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
}

}  // namespace

TEST(PeakFile, ProbeAndReadOfGoodAndBadFiles) {
    test::TempDir dir;
    const std::string body2 = frames({-0.5f, 0.5f, -0.25f, 0.25f, -1.0f, 1.0f, 0.0f, 0.125f});  // 2 frames, 2 channels
    struct Case {
        const char* name;
        std::string bytes;
        bool probe_ok;
        std::uint64_t probe_count;
        std::string error;  // expected message of both operations when failing
    };
    // An empty error on a failing case means that the two readers word it differently or that its
    // text is checked separately below. The huge channel count must be refused from the header
    // alone, before lists of that size are made.
    const Case cases[] = {
        {"19 bytes", header("TOVP", 200, 2).substr(0, 19), false, 0, ""},
        {"wrong magic", header("TOVX", 200, 2) + body2, false, 0, "magic"},
        {"zero channels", header("TOVP", 200, 0) + body2, false, 0, "nch == 0"},
        {"header only", header("TOVP", 200, 2), true, 0, ""},
        {"two frames", header("TOVP", 200, 2) + body2, true, 2, ""},
        {"partial last frame", header("TOVP", 200, 2) + body2 + std::string(3, '\x7f'), true, 2, ""},
        {"absurd channel count", header("TOVP", 200, 0x40000000u), false, 0, "Kanäle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir.path() / "x.opk";
        test::write_file(p, c.bytes);
        const auto info = open_overview_peaks(p);
        // Both results must agree with probe_ok before the branches below use a value or an error.
        ASSERT_EQ(info.has_value(), c.probe_ok);
        const auto store = read_overview_peaks(p);
        ASSERT_EQ(store.has_value(), c.probe_ok);
        if (c.probe_ok) {
            EXPECT_EQ(*info, (PeakFileInfo{200, 2, c.probe_count}));
            ASSERT_EQ(store->channels.size(), 2u);
            EXPECT_EQ(store->samples_per_peak, 200u);
            EXPECT_EQ(store->cache_start, 0u);
            EXPECT_EQ(store->channels[0].size(), c.probe_count);
            if (c.probe_count == 2) {
                // Frame 0 is (-0.5, 0.5), (-0.25, 0.25) and frame 1 is (-1, 1), (0, 0.125), so
                // each channel takes every second pair of body2.
                EXPECT_EQ(store->channels[0], (std::vector<PeakPair>{{-0.5f, 0.5f}, {-1.0f, 1.0f}}));
                EXPECT_EQ(store->channels[1], (std::vector<PeakPair>{{-0.25f, 0.25f}, {0.0f, 0.125f}}));
            }
        } else if (!c.error.empty()) {
            EXPECT_NE(info.error().message().find(c.error), std::string::npos) << info.error().message();
            // Only the probe names the magic; the full read answers with its combined message,
            // checked below.
            if (c.error != "magic") {
                EXPECT_NE(store.error().message().find(c.error), std::string::npos) << store.error().message();
            }
        }
        if (c.error == "magic" || std::string(c.name) == "19 bytes") {
            EXPECT_EQ(store.error().message(), "ungültige/zu kurze opk-Datei");
        }
    }
    EXPECT_FALSE(open_overview_peaks(dir.path() / "missing.opk"));
}

// A named pipe in a peak file's place (nothing writes to it) is refused at
// once by every reader instead of holding the view's thread.
TEST(PeakFile, ANamedPipeInItsPlaceIsRefusedWithoutWaiting) {
    test::TempDir dir;
    const fs::path p = dir.path() / "session_overview.opk";
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
    // Runs on another thread so that a reader that hangs can be noticed. The chain stops at the
    // first reader that accepts the pipe, and the result is then false.
    auto reads = std::async(std::launch::async, [&] {
        return !open_overview_peaks(p) && !read_overview_peaks(p) && !read_channel_peaks(p, 0, 0, 10);
    });
    if (reads.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Not a fatal assertion: leaving the test now would block in the destructor of the future,
        // which waits for the thread.
        ADD_FAILURE() << "a reader waited on the pipe";
        // Writers that come and go let waiting readers on, so the test ends.
        while (reads.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            // Without a reader on the pipe this open fails at once instead of waiting, and the
            // loop simply tries again.
            const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    EXPECT_TRUE(reads.get());
}

TEST(PeakFile, CreateWritesTheHeaderAndAppends) {
    test::TempDir dir;
    const fs::path p = dir.path() / "s_work.wpk";
    // These 24 bytes are longer than the header. Without truncation the appended frame would end
    // at byte 48, not at the 44 expected below.
    test::write_file(p, "old content that must go");
    {
        // The inner block closes the file before it is read back.
        auto f = create_peak_file(p, 200, 3);
        ASSERT_TRUE(f) << f.error().to_string();
        const std::vector<float> one = {-1, 1, -2, 2, -3, 3};
        // One frame of 3 channels is 3 * 2 * 4 = 24 bytes, and it must land behind the header
        // although nothing here seeks.
        ASSERT_EQ(::write(f->fd(), one.data(), 24), 24);
    }
    const std::string bytes = test::read_file(p);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "TOVP");
    std::uint32_t version = 0, channels = 0;
    std::uint64_t spp = 0;
    std::memcpy(&version, bytes.data() + 4, 4);
    std::memcpy(&spp, bytes.data() + 8, 8);
    std::memcpy(&channels, bytes.data() + 16, 4);
    EXPECT_EQ(version, 1u);
    EXPECT_EQ(spp, 200u);
    EXPECT_EQ(channels, 3u);
    EXPECT_EQ(open_overview_peaks(p)->peak_count, 1u);
    // A missing folder is an error; create_peak_file does not make it.
    EXPECT_FALSE(create_peak_file(dir.path() / "no" / "such" / "dir.wpk", 1, 1));
}

TEST(PeakFile, ReadWithinABudgetKeepsTheNewestPeaks) {
    test::TempDir dir;
    const fs::path p = dir.path() / "w.wpk";
    std::vector<float> body;
    for (int i = 0; i < 100; ++i) {
        // Peak i holds (-i, i), so a value read back shows which peak it came from.
        body.push_back(-static_cast<float>(i));
        body.push_back(static_cast<float>(i));
    }
    test::write_file(p, header("TOVP", 10, 1) + frames(body));
    const auto all = read_overview_peaks(p);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->channels[0].size(), 100u);

    // 240 bytes at 8 bytes per mono pair leave peaks 70 to 99 in memory.
    const auto limited = read_overview_peaks(p, 30 * 8);  // room for 30 pairs
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->cache_start, 70u);
    ASSERT_EQ(limited->channels[0].size(), 30u);
    // The first and last pairs together show that the read began at the right offset and reached
    // the end of the file.
    EXPECT_EQ(limited->channels[0].front(), (PeakPair{-70.0f, 70.0f}));
    EXPECT_EQ(limited->channels[0].back(), (PeakPair{-99.0f, 99.0f}));
}

TEST(PeakFile, WorkSamplesPerPeakFollowsTheRate) {
    EXPECT_EQ(work_samples_per_peak(48000), 200u);
    EXPECT_EQ(work_samples_per_peak(44100), 200u);  // ceil(137.8) = 138 → 200
    // 96000 * 5 / 800 is 600, and half of it is 300.
    EXPECT_EQ(work_samples_per_peak(96000), 500u);  // 300 → 500
    EXPECT_EQ(work_samples_per_peak(8000), 50u);    // 25 → 50
    // Rate 0 must still give a usable block length, not 0.
    EXPECT_EQ(work_samples_per_peak(0), 1u);
    EXPECT_EQ(round_up_1_2_5(0), 1u);
    EXPECT_EQ(round_up_1_2_5(400), 500u);
    // 600 lies above 5 * 100, so the result moves on to the next power of ten.
    EXPECT_EQ(round_up_1_2_5(600), 1000u);
    // A value already in the series stays as it is; one more moves to the next step.
    EXPECT_EQ(round_up_1_2_5(1000), 1000u);
    EXPECT_EQ(round_up_1_2_5(1001), 2000u);
    // No step of the series at or above this fits in 64 bits, so the result stops at the largest
    // value.
    EXPECT_EQ(round_up_1_2_5(UINT64_MAX), UINT64_MAX);
}
