// Whole-file analysis in slices: every frame once, with the frames around a
// slice that its analysis needs, and the same results as one pass.
#include "tovu/dsp/file_slices.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/dsp/classify.hpp"
#include "tovu/dsp/loudness.hpp"

using namespace tovu;
using namespace tovu::dsp;

namespace {

std::vector<float> noise(std::size_t samples, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> n(0.0f, 0.2f);
    std::vector<float> x(samples);
    for (std::size_t i = 0; i < samples; ++i) x[i] = n(rng) * (1.0f + 0.8f * std::sin(static_cast<float>(i) * 1e-4f));
    return x;
}

std::filesystem::path write_raw(const test::TempDir& dir, const std::vector<float>& x, const std::string& tail = {}) {
    const auto path = dir.path() / "session.raw";
    test::write_file(path, test::raw_bytes(x) + tail);
    return path;
}

}  // namespace

TEST(FileSlices, EveryFrameOnceWithItsLeadAndTrail) {
    test::TempDir dir;
    const std::uint32_t c = 3;
    std::vector<float> x(c * 10'000);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i);
    const auto path = write_raw(dir, x, "\x01\x02");  // a torn last frame: left out

    // The same slices of the file and of its frames in memory.
    for (const bool in_memory : {false, true})
        for (unsigned threads : {1u, 8u}) {
            SCOPED_TRACE(std::string(in_memory ? "in memory" : "from the file") + ", threads " +
                         std::to_string(threads));
            // 10 000 frames in slices of 3 000: the rest of 1 000 is joined to the last.
            SliceOptions o{c, 3000, 5, 7, threads};
            std::mutex m;
            std::vector<FileSlice> seen;
            const auto each = [&](const std::function<void(const FileSlice&)>& fn) -> Result<std::size_t> {
                if (in_memory) return for_each_slice(x, o, fn);
                return for_each_file_slice(path, o, fn);
            };
            const auto n = each([&](const FileSlice& s) {
                // Lead, slice and trail are the file's frames around the slice.
                const std::uint64_t from = s.first_frame - s.lead;
                for (std::size_t i = 0; i < s.samples.size(); ++i)
                    ASSERT_EQ(s.samples[i], static_cast<float>(from * c + i));
                std::lock_guard lock(m);
                seen.push_back(s);
            });
            ASSERT_TRUE(n.has_value());
            EXPECT_EQ(*n, 3u);
            std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
            ASSERT_EQ(seen.size(), 3u);
            EXPECT_EQ(seen[0].first_frame, 0u);
            EXPECT_EQ(seen[0].lead, 0u);
            EXPECT_EQ(seen[0].samples.size(), (3000u + 7u) * c);
            EXPECT_EQ(seen[1].first_frame, 3000u);
            EXPECT_EQ(seen[1].lead, 5u);
            EXPECT_EQ(seen[2].first_frame, 6000u);
            EXPECT_EQ(seen[2].frames, 4000u);
            EXPECT_EQ(seen[2].samples.size(), (4000u + 5u) * c);  // no frames after the end
        }
    // A rest of at least half a slice is a slice of its own.
    const auto n = for_each_file_slice(path, {c, 4000, 0, 0, 2}, [](const FileSlice&) {});
    EXPECT_EQ(n.value_or(0), 3u);
    EXPECT_FALSE(for_each_file_slice(dir.path() / "missing.raw", {}, [](const FileSlice&) {}).has_value());
}

// Slices far larger than the pieces the reader thread reads them in, their
// sizes no multiple of anything, arrive whole and in place.
TEST(FileSlices, LargeSlicesFromTheReaderThreadArriveWhole) {
    test::TempDir dir;
    const std::uint32_t c = 3;
    std::vector<float> x(c * 100'003);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i);
    const auto path = write_raw(dir, x);
    std::size_t frames = 0;
    const auto n = for_each_file_slice(path, {c, 12'345, 5, 7, 1}, [&](const FileSlice& s) {
        const std::uint64_t from = s.first_frame - s.lead;
        for (std::size_t i = 0; i < s.samples.size(); ++i) ASSERT_EQ(s.samples[i], static_cast<float>(from * c + i));
        frames += s.frames;
    });
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(*n, 8u);
    EXPECT_EQ(frames, 100'003u);
}

// The frame analysis of a file measured slice by slice on eight threads,
// each slice with the frames before and after it that its first and last
// frames need, equals the one-pass values exactly.
TEST(FileSlices, SlicedAnalysisEqualsOnePass) {
    test::TempDir dir;
    const std::uint32_t c = 2, rate = 48000;
    std::vector<float> x = noise(c * 700'001, 17);
    for (float& v : x) v *= 0.05f;
    // The loudest moments straddle the slice borders (multiples of 30 000
    // frames): two equal samples, the last before a border and the first
    // after it.
    for (std::size_t border = 30'000; border < 700'000; border += 30'000)
        for (std::size_t ch = 0; ch < c; ++ch) x[(border - 1) * c + ch] = x[border * c + ch] = 0.7f;
    const auto path = write_raw(dir, x);

    std::vector<float> first(x.size() / c);
    for (std::size_t f = 0; f < first.size(); ++f) first[f] = x[f * c];
    const dsp::FrameFeatures whole_frames = dsp::analyse_frames(first, rate, 1);

    // Frames by their start, in slices of whole hops.
    const std::uint64_t hop = dsp::kFrameHop;
    std::vector<dsp::FrameFeatures> parts(64);
    const auto n = for_each_file_slice(path, {c, 40 * hop, hop, hop, 8}, [&](const FileSlice& s) {
        parts[s.index] = slice_frame_features(s, c, 0, rate);
    });
    ASSERT_TRUE(n.has_value());
    dsp::FrameFeatures joined;
    for (std::size_t i = 0; i < *n; ++i) joined.append(parts[i]);
    EXPECT_EQ(joined.rms, whole_frames.rms);
    EXPECT_EQ(joined.spectral_flux, whole_frames.spectral_flux);
    EXPECT_EQ(joined.pitch_steady, whole_frames.pitch_steady);
}

// The whole-file measurements equal one meter pushed with the file's frames
// (the true peak: one measurement of all of them), bit for bit, on any number
// of threads and at any length: shorter than a segment's warm-up, a whole
// number of segments, a partial last segment, a torn last frame; the loudest
// moment straddling the border of two of the file's slices.
TEST(FileSlices, FileMeasurementsEqualOneMeter) {
    test::TempDir dir;
    const std::uint32_t c = 2, rate = 48000;
    const std::uint64_t segment = dsp::IntegratedLoudnessMeter(c, rate).segment_frames();
    for (const std::uint64_t frames : {std::uint64_t{3000}, 6 * segment, 13 * segment + 4321, std::uint64_t{700'001}}) {
        SCOPED_TRACE(frames);
        std::vector<float> x = noise(c * frames, 23);
        // Loud stretches and quiet ones for the gates.
        for (std::size_t i = 0; i < x.size(); ++i) x[i] *= (i / 96'000) % 3 == 0 ? 0.001f : 1.0f;
        if (frames > 131'073) x[131'071 * c] = x[131'072 * c] = 1.5f;
        const auto path = write_raw(dir, x, "\x01");
        dsp::IntegratedLoudnessMeter meter(c, rate);
        meter.push(x);
        const float peak = dsp::exact_true_peak(x, c, 1);
        for (unsigned threads : {1u, 3u, 8u}) {
            SCOPED_TRACE(threads);
            const auto lufs = file_integrated_loudness(path, c, rate, threads);
            ASSERT_TRUE(lufs.has_value());
            EXPECT_EQ(*lufs, meter.lufs());
            const auto tp = file_true_peak(path, c, threads);
            ASSERT_TRUE(tp.has_value());
            EXPECT_EQ(*tp, peak);
        }
    }
    EXPECT_FALSE(file_integrated_loudness(dir.path() / "missing.raw", c, rate).has_value());
    EXPECT_FALSE(file_true_peak(dir.path() / "missing.raw", c).has_value());
}

// Stretches of a file measured as the stream they make joined: the frames on
// both sides of a join count (a crest that only the joined frames make is
// found, where the file's slices meet), stretches in any order, one
// running past the file's end cut there and one starting past it left out;
// equal to one measurement of the joined frames on any number of threads.
TEST(FileSlices, TheTruePeakOfStretchesIsThatOfTheirFramesJoined) {
    test::TempDir dir;
    const std::uint32_t c = 2;
    const std::uint64_t frames = 400'000;
    std::vector<float> x = noise(c * frames, 5);
    for (float& v : x) v *= 0.1f;
    // Eight frames of +0.9 at the end of one stretch and eight of -0.9 at
    // the start of the next: joined, a step twice as high as either makes
    // with the silence beside it alone, which swings further past its
    // samples.
    const auto hold = [&](std::uint64_t frame, float v) {
        for (std::uint32_t ch = 0; ch < c; ++ch) x[frame * c + ch] = v;
    };
    const std::vector<FileFrames> stretches = {
        {250'000, 131'072}, {10'000, 60'000}, {392'000, 50'000}, {frames + 3, 10}};
    for (std::uint64_t i = 0; i < 8; ++i) {
        hold(250'000 + 131'072 - 8 + i, 0.9f);  // joined: the border of the first two slices
        hold(10'000 + i, -0.9f);
    }
    const auto path = write_raw(dir, x, "\x01");
    std::vector<float> joined;
    std::vector<std::vector<float>> apart;
    for (const FileFrames& f : stretches) {
        if (f.first >= frames) continue;
        const auto from = x.begin() + static_cast<std::ptrdiff_t>(f.first * c);
        const auto to = x.begin() + static_cast<std::ptrdiff_t>(std::min(frames, f.first + f.frames) * c);
        joined.insert(joined.end(), from, to);
        apart.emplace_back(from, to);
    }
    ASSERT_EQ(joined.size(), c * (131'072 + 60'000 + 8'000));
    const float peak = exact_true_peak(joined, c, 1);
    float apart_peak = 0.0f;
    for (const auto& a : apart) apart_peak = std::max(apart_peak, exact_true_peak(a, c, 1));
    EXPECT_GT(peak, apart_peak * 1.03f) << apart_peak;
    for (unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        const auto tp = file_true_peak(path, c, stretches, threads);
        ASSERT_TRUE(tp.has_value());
        EXPECT_EQ(*tp, peak);
    }
    // Of every frame, the whole file's.
    const std::vector<FileFrames> all = {{0, frames}};
    EXPECT_EQ(file_true_peak(path, c, all, 8), file_true_peak(path, c, 8));
    EXPECT_FALSE(file_true_peak(dir.path() / "missing.raw", c, stretches).has_value());
}

// One thread: the slices in file order on the calling thread. A stop request
// ends the reading; the slices read before it are handed over.
TEST(FileSlices, OneThreadInOrderAndAStopEndsTheReading) {
    test::TempDir dir;
    const auto path = write_raw(dir, noise(2 * 64'000, 3));
    const auto caller = std::this_thread::get_id();
    std::vector<std::size_t> order;
    auto n = for_each_file_slice(path, {2, 1000, 0, 0, 1}, [&](const FileSlice& s) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        order.push_back(s.index);
    });
    ASSERT_EQ(n.value_or(0), 64u);
    for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i);

    for (unsigned threads : {1u, 4u}) {
        std::stop_source stop;
        std::atomic<std::size_t> seen{0};
        n = for_each_file_slice(path, {2, 1000, 0, 0, threads, stop.get_token()}, [&](const FileSlice&) {
            if (++seen == 10) stop.request_stop();
        });
        ASSERT_TRUE(n.has_value());
        EXPECT_EQ(*n, seen.load());
        EXPECT_LT(*n, 64u);
        EXPECT_GE(*n, 10u);
    }
}
