/*
 * Checks the offline silence scan from settings to markers. Lists of loud and quiet stretches are
 * turned into interleaved float samples, written to a raw file in a temporary directory, and read
 * back by find_silences, which reports regions through a callback. Later tests run the layers
 * above it, which turn regions into markers, labels and status texts. Expected positions count
 * frames from the start of the file, so the same numbers hold for any channel count. The last test
 * computes its expectation by feeding window RMS values to SilenceTracker, so it relies on the
 * tracker's own region rule.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "scan_test_support.hpp"
#include "scans/silence_scan.hpp"
#include "tovu/core/json_io.hpp"

namespace fs = std::filesystem;

using namespace tovu;
using namespace tovu::rec::scans;
using namespace tovu::rec::scans::test_support;

namespace {

constexpr std::uint32_t kRate = 8000;  // 80-frame windows
// One second in frames; 64-bit, so products such as 90 * kSec compare directly with the 64-bit
// region positions.
constexpr std::uint64_t kSec = kRate;

SilenceSettings default_silence_settings() {
    return silence_settings_from(settings::default_verazed_config(), kRate);  // -60 dB, 2 s, 0.1 s, 0.1 s
}

SessionFormat format(std::uint16_t channels) {
    return {kRate, channels};
}

// Collects the regions in the order they are reported. The return value is checked here as well,
// so an empty list means that the file was read and held no region, not that reading failed.
std::vector<SilenceRegion> regions_of(const fs::path& raw, const SilenceSettings& s, std::uint16_t channels,
                                      FileEnd end = FileEnd::Open) {
    std::vector<SilenceRegion> out;
    EXPECT_TRUE(find_silences(
        raw, s, format(channels), [&](const SilenceRegion& r) { out.push_back(r); }, {}, end));
    return out;
}

}  // namespace

TEST(SilenceScan, SettingsComeFromTheCaptureSettings) {
    const SilenceSettings s = default_silence_settings();
    // -60 dB as an amplitude is 10^(-60/20) = 0.001, the scale on which a window's RMS is
    // compared.
    EXPECT_FLOAT_EQ(s.threshold, 0.001f);
    EXPECT_EQ(s.min_samples, 2 * kSec);
    EXPECT_EQ(s.lead_in, 800u);
    EXPECT_EQ(s.lead_out, 800u);

    settings::VerazedConfig c = settings::default_verazed_config();
    c.silence_min_duration_secs = 0.0f;
    c.silence_before_start_secs = -1.0f;
    // Out-of-range settings are clamped: a zero minimum length becomes 1 frame, and a negative
    // lead-in becomes 0 instead of wrapping round in an unsigned count.
    const SilenceSettings odd = silence_settings_from(c, kRate);
    EXPECT_EQ(odd.min_samples, 1u);
    EXPECT_EQ(odd.lead_in, 0u);
    EXPECT_EQ(silence_window_len(8000), 80u);
    // A window is a hundredth of a second in whole frames: 8000 / 100 = 80, while 150 / 100 rounds
    // down to 1.
    EXPECT_EQ(silence_window_len(150), 1u);
}

// Each case runs with the file treated as still open and as closed. They differ only where the
// audio ends in a long enough silence: an open file reports nothing for it, a closed one ends the
// region at the last frame.
TEST(SilenceScan, RegionRuleOverARawFile) {
    struct Case {
        const char* name;
        std::vector<Stretch> audio;
        std::vector<SilenceRegion> expected;
        std::optional<std::uint64_t> lead;  // lead-in and lead-out instead of 0.1 s
        // Where the file is closed (the recording stopped), if not as above.
        std::optional<std::vector<SilenceRegion>> closed = {};
    };
    const std::uint64_t w = 80;
    // In the first case the quiet stretch runs from 8000 to 24000, just the 16000 frames required,
    // and the leads trim it to 8800..23200. The minimum applies before trimming, or this case
    // would fail. With leads of 8000 both edges meet at 16000 and the empty region is dropped. In
    // the short loud tail, 40 frames are less than a window but still end the silence at 32000,
    // giving 31200 after the lead-out.
    const Case cases[] = {
        {"exactly the minimum", {{true, kSec}, {false, 2 * kSec}, {true, kSec}}, {{kSec + 800, 3 * kSec - 800}}, {}},
        {"one window short", {{true, kSec}, {false, 2 * kSec - w}, {true, kSec}}, {}, {}},
        {"leads eat the stretch", {{true, kSec}, {false, 2 * kSec}, {true, kSec}}, {}, kSec},
        {"ends in silence", {{true, kSec}, {false, 3 * kSec}}, {}, {}, {{{kSec + 800, 4 * kSec - 800}}}},
        {"ends in silence with a quiet remainder",
         {{true, kSec}, {false, 3 * kSec + 40}},
         {},
         {},
         {{{kSec + 800, 4 * kSec + 40 - 800}}}},
        {"ends in too short a silence", {{true, kSec}, {false, 2 * kSec - w}}, {}, {}},
        {"silence from start to end", {{false, 3 * kSec}}, {}, 0, {{{0, 3 * kSec}}}},
        {"begins with silence", {{false, 3 * kSec}, {true, kSec}}, {{800, 3 * kSec - 800}}, {}},
        {"short loud tail ends it", {{true, kSec}, {false, 3 * kSec}, {true, 40}}, {{kSec + 800, 4 * kSec - 800}}, {}},
        {"two regions, no leads",
         {{true, kSec}, {false, 5 * kSec}, {true, kSec}, {false, 2 * kSec}, {true, kSec}},
         {{kSec, 6 * kSec}, {7 * kSec, 9 * kSec}},
         0},
    };
    test::TempDir dir;
    for (std::uint16_t channels : {1, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", channels " + std::to_string(channels));
            const fs::path raw = dir.path() / "session.raw";
            write_raw(raw, make_audio(c.audio, channels, kRate));
            SilenceSettings s = default_silence_settings();
            if (c.lead) s.lead_in = s.lead_out = *c.lead;
            EXPECT_EQ(regions_of(raw, s, channels), c.expected);
            EXPECT_EQ(regions_of(raw, s, channels, FileEnd::Closed), c.closed.value_or(c.expected));
        }
    }
    // A file that can't be opened returns false, unlike a readable file without silences.
    EXPECT_FALSE(
        find_silences(dir.path() / "missing.raw", default_silence_settings(), format(1), [](const SilenceRegion&) {}));
}

// A stretch is silence only when every channel is silent.
TEST(SilenceScan, ASilenceNeedsEveryChannelQuiet) {
    test::TempDir dir;
    const fs::path raw = dir.path() / "session.raw";
    for (std::uint16_t channels : {2, 3}) {
        // The extra round, where speaking equals channels, leaves every channel quiet and shows
        // that the stretch is found when nobody speaks.
        for (std::uint16_t speaking = 0; speaking <= channels; ++speaking) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " +
                         (speaking < channels ? "channel " + std::to_string(speaking) + " speaks" : "all quiet"));
            std::vector<float> audio = make_audio({{true, kSec}, {false, 3 * kSec}, {true, kSec}}, channels, kRate);
            if (speaking < channels) {
                const auto loud = make_audio({{true, 5 * kSec}}, 1, kRate);
                // Samples are interleaved, so frame f of the chosen channel sits at f * channels +
                // speaking: frame 10 of channel 2 out of 3 is index 32.
                for (std::size_t f = 0; f < loud.size(); ++f) audio[f * channels + speaking] = loud[f];
            }
            write_raw(raw, audio);
            const auto found = regions_of(raw, default_silence_settings(), channels);
            if (speaking < channels)
                EXPECT_TRUE(found.empty());
            else
                EXPECT_EQ(found, (std::vector<SilenceRegion>{{kSec + 800, 4 * kSec - 800}}));
        }
    }
}

TEST(SilenceScan, MarkersAreAddedOnceAndOtherTypesDoNotCount) {
    test::TempDir dir;
    const fs::path raw = dir.path() / "session.raw";
    write_raw(raw,
              make_audio({{true, kSec}, {false, 12 * kSec}, {true, kSec}, {false, 3 * kSec}, {true, kSec}}, 2, kRate));
    settings::Marker start;
    start.id = 999;
    start.marker_type = settings::MarkerType::Start;
    // If the duplicate check ignored the marker type, this marker would suppress the first silence
    // and the count below would be {2, 1}.
    start.position_samples = kSec + 800;  // where the first region starts
    MemoryMarkers markers({start});

    EXPECT_EQ(scan_raw_for_silence(raw, markers, format(2), default_silence_settings()), (SilenceCount{2, 2}));
    const auto silences = of_type(*markers.snapshot(), settings::MarkerType::Silence);
    ASSERT_EQ(silences.size(), 2u);
    EXPECT_EQ(silences[0].position_samples, kSec + 800);
    EXPECT_EQ(silences[0].end_position_samples, 13 * kSec - 800);
    // The label uses the trimmed length: 12 s less two leads of 0.1 s is 11.8 s, cut to 11. The
    // second region, 2.8 s, gives 2.
    EXPECT_EQ(silences[0].label, "Stille (11s)");
    EXPECT_EQ(silences[1].label, "Stille (2s)");
    EXPECT_FALSE(silences[0].comment);
    EXPECT_NE(silences[0].id, silences[1].id);

    // A second run finds the same regions within half a second: nothing new.
    EXPECT_EQ(scan_raw_for_silence(raw, markers, format(2), default_silence_settings()), (SilenceCount{2, 0}));
    EXPECT_EQ(markers.snapshot()->size(), 3u);
}

TEST(SilenceScan, TheStatusSaysHowManySilencesThereAreAndHowManyAreNew) {
    // The first number is the silences found, the second those newly marked.
    const std::pair<SilenceCount, const char*> cases[] = {
        {{0, 0}, "Keine Stille gefunden"},
        {{1, 1}, "1 Stille gefunden und markiert"},
        {{1, 0}, "1 Stille gefunden, schon markiert"},
        {{5, 0}, "5 Stillen gefunden, alle schon markiert"},
        {{5, 5}, "5 Stillen gefunden, alle neu markiert"},
        {{5, 2}, "5 Stillen gefunden, davon 2 neu markiert"},
    };
    for (const auto& [count, text] : cases) EXPECT_EQ(silence_scan_text(count), text);
}

TEST(SilenceScan, LabelCountsWholeSecondsAtTheSessionRate) {
    EXPECT_EQ(silence_label(0, 12 * 44100, 44100), "Stille (12s)");
    // 12 s and 95999 of 96000 frames is still 12: the length is rounded down.
    EXPECT_EQ(silence_label(100, 100 + 12 * 96000 + 95999, 96000), "Stille (12s)");
    // A rate of 0 must not divide by zero; it counts as 1, so 5 frames read as 5 s.
    EXPECT_EQ(silence_label(0, 5, 0), "Stille (5s)");
}

TEST(SilenceScan, ThreadPostsTheResultAndUsesTheSavedSettings) {
    test::TempHome home;
    settings::VerazedConfig c = settings::default_verazed_config();
    c.active_channels = {0};
    c.silence_before_start_secs = 0.0f;
    c.silence_before_end_secs = 0.0f;
    // Saved before the scans run, since they are given no settings. The zero leads show up in the
    // marker edges at the end, which would be 800 frames further in with the defaults.
    ASSERT_TRUE(settings::save_verazed_config(c));
    const fs::path raw = home.path() / "session.raw";
    write_raw(raw, make_audio({{true, kSec}, {false, 4 * kSec}, {true, kSec}}, 1, kRate));

    auto markers = std::make_shared<MemoryMarkers>();
    auto status = std::make_shared<RecordingStatus>();
    test::LogCapture logs;
    run_silence_scan({raw, markers, status, format(1)});
    // The first run's marker is still in the store, so this one finds the silence again but adds
    // nothing.
    run_silence_scan({raw, markers, status, format(1)});
    // A scan nobody asked for says nothing.
    run_silence_scan({raw, markers, status, format(1), {}, FileEnd::Open, false});
    EXPECT_EQ(status->events(), (std::vector<std::string>{"silence: 1 Stille gefunden und markiert",
                                                          "silence: 1 Stille gefunden, schon markiert", "silence: "}));
    EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_rec_main::silence_scan",
                              "Offline-Stille-Erkennung abgeschlossen: 1 Regionen, 1 neue Regionen"));
    ASSERT_EQ(markers->snapshot()->size(), 1u);
    EXPECT_EQ(markers->snapshot()->front().position_samples, kSec);
    EXPECT_EQ(markers->snapshot()->front().end_position_samples, 5 * kSec);
}

// Files of many read pieces, with frames and windows straddling the pieces:
// the regions are those of the RMS of each window of the first channel taken
// one sample after another.
TEST(SilenceScan, LongFilesGiveTheRegionsOfThePlainWindowRms) {
    // A fixed seed repeats the same audio on every run, so a failure can be reproduced.
    std::mt19937 rng(5);
    // Lengths from a third of a second to 4 s fall on both sides of the 2 s minimum.
    std::uniform_int_distribution<std::uint64_t> length(kSec / 3, 4 * kSec);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    const float levels[] = {0.3f, 0.0004f, 0.0015f, 0.0f};  // loud, quiet, just loud, digital silence
    std::vector<float> mono;
    for (int stretch = 0; mono.size() < 90 * kSec; ++stretch) {
        // Even stretches are loud; odd ones draw one of the other three levels. As the noise has
        // unit deviation, a stretch's RMS is close to its level, so 0.0004 lies below the 0.001
        // threshold and 0.0015 above it.
        const float level = levels[stretch % 2 == 0 ? 0 : 1 + rng() % 3];
        for (std::uint64_t f = length(rng); f > 0; --f) mono.push_back(level * noise(rng));
    }
    for (int f = 0; f < 37; ++f) mono.push_back(0.3f * noise(rng));  // a loud remainder shorter than a window

    SilenceSettings s = default_silence_settings();
    s.lead_in = s.lead_out = 0;
    const std::uint64_t w = silence_window_len(kRate);
    std::vector<SilenceRegion> expected;
    SilenceTracker tracker;
    auto rms = [&](std::size_t from, std::size_t n) {
        double sum = 0.0;
        for (std::size_t i = from; i < from + n; ++i) sum += static_cast<double>(mono[i]) * mono[i];
        return std::sqrt(sum / static_cast<double>(n));
    };
    auto keep = [&](const std::optional<SilenceRegion>& r) {
        // With zero leads, a region is kept only if it has at least one frame, as in the scan.
        if (r && r->start < r->end) expected.push_back(*r);
    };
    std::size_t i = 0;
    for (; i + w <= mono.size(); i += w) keep(tracker.feed(rms(i, w) <= s.threshold, i, w, s));
    // After the loop, i is the first frame outside a whole window. A loud remainder closes an open
    // silence at i; a quiet one leaves it unfinished, and an open file reports no such region.
    // With no frames left, rms gives 0/0, a NaN, which compares false and feeds nothing.
    if (tracker.in_silence() && rms(i, mono.size() - i) > s.threshold) keep(tracker.feed(false, i, mono.size() - i, s));
    ASSERT_GE(expected.size(), 3u);

    test::TempDir dir;
    for (std::uint16_t channels : {1, 2, 3}) {
        SCOPED_TRACE("channels " + std::to_string(channels));
        std::vector<float> frames;
        // At half the amplitude the other channels are quiet whenever the first is, so they never
        // break a silence and one expectation serves all channel counts.
        for (float x : mono)
            for (std::uint16_t c = 0; c < channels; ++c) frames.push_back(c == 0 ? x : 0.5f * x);  // others quieter
        const fs::path raw = dir.path() / "session.raw";
        write_raw(raw, frames);
        EXPECT_EQ(regions_of(raw, s, channels), expected);
    }
}
