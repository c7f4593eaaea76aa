/*
 * Checks the parsing and labelling of channel selections, the picking of selected channels from
 * interleaved blocks, and the peak measurement. A ChannelPicker is configured with a selection and
 * a device channel count, then appends its picks to the caller's vector block by block. Its phase,
 * the position inside the current device frame, carries over between calls, so the tests cut
 * blocks in mid-frame.
 */
#include "tovu/audio/channel_selection.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tovu::audio;

namespace {

// Sample of device channel `ch` in frame `f`; never 0.
float device_sample(std::size_t f, std::size_t ch) {
    // Steps of 16 keep samples distinct while ch is below 16: frame 2, channel 3 gives 36. A
    // sample from the wrong place, or silence, therefore shows up.
    return float(f * 16 + ch + 1);
}

}  // namespace

TEST(ActiveChannels, ParsesOperatorText) {
    struct Case {
        std::string text;
        std::vector<std::uint16_t> expected;
    };
    const std::vector<Case> cases = {
        {" 0 , 1 ", {0, 1}},
        {"0,,1", {0, 1}},
        {"+3", {3}},
        {"-1,2", {2}},
        {"64,63", {63}},
        {"1,1", {1, 1}},
        {"5,2,0", {5, 2, 0}},
        {"a", {}},
        {"1 2", {}},
        {"", {}},
        {",", {}},
        {"+", {}},
        {"++1,1+", {}},
        {"65536,70000,99999999999999999999", {}},
        {"007,\t4\n", {7, 4}},
        {"\u00A02\u3000", {2}},  // Unicode white space
        {"1.0,0x1,1e1", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_active_channels(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ActiveChannels, Label) {
    struct Case {
        std::vector<std::uint16_t> selection;
        std::uint16_t device_channels;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{0, 1}, 2, "Stereo (Gerät: 2 Kanäle, aktiv: 0, 1)"},         {{3}, 8, "Mono (Gerät: 8 Kanäle, aktiv: 3)"},
        {{0, 2, 4}, 8, "3 Kanäle (Gerät: 8 Kanäle, aktiv: 0, 2, 4)"}, {{}, 0, "0 Kanäle (Gerät: 0 Kanäle, aktiv: )"},
        {{1, 1}, 2, "Stereo (Gerät: 2 Kanäle, aktiv: 1, 1)"},
    };
    for (const auto& c : cases) EXPECT_EQ(channel_labels(c.selection, c.device_channels), c.expected);
}

TEST(ChannelPicker, FramesInAscendingDeviceOrderWhateverTheBlockSplit) {
    struct Case {
        std::uint16_t device_channels;
        std::vector<std::uint16_t> selection;
        std::vector<int> frame;  // device channel per output sample, -1 for silence
    };
    // {9, 2, 2, 0, 7} on 4 channels sorts to 0, 2, 2, 7, 9; channels 7 and 9 don't exist, so the
    // last two places are silent and the output frame still has five samples.
    const std::vector<Case> cases = {
        {2, {0, 1}, {0, 1}},
        {2, {1, 0}, {0, 1}},
        {2, {0, 0}, {0, 0}},
        {4, {3, 1}, {1, 3}},
        {1, {0}, {0}},
        {0, {0}, {0}},  // no channel count yet: one channel
        {3, {}, {}},
        // Channels the device lacks keep their place as silence at the end.
        {2, {0, 1, 5}, {0, 1, -1}},
        {4, {9, 2, 2, 0, 7}, {0, 2, 2, -1, -1}},
        {2, {3}, {-1}},
    };
    const std::size_t frames = 37;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.selection) + " of " + std::to_string(c.device_channels));
        // Mirrors the picker's rule that a channel count of 0 is treated as 1.
        const std::size_t dc = std::max<std::size_t>(c.device_channels, 1);
        std::vector<float> in;
        for (std::size_t f = 0; f < frames; ++f)
            for (std::size_t ch = 0; ch < dc; ++ch) in.push_back(device_sample(f, ch));
        std::vector<float> expected;
        for (std::size_t f = 0; f < frames; ++f)
            for (int ch : c.frame) expected.push_back(ch < 0 ? 0.0f : device_sample(f, std::size_t(ch)));

        // Blocks that begin and end inside frames.
        ChannelPicker picker;
        picker.configure(c.selection, c.device_channels);
        EXPECT_EQ(picker.frame_size(), c.selection.size());
        std::vector<float> out;
        std::size_t pos = 0;
        // The cuts fall after 1, 6, 9, 9 and 16 samples. With 4 channels that leaves phases 1, 2,
        // 1, 1 and 0, and the empty block must change nothing.
        for (std::size_t len : {1u, 5u, 3u, 0u, 7u}) {
            len = std::min(len, in.size() - pos);
            picker.pick(std::span(in).subspan(pos, len), out);
            pos += len;
        }
        picker.pick(std::span(in).subspan(pos), out);
        EXPECT_EQ(out, expected);
        EXPECT_EQ(picker.phase(), 0u);
    }
}

TEST(ChannelPicker, NewChannelCountRestartsAtFrameStart) {
    ChannelPicker picker;
    std::vector<float> out;
    picker.configure(std::vector<std::uint16_t>{1}, 2);
    picker.pick(std::vector<float>{1, 2, 3}, out);  // one frame and a half
    EXPECT_EQ(picker.phase(), 1u);

    // The same channel count with another selection keeps the phase.
    picker.configure(std::vector<std::uint16_t>{0, 1}, 2);
    // The 3 was already dropped as channel 0 under the old selection. At phase 1 the 4 counts as
    // channel 1; a restarted phase would also output it, which is why the phase is checked
    // afterwards.
    picker.pick(std::vector<float>{4}, out);
    EXPECT_EQ(out, (std::vector<float>{2, 4}));
    EXPECT_EQ(picker.phase(), 0u);

    // Leaves the phase at 1, so that the reset below can be seen.
    picker.pick(std::vector<float>{5}, out);
    // Another device: its blocks begin with whole frames.
    picker.configure(std::vector<std::uint16_t>{1}, 4);
    EXPECT_EQ(picker.phase(), 0u);
    out.clear();
    picker.pick(std::vector<float>{10, 11, 12, 13}, out);
    // Had the old phase survived, 10 would have been taken for channel 1.
    EXPECT_EQ(out, (std::vector<float>{11}));
}

TEST(ChannelPicker, PeakIgnoresNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(peak_abs(std::vector<float>{0.5f, nan, -0.75f, 0.1f}), 0.75f);
    // The second argument is a starting peak: 0.25 does not exceed 0.5, and the leading NaN must
    // not replace it.
    EXPECT_EQ(peak_abs(std::vector<float>{nan, -0.25f}, 0.5f), 0.5f);
    EXPECT_EQ(peak_abs(std::vector<float>{}), 0.0f);
}
