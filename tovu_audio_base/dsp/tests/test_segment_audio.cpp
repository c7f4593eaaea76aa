// The block scan's analysis chain on a recording made at test time: chords
// made by sox, speech spoken by espeak-ng, pauses and trailing silence. The
// segments must follow the contributions and every refined boundary must
// land in the pause between them, inside its search window.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/audio_gen.hpp"
#include "test_support/test_env.hpp"
#include "tovu/dsp/boundary.hpp"
#include "tovu/dsp/classify.hpp"
#include "tovu/dsp/envelope.hpp"
#include "tovu/dsp/loudness.hpp"
#include "tovu/dsp/segment.hpp"

namespace {

using namespace tovu::dsp;
using tovu::test::kGermanAnnouncement;
using tovu::test::run_quietly;

// Settings of the block scan: blocks of 20 s, merge below 4 LU, search ±10 s,
// quiet at −60 LUFS.
constexpr std::size_t kBlockUnits = 200;
constexpr std::size_t kRadius = 100;
constexpr float kMergeLu = 4.0f;
constexpr float kQuietLufs = -60.0f;

struct Scan {
    std::vector<float> momentary;
    std::vector<float> envelope;
    FrameFeatures frames;
    float fps = 0.0f;
    std::vector<LoudnessSegment> segments;
    std::vector<TitleBoundary> boundaries;
};

// The chain as the block scan runs it over the first channel.
Scan scan(const std::vector<float>& x, std::uint32_t rate) {
    tovu::dsp::KWeightedMeter meter(rate);
    MeanSquareBlocks plain(rate);
    FrameAnalyzer frames(rate);
    const std::size_t chunk = rate / 10;
    for (std::size_t pos = 0; pos < x.size(); pos += chunk) {
        const auto part = std::span(x).subspan(pos, std::min(chunk, x.size() - pos));
        meter.push(part);
        plain.push(part);
        frames.push(part);
    }
    Scan s;
    const auto ms = meter.block_mean_squares();
    if (ms.size() >= 4) s.momentary = tovu::dsp::momentary_loudness_series(ms, 0, ms.size() - 4);
    if (plain.mean_squares().size() >= 2)
        s.envelope = envelope_db(plain.mean_squares(), 0, plain.mean_squares().size() - 2);
    s.frames = std::move(frames).finish();
    s.fps = frames_per_second(rate);
    const auto blocks = classify_blocks(s.frames, s.momentary.size(), kBlockUnits, s.fps);
    s.segments = detect_segments(s.momentary, kBlockUnits, blocks, kMergeLu, kQuietLufs);
    s.boundaries = segments_to_title_ranges(s.momentary, s.segments, kRadius);
    return s;
}

std::string label(const Scan& s, std::size_t block) {
    const std::size_t start = block * kBlockUnits;
    const std::size_t end = std::min(start + kBlockUnits, s.momentary.size());
    const auto [first, last] = block_frame_range(s.frames, start, end, s.fps);
    const BlockFeatures f = block_features(s.frames, first, last, s.fps);
    return f.valid ? std::string(block_kind_label(block_kind(f))) : "Stille";
}

std::string describe(const Scan& s) {
    std::string out;
    for (const auto& g : s.segments)
        out += fmt::format("[{}, {}) {}{}\n", g.start, g.end, std::to_string(g.lufs), g.quiet ? " quiet" : "");
    return out;
}

TEST(SegmentsOfARecording, FollowTheContributionsAndLandInThePauses) {
    if (!run_quietly("command -v sox && command -v espeak-ng")) GTEST_SKIP() << "sox/espeak-ng missing";
    tovu::test::TempDir dir;
    auto f = [&](const char* name) { return tovu::test::shell_quoted(dir.path() / name); };
    const std::string n = "sox -n -r 48000 -c 1 ";
    // A chord 0–38 s, pause 38–40.5 s, speech 40.5–80 s, pause 80–82 s, a
    // sawtooth tone 82–119.5 s (at about the speech's loudness: only the
    // character keeps the two apart), silence 119.5–126 s.
    const std::string script =
        n + f("chord1.wav") + " synth 38 sine 220 sine 277.18 sine 329.63 remix 1v0.5,2v0.25,3v0.25 gain -6 && " + n +
        f("pause1.wav") + " trim 0 2.5 && espeak-ng -v de -w " + f("voice.wav") + " '" + kGermanAnnouncement +
        kGermanAnnouncement + kGermanAnnouncement + kGermanAnnouncement + "' && sox " + f("voice.wav") + " -r 48000 " +
        f("speech.wav") + " trim 0 39.5 && " + n + f("pause2.wav") + " trim 0 2 && " + n + f("tone.wav") +
        " synth 37.5 sawtooth 196 gain -12 && " + n + f("end.wav") + " trim 0 6.5 && sox " + f("chord1.wav") + " " +
        f("pause1.wav") + " " + f("speech.wav") + " " + f("pause2.wav") + " " + f("tone.wav") + " " + f("end.wav") +
        " " + f("rec.wav");
    ASSERT_TRUE(run_quietly(script)) << script;
    int rate = 0;
    const std::vector<float> x = tovu::test::read_first_channel(dir.path() / "rec.wav", rate);
    ASSERT_EQ(rate, 48000);
    ASSERT_NEAR(static_cast<double>(x.size()) / rate, 126.0, 0.01);

    const Scan s = scan(x, static_cast<std::uint32_t>(rate));
    ASSERT_EQ(s.momentary.size(), 1257u);

    // Blocks entirely inside one contribution carry its class.
    const std::pair<std::size_t, const char*> labels[] = {
        {0, "Musik"}, {2, "Sprache"}, {3, "Sprache"}, {5, "Musik"}, {6, "Stille"}};
    for (const auto& [block, expected] : labels) EXPECT_EQ(label(s, block), expected) << "block " << block;

    // Chords, speech, chords, and the quiet end.
    ASSERT_EQ(s.segments.size(), 4u) << describe(s);
    EXPECT_EQ(s.segments[1].start, 400u) << describe(s);
    EXPECT_EQ(s.segments[2].start, 800u) << describe(s);
    EXPECT_EQ(s.segments[3].start, 1200u) << describe(s);
    EXPECT_TRUE(s.segments[3].quiet);

    // Titles 2 and 3 begin after the first and second pause; the last
    // boundary closes title 3 where the recording falls silent.
    const struct {
        std::optional<std::uint64_t> title;
        float from_s, to_s;  // where the change lies
    } expected[] = {{2, 38.0f, 40.5f}, {3, 80.0f, 82.0f}, {std::nullopt, 119.4f, 119.8f}};
    ASSERT_EQ(s.boundaries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const TitleBoundary& b = s.boundaries[i];
        SCOPED_TRACE("boundary " + std::to_string(i));
        ASSERT_TRUE(b.has_window);
        EXPECT_EQ(b.title ? std::optional(b.title->number) : std::nullopt, expected[i].title);
        const auto c = refine_block_boundary(s.envelope, s.segments[b.left_index].start, s.segments[b.right_index].end,
                                             b.window_start, b.window_end, 1);
        ASSERT_EQ(c.size(), 1u);
        EXPECT_GE(c[0].time_s, expected[i].from_s) << "kind " << int(c[0].kind);
        EXPECT_LE(c[0].time_s, expected[i].to_s) << "kind " << int(c[0].kind);
        // Inside the search window (loudness index u is at u·0.1 + 0.2 s).
        EXPECT_GE(c[0].time_s, static_cast<float>(b.window_start) * 0.1f + 0.2f);
        EXPECT_LE(c[0].time_s, static_cast<float>(b.window_end) * 0.1f + 0.2f);
        // Between contributions: a clear pause is certain, and the pause
        // search from inside it finds the same pause.
        if (i < 2) {
            EXPECT_GE(c[0].confidence, 0.5f);
            const auto p = find_pause_near(s.envelope, (expected[i].from_s + expected[i].to_s) / 2);
            ASSERT_TRUE(p);
            ASSERT_TRUE(p->start_s && p->end_s);
            EXPECT_NEAR(*p->start_s, expected[i].from_s, 0.1);
            EXPECT_NEAR(*p->end_s, expected[i].to_s, 0.1);
        }
    }
}

}  // namespace
