#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tovu/dsp/audio_meter.hpp"

using tovu::AudioMeter;
using tovu::level_meter_update;

TEST(AudioMeter, FullScaleStereoGivesFullPeaksAndZeroDb) {
    AudioMeter m;
    m.window_frames = 100;
    std::vector<float> s;
    for (int i = 0; i < 200; ++i) {
        s.push_back(i % 2 ? 1.0f : -1.0f);  // left: square wave at full scale
        s.push_back(0.5f);                  // right: constant half scale
    }
    level_meter_update(m, s, 2);
    EXPECT_FLOAT_EQ(m.peak[0], 100.0f);
    EXPECT_FLOAT_EQ(m.recent_peak[0], 100.0f);
    EXPECT_NEAR(m.rms_db[0], 0.0f, 1e-5);
    EXPECT_FLOAT_EQ(m.peak[1], 50.0f);
    EXPECT_NEAR(m.rms_db[1], 20.0f * std::log10(0.5f), 1e-4);
}

TEST(AudioMeter, RecentValuesLookOnlyAtTheNewestPartOfTheWindow) {
    AudioMeter m;
    m.window_frames = 1000;  // recent peak: last 100 frames, recent level: last 400 frames
    std::vector<float> s(1000, 0.0f);
    s[0] = 0.9f;                                   // old peak, outside both recent ranges
    for (int i = 700; i < 1000; ++i) s[i] = 0.1f;  // newest 300 frames
    level_meter_update(m, s, 1);
    EXPECT_FLOAT_EQ(m.peak[0], 90.0f);
    EXPECT_FLOAT_EQ(m.recent_peak[0], 10.0f);
    // 300 of the 400 level frames hold 0.1: mean square 0.0075.
    EXPECT_NEAR(m.recent_rms_db[0], 10.0f * std::log10(0.0075f), 1e-3);
}

TEST(AudioMeter, MonoLeavesTheSecondChannelAndEmptyInputResets) {
    AudioMeter m;
    m.peak[1] = 42.0f;
    m.rms_db[1] = -12.0f;
    std::vector<float> mono(480, 0.25f);
    level_meter_update(m, mono, 1);
    EXPECT_FLOAT_EQ(m.peak[0], 25.0f);
    EXPECT_FLOAT_EQ(m.peak[1], 42.0f);
    EXPECT_FLOAT_EQ(m.rms_db[1], -12.0f);

    std::vector<float> silence(480, 0.0f);
    level_meter_update(m, silence, 1);
    EXPECT_FLOAT_EQ(m.rms_db[0], -70.0f);

    level_meter_update(m, {}, 2);
    EXPECT_FLOAT_EQ(m.peak[0], 0.0f);
    EXPECT_FLOAT_EQ(m.peak[1], 0.0f);
    EXPECT_FLOAT_EQ(m.recent_rms_db[1], -70.0f);
    // Fewer samples than channels counts as nothing.
    std::vector<float> one{1.0f};
    level_meter_update(m, one, 2);
    EXPECT_FLOAT_EQ(m.peak[0], 0.0f);
}
