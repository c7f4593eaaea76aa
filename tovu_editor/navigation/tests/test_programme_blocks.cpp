// Loudness blocks of a programme made with espeak-ng and sox: speech, a
// pause, louder music, a pause, speech again. The block boundaries fall
// into the pauses; a second run finds the same blocks and adds nothing.
#include <gtest/gtest.h>

#include <vector>

#include "navigation/navigation.hpp"
#include "test_support/audio_gen.hpp"
#include "test_support/test_env.hpp"

using namespace tovu::editor;
using tovu::test::run_quietly;
using tovu::test::shell_quoted;

// Needs espeak-ng and sox. Each tool run is asserted because the later steps read the files
// written by the earlier ones.
TEST(ProgrammeBlocks, BoundariesFallIntoThePausesBetweenSpeechAndMusic) {
    tovu::test::TempHome home;
    const auto dir = home.path();
    const auto q = [&](const char* name) { return shell_quoted(dir / name); };
    const std::string f32 = " -r 48000 -c 1 -e float -b 32 ";
    ASSERT_TRUE(run_quietly("espeak-ng -v de -w " + q("raw.wav") + " " +
                            shell_quoted(tovu::test::kGermanAnnouncement + tovu::test::kGermanAnnouncement)));
    // Normalised to a peak of -20 dB, while the music below gets -8 dB, so that the music stands
    // out as the louder block.
    ASSERT_TRUE(run_quietly("sox " + q("raw.wav") + f32 + q("speech.wav") + " gain -n -20"));
    ASSERT_TRUE(run_quietly("sox -n" + f32 + q("music.wav") + " synth 25 sine 220 sine 277 tremolo 4 60 gain -n -8"));
    ASSERT_TRUE(run_quietly("sox -n" + f32 + q("pause.wav") + " trim 0 3"));
    ASSERT_TRUE(run_quietly("sox " + q("speech.wav") + " " + q("pause.wav") + " " + q("music.wav") + " " +
                            q("pause.wav") + " " + q("speech.wav") + " " + q("programme.wav")));
    int rate = 0;
    const std::vector<float> speech = tovu::test::read_first_channel(dir / "speech.wav", rate);
    std::vector<float> samples = tovu::test::read_first_channel(dir / "programme.wav", rate);
    ASSERT_EQ(rate, 48000);
    ASSERT_GT(speech.size(), 48000u * 8);

    // The pauses, in frames.
    const Frame s = speech.size(), pause = 3 * 48000, music = 25 * 48000;
    // The speech length is measured, not assumed. With 480000 frames of speech the pauses would be
    // [480000, 624000) and [1824000, 1968000).
    const std::vector<std::pair<Frame, Frame>> pauses = {{s, s + pause}, {s + pause + music, s + 2 * pause + music}};

    Document doc = make_document(SampleStore(std::move(samples)), 1, 48000, {48000, 1, 32, true});
    BlockDetectParams params;
    params.quiet_threshold_db = -50.0f;
    const std::string first = detect_loudness_blocks(doc, params);
    ASSERT_EQ(doc.markers.size(), 2u) << first;
    for (std::size_t i = 0; i < 2; ++i) {
        // Allows one second of slack on either side of the pause. It is added to the marker
        // because frame positions are unsigned.
        EXPECT_GE(doc.markers[i] + 48000, pauses[i].first) << first;
        EXPECT_LE(doc.markers[i], pauses[i].second + 48000) << first;
    }
    const auto markers = doc.markers;
    // The block count ignores markers, so it stays at 3, while both boundaries now lie within half
    // a second of an existing marker.
    EXPECT_EQ(detect_loudness_blocks(doc, params), "3 Blöcke – keine neuen Marker");
    EXPECT_EQ(doc.markers, markers);
}
