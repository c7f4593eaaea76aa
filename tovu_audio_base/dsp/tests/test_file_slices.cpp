// Whole-file analysis in slices: every frame once, with the frames around a
// slice that its analysis needs, and the same results as one pass.
#include "tovu/dsp/file_slices.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>
#include <string>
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

    for (unsigned threads : {1u, 8u}) {
        // 10 000 frames in slices of 3 000: the rest of 1 000 is joined to the last.
        SliceOptions o{c, 3000, 5, 7, threads};
        std::mutex m;
        std::vector<FileSlice> seen;
        const auto n = for_each_file_slice(path, o, [&](const FileSlice& s) {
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

// True peak and frame analysis of a file measured slice by slice on eight
// threads, each slice with the frames before it that its filter or first
// frame needs, equal the one-pass values exactly.
TEST(FileSlices, SlicedAnalysisEqualsOnePass) {
    test::TempDir dir;
    const std::uint32_t c = 2, rate = 48000;
    std::vector<float> x = noise(c * 700'001, 17);
    for (float& v : x) v *= 0.05f;
    // The loudest moments straddle the slice borders (multiples of 30 000
    // frames): two equal samples, the last before a border and the first
    // after it, whose true peak lies between them, well above either; a
    // slice without the frames before it cannot see it.
    for (std::size_t border = 30'000; border < 700'000; border += 30'000)
        for (std::size_t ch = 0; ch < c; ++ch) x[(border - 1) * c + ch] = x[border * c + ch] = 0.7f;
    const auto path = write_raw(dir, x);

    const float whole_peak = loudness::measure_true_peak(x, c, true, 1);
    std::vector<float> first(x.size() / c);
    for (std::size_t f = 0; f < first.size(); ++f) first[f] = x[f * c];
    const analysis::FrameFeatures whole_frames = analysis::analyse_frames(first, rate, 1);

    for (std::uint64_t slice : {std::uint64_t{30'000}, std::uint64_t{60'000}}) {
        std::mutex m;
        float peak = 0.0f;
        const auto n = for_each_file_slice(path, {c, slice, 23, 0, 8}, [&](const FileSlice& s) {
            loudness::TruePeakMeter meter(c, true, 1);
            meter.prime(s.samples.first(static_cast<std::size_t>(s.lead * c)));
            meter.push(s.samples.subspan(static_cast<std::size_t>(s.lead * c)));
            std::lock_guard lock(m);
            peak = std::max(peak, meter.peak());
        });
        ASSERT_TRUE(n.has_value());
        EXPECT_EQ(peak, whole_peak) << "slices of " << slice;
    }

    // Frames by their start, in slices of whole hops.
    const std::uint64_t hop = analysis::kFrameHop;
    std::vector<analysis::FrameFeatures> parts(64);
    const auto n = for_each_file_slice(path, {c, 40 * hop, hop, hop, 8}, [&](const FileSlice& s) {
        parts[s.index] = slice_frame_features(s, c, 0, rate);
    });
    ASSERT_TRUE(n.has_value());
    analysis::FrameFeatures joined;
    for (std::size_t i = 0; i < *n; ++i) joined.append(parts[i]);
    EXPECT_EQ(joined.rms, whole_frames.rms);
    EXPECT_EQ(joined.spectral_flux, whole_frames.spectral_flux);
    EXPECT_EQ(joined.pitch_steady, whole_frames.pitch_steady);
}
