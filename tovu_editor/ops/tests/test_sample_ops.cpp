/*
 * Pins the edge behaviour of the sample operations on short buffers whose results can be worked
 * out by hand. The range operations return an edit as a value and leave the store they read
 * unchanged; one test then applies such an edit to a second store to check the length and the
 * join. The two searches, for silent runs and for zero crossings, are checked on ties, thresholds,
 * channel layout and positions past the end. Positions count frames, while the stores hold
 * interleaved samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ops/sample_ops.hpp"

using namespace tovu::editor;

namespace {

SampleStore store(std::vector<float> v) {
    return SampleStore(std::move(v));
}

}  // namespace

TEST(SampleOps, ChannelMaskAndCrossfadeLength) {
    EXPECT_EQ(channel_mask(0, 2), (std::vector<bool>{true, true}));
    EXPECT_EQ(channel_mask(1, 2), (std::vector<bool>{true, false}));
    EXPECT_EQ(channel_mask(2, 2), (std::vector<bool>{false, true}));
    // A target above 1 picks index 1, so 7 on three channels acts like 2. On mono there is no
    // index 1 and the mask is all false.
    EXPECT_EQ(channel_mask(7, 3), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(channel_mask(2, 1), (std::vector<bool>{false}));
    EXPECT_EQ(channel_mask(0, 0), (std::vector<bool>{true}));

    EXPECT_EQ(crossfade_frames(48000, 10.0f), 480u);
    EXPECT_EQ(crossfade_frames(44100, -5.0f), 0u);
    EXPECT_EQ(crossfade_frames(1000, 2.5f), 3u);  // 2.5 rounds away from zero
    // Results too large for a Frame saturate at its maximum, and NaN on the next line gives 0.
    EXPECT_EQ(crossfade_frames(4000000000u, 1e30f), std::numeric_limits<Frame>::max());
    EXPECT_EQ(crossfade_frames(48000, std::nanf("")), 0u);
}

TEST(SampleOps, GainMultipliesExactlyTheMaskedSamples) {
    const SampleStore s = store({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
    // Target 2 on one channel masks nothing in, so the edit must put back exactly the bits it
    // removes.
    const auto right_on_mono = std::get<Replace>(gain_range(s, 1, 0, 6, 2.0f, 2));
    EXPECT_TRUE(right_on_mono.inserted.same_bits(right_on_mono.removed));

    // The end 99 is clamped to the store's three stereo frames, leaving frames 1 and 2, which are
    // four samples. The NaN factor exposes a right channel that is multiplied at all, since its
    // samples would turn to NaN too.
    const auto left = std::get<Replace>(gain_range(s, 2, 1, 99, std::nanf(""), 1));
    EXPECT_EQ(left.at_frame, 1u);
    const auto v = left.inserted.to_vector();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_TRUE(std::isnan(v[0]) && std::isnan(v[2]));
    EXPECT_EQ(v[1], 0.4f);
    EXPECT_EQ(v[3], 0.6f);

    const auto inf = std::get<Replace>(gain_range(s, 2, 0, 1, std::numeric_limits<float>::infinity(), 0));
    EXPECT_EQ(inf.inserted.to_vector(), (std::vector<float>{INFINITY, INFINITY}));
}

TEST(SampleOps, DeleteRangeCrossfadesWhenMaterialFollows) {
    // Each sample equals its frame index, so a value read later tells which frame it came from.
    std::vector<float> mono(100);
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = static_cast<float>(i);
    const SampleStore s = store(mono);

    // Ends at the last frame: nothing follows, a plain Delete.
    const EditOp plain = delete_range(s, 1, 90, 100, 10);
    ASSERT_TRUE(std::holds_alternative<Delete>(plain));
    EXPECT_EQ(std::get<Delete>(plain).samples.size(), 10u);

    // A crossfade longer than the selection uses the selection's length.
    const auto r = std::get<Replace>(delete_range(s, 1, 20, 24, 50));
    EXPECT_EQ(r.at_frame, 20u);
    // The mix uses up the four selected frames and the four that follow, and puts four frames in
    // their place: 100 - 8 + 4 = 96.
    EXPECT_EQ(r.removed.size(), 8u);  // [20, 28)
    ASSERT_EQ(r.inserted.size(), 4u);
    // The equal-power curve is read at the middle of each step, so the first of four mixed frames
    // lies at 0.5/4 of a quarter turn, with frame 20 fading out and frame 24 fading in.
    const float theta = 0.5f / 4.0f * (3.14159265f / 2.0f);
    EXPECT_FLOAT_EQ(r.inserted.at(0), 20.0f * std::cos(theta) + 24.0f * std::sin(theta));

    SampleStore buf = s;
    apply_edit_op(r, buf, 1);
    EXPECT_EQ(buf.size(), 96u);
    EXPECT_EQ(buf.at(24), 28.0f);  // after the mix the old audio goes on
}

TEST(SampleOps, FindSilences) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::size_t channels;
        std::uint32_t min_ms;
        std::vector<std::pair<Frame, Frame>> runs;
    };
    const float q = 0.0001f;  // below −60 dB
    // Runs are half-open frame pairs. In the NaN row the stereo frames are (0,0), (NaN,0), (0,1)
    // and (0,0), so just frames 0 and 3 are silent.
    const Case cases[] = {
        {"every run of one frame at 0 ms, one at the end", {1, q, 1, q, q, 1, 0}, 1, 0, {{1, 2}, {3, 5}, {6, 7}}},
        {"all loud", {1, -1, 1}, 1, 0, {}},
        {"all zero and long enough", std::vector<float>(10, 0.0f), 1, 10, {{0, 10}}},
        {"too short", {1, 0, 0, 1}, 1, 3, {}},  // 1000 Hz · 3 ms = 3 frames
        {"exactly the minimum", {1, 0, 0, 0, 1}, 1, 3, {{1, 4}}},
        {"one loud channel breaks the run", {0, 0, 0, 1, 0, 0}, 2, 0, {{0, 1}, {2, 3}}},
        {"NaN is not silent; every channel must be quiet", {0, 0, NAN, 0, 0, 1, 0, 0}, 2, 0, {{0, 1}, {3, 4}}},
        {"fewer samples than channels", {0}, 2, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_silences(store(c.samples), c.channels, 1000, c.min_ms, -60.0f), c.runs) << c.name;
    // A sample at the threshold is not silent (0 dB: 1.0).
    EXPECT_EQ(find_silences(store({0.5f, 1.0f, -1.0f, 0.9f}), 1, 1000, 0, 0.0f),
              (std::vector<std::pair<Frame, Frame>>{{0, 1}, {3, 4}}));
}

TEST(SampleOps, NearestZeroCrossing) {
    const SampleStore s = store({1, 1, -1, -1, 1, 1, 1, 0, 1, 1});
    EXPECT_EQ(nearest_zero_crossing(s, 1, 3, 10), 2u);   // 2 and 4 are equally near: the earlier wins
    // Frame 7 holds 0.0 after a 1 and does not count as a crossing, so the search from 6 returns
    // its starting point.
    EXPECT_EQ(nearest_zero_crossing(s, 1, 6, 1), 6u);    // none within one frame
    EXPECT_EQ(nearest_zero_crossing(s, 1, 8, 0), 8u);    // 0.0 at frame 7 makes 8 a crossing
    EXPECT_EQ(nearest_zero_crossing(s, 1, 99, 0), 10u);  // clamped to the end first
    EXPECT_EQ(nearest_zero_crossing(store({-1}), 1, 5, 10), 1u);
    // The largest possible radius must not wrap the search bounds; the nearest crossing is one
    // frame back.
    EXPECT_EQ(nearest_zero_crossing(s, 1, 9, ~Frame{0}), 8u);
}
