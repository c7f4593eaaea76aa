// Rendering and playing a stretch through a test ALSA configuration whose
// default PCM is a `file` PCM (exact samples, named by rate and channels).
#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "playback/segment_playback.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/resample/resample.hpp"

using namespace tovu::editor;
using tovu::test::AlsaTestConfig;
using tovu::test::poll_until;

TEST(SegmentPlayback, RenderMutesAndResamples) {
    const std::vector<float> stereo = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    EXPECT_EQ(*render_playback_buffer(stereo, 2, 48000, 48000, 1), (std::vector<float>{0, 0.2f, 0, 0.4f, 0, 0.6f}));
    EXPECT_EQ(*render_playback_buffer(stereo, 2, 48000, 48000, 0), (std::vector<float>{0.1f, 0, 0.3f, 0, 0.5f, 0}));
    EXPECT_EQ(*render_playback_buffer(stereo, 2, 48000, 48000, std::nullopt), stereo);
    EXPECT_EQ(*render_playback_buffer(stereo, 1, 48000, 48000, 1), stereo);  // mono: nothing muted
    EXPECT_EQ(*render_playback_buffer(stereo, 2, 48000, 48000, 5), stereo);  // no such channel
    EXPECT_EQ(render_playback_buffer({}, 2, 48000, 48000, std::nullopt).error(), "Nichts abzuspielen (Segment leer)");

    std::vector<float> tone(2 * 4410);
    // i / 2 gives both samples of a frame the same phase, so the two channels carry the same tone.
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(static_cast<float>(i / 2) * 0.05f);
    const auto up = render_playback_buffer(tone, 2, 44100, 48000, std::nullopt);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->size(), 2 * tovu::resample::resampled_frames(4410, 44100, 48000));

    // A stretch from frame 1000 to 5000 of a 44100 Hz document, played at 48000 Hz. The buffer
    // stays empty because the mapping reads just the numbers.
    PlayingSegment seg{{}, 1000, 5000, 44100, 48000, 2};
    EXPECT_EQ(playback_frame(0, seg), 1000u);
    // 96000 samples are 48000 output frames or 44100 document frames, far past the end, so the
    // expected value is 5000.
    EXPECT_EQ(playback_frame(2 * 48000, seg), 1000u + 44100u > 5000u ? 5000u : 1000u + 44100u);
    EXPECT_EQ(playback_frame(2 * 480, seg), 1000u + 441u);
    // With equal rates there is no scaling, and the odd sample in 2 * 7 + 1 does not advance the
    // frame.
    seg.output_rate = 44100;
    EXPECT_EQ(playback_frame(2 * 7 + 1, seg), 1007u);
}

TEST(SegmentPlayback, PlaysTheRenderedSamplesExactly) {
    tovu::test::TempHome home;
    AlsaTestConfig cfg;
    // The rate and channel count become part of the file name, so finding out-44100-2.raw below
    // also shows that the device was opened with the document's own format.
    cfg.add_file_output("out", std::nullopt, cfg.dir() / "out-%r-%c.raw")
        .add_broken("gone", "Weg")
        .set_default("out")
        .apply();

    std::vector<float> v(2 * 24000);
    // A ramp from -0.5 to 0.499 that repeats after 1000 samples, so a shifted or dropped sample
    // shows up as a mismatch.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i % 1000) / 1000.0f - 0.5f;
    tovu::audio::AudioPlayer player;
    // No output rate is given, so the document's 44100 Hz is used and the samples reach the file
    // without resampling. Play channel 1 keeps the odd sample indices.
    const auto seg = render_segment(player, v, 2, 44100, std::nullopt, 1, 100, 24100);
    ASSERT_TRUE(seg) << seg.error();
    EXPECT_EQ(seg->start, 100u);
    EXPECT_EQ(seg->output_rate, 44100u);
    ASSERT_TRUE(poll_until([&] { return !player.playing->load(); }));
    // The stream is released once playing has ended and before its output file is read.
    player.stream.reset();
    const auto data = tovu::test::raw_values(tovu::test::read_file(cfg.dir() / "out-44100-2.raw"));
    // The file may hold more than the rendered samples, so the comparison covers just the length
    // of v.
    ASSERT_GE(data.size(), v.size());
    for (std::size_t i = 0; i < v.size(); ++i) ASSERT_EQ(data[i], i % 2 == 0 ? 0.0f : v[i]) << i;  // "Rechts"

    // A device that cannot be opened: the error text, nothing returned.
    player.output_device = "Weg";
    const auto failed = render_segment(player, v, 2, 44100, std::nullopt, std::nullopt, 0, 24000);
    ASSERT_FALSE(failed);
    // It says in German what failed, with no name from inside the program.
    EXPECT_EQ(failed.error().rfind("Wiedergabe fehlgeschlagen: Gerät 'gone' lässt sich nicht öffnen: ", 0), 0u)
        << failed.error();

    // No output device at all: the reason is still said.
    AlsaTestConfig none;
    // This configuration holds a broken PCM and sets no default. Clearing the chosen device on the
    // next line makes the player look for one itself.
    none.add_broken("gone", "Weg").apply();
    player.output_device.reset();
    const auto nothing = render_segment(player, v, 2, 44100, std::nullopt, std::nullopt, 0, 24000);
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error(), "Wiedergabe fehlgeschlagen: Kein Audio-Eingabegerät gefunden");
}
