// The block scans end to end on audio made at test time: speech from
// espeak-ng, tones and music-like noise from sox, with pauses between.
#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <random>
#include <regex>
#include <sstream>
#include <tuple>

#include "scan_test_support.hpp"
#include "scans/block_scan.hpp"
#include "test_support/audio_gen.hpp"

namespace fs = std::filesystem;

using namespace tovu;
using namespace tovu::rec::scans;
using namespace tovu::rec::scans::test_support;

namespace {

constexpr std::uint32_t kRate = 48000;
constexpr SessionFormat kStereo{kRate, 2};

// A recording of 185 s, stereo 48 kHz, written as session.raw:
//   chord 0–38, pause 38–40.5, speech 40.5–80, pause 80–82,
//   music-like noise 82–118, pause 118–120.5, sawtooth tone 120.5–158, silence 158–185;
// on both inputs, or with `second_input_only` on input 2 while input 1 stays silent.
struct Recording {
    test::TempHome home;
    fs::path raw = home.path() / "session" / "session.raw";

    explicit Recording(bool second_input_only = false) {
        auto f = [&](const char* name) { return test::shell_quoted(home.path() / name); };
        const std::string n = "sox -n -r 48000 -c 1 ";
        const std::string script =
            n + f("chord.wav") + " synth 38 sine 220 sine 277.18 sine 329.63 remix 1v0.5,2v0.25,3v0.25 gain -6 && " +
            n + f("p1.wav") + " trim 0 2.5 && espeak-ng -v de -w " + f("voice.wav") + " '" + test::kGermanAnnouncement +
            test::kGermanAnnouncement + test::kGermanAnnouncement + test::kGermanAnnouncement + "' && sox " +
            f("voice.wav") + " -r 48000 " + f("speech.wav") + " trim 0 39.5 && " + n + f("p2.wav") + " trim 0 2 && " +
            n + f("noise.wav") + " synth 36 pinknoise tremolo 0.5 20 gain -20 && " + n + f("p3.wav") +
            " trim 0 2.5 && " + n + f("tone.wav") + " synth 37.5 sawtooth 196 gain -12 && " + n + f("end.wav") +
            " trim 0 27 && sox " + f("chord.wav") + " " + f("p1.wav") + " " + f("speech.wav") + " " + f("p2.wav") +
            " " + f("noise.wav") + " " + f("p3.wav") + " " + f("tone.wav") + " " + f("end.wav") + " -c 2 -t f32 " +
            test::shell_quoted(raw) + (second_input_only ? " remix 0 1" : "");
        fs::create_directories(raw.parent_path());
        ready = test::run_quietly(script);
    }
    bool ready = false;
};

std::vector<settings::Marker> blocks_of(const MarkerPort& m) {
    return of_type(*m.snapshot(), settings::MarkerType::Block);
}

double seconds(const settings::Marker& m) {
    return static_cast<double>(m.position_samples) / kRate;
}

// The boundaries of the recording: one in each pause, found once.
void proposes_the_boundaries_once(bool second_input_only) {
    Recording rec(second_input_only);
    ASSERT_TRUE(rec.ready) << "sox/espeak-ng failed";
    ASSERT_EQ(fs::file_size(rec.raw), 185u * kRate * 8);
    MemoryMarkers markers;
    test::EnvOverride no_csv("TOVU_BLOCK_CSV", std::nullopt);
    const BlockScanResult r = scan_blocks(rec.raw, markers, kStereo);
    std::cout << "[blocks] " << r.text << "\n";
    for (const settings::Marker& m : blocks_of(markers)) std::cout << "  " << seconds(m) << " s  " << *m.label << "\n";
    EXPECT_FALSE(fs::exists(rec.raw.parent_path() / "blocks.csv"));

    // One boundary in each pause, the last one ending the last title. A
    // boundary elsewhere may only be a proposal marked as uncertain.
    const auto found = blocks_of(markers);
    const struct {
        double from, to;
        const char* label;  // a regular expression
    } expected[] = {
        {38.0, 40.5, R"(Block \d · -\d+\.\d LUFS · Sprache)"},
        {80.0, 82.0, R"(Block \d · -\d+\.\d LUFS · (Musik|Lied))"},
        {118.0, 120.5, R"(Block \d · -\d+\.\d LUFS · (Musik|Lied))"},
        {157.9, 158.5, R"(Stille)"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.label);
        std::vector<settings::Marker> in_pause;
        for (const settings::Marker& m : found)
            if (seconds(m) >= e.from && seconds(m) <= e.to) in_pause.push_back(m);
        ASSERT_EQ(in_pause.size(), 1u);
        EXPECT_TRUE(std::regex_match(*in_pause[0].label, std::regex(e.label))) << *in_pause[0].label;
        EXPECT_FALSE(in_pause[0].end_position_samples);
    }
    for (const settings::Marker& m : found) {
        const bool in_a_pause = std::any_of(std::begin(expected), std::end(expected),
                                            [&](const auto& e) { return seconds(m) >= e.from && seconds(m) <= e.to; });
        if (!in_a_pause) {
            EXPECT_TRUE(m.label->ends_with(" · ?")) << seconds(m) << " s: " << *m.label;
        }
    }
    // Blocks are numbered in order from 2 (block 1 starts the recording).
    for (std::size_t i = 0; i + 1 < found.size(); ++i)
        EXPECT_EQ(found[i].label->substr(0, 8), "Block " + std::to_string(i + 2) + " ");
    EXPECT_EQ(r.text, std::to_string(found.size()) + " Blöcke, " + std::to_string(found.size()) + " Marker neu");

    // A second run finds the same boundaries and adds nothing.
    const BlockScanResult again = scan_blocks(rec.raw, markers, kStereo);
    EXPECT_EQ(again.text, std::to_string(found.size()) + " Blöcke, keine neuen Marker");
    EXPECT_EQ(blocks_of(markers).size(), found.size());
}

}  // namespace

TEST(BlockScan, ProposesTheBoundariesOfARecordingOnce) {
    for (const bool second_input_only : {false, true}) {
        SCOPED_TRACE(second_input_only ? "on input 2 alone" : "on both inputs");
        proposes_the_boundaries_once(second_input_only);
    }
}

TEST(BlockScan, WritesTheFeatureTableWhenAsked) {
    Recording rec;
    ASSERT_TRUE(rec.ready);
    MemoryMarkers markers;
    test::EnvOverride csv("TOVU_BLOCK_CSV", "");  // present, even empty
    test::LogCapture logs;
    scan_blocks(rec.raw, markers, kStereo);
    const fs::path path = rec.raw.parent_path() / "blocks.csv";
    ASSERT_TRUE(fs::exists(path));
    EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_rec_main::block_scan", "[blocks] Merkmals-CSV geschrieben: "));

    std::istringstream in(test::read_file(path));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "block;start_s;lufs;pause_ratio;mod4hz;zcr_sd;flux;tonality;vibrato_cents;klasse");
    const std::regex row(R"((\d+);(\d+\.\d);(-?\d+\.\d);(\d\.\d{3});(\d\.\d{3});(\d\.\d{4});(\d+\.\d{4});)"
                         R"((\d\.\d{3});(\d+\.\d);(Stille|Sprache|Lied|Musik))");
    std::vector<std::smatch> rows;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    // 185 s give V = 1847 loudness values: 9 whole blocks of 200 and one of 47.
    ASSERT_EQ(lines.size(), 10u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[k], m, row)) << lines[k];
        EXPECT_EQ(std::stoul(m[1]), k);
        EXPECT_EQ(m[2].str(), std::to_string(k * 20) + ".0");
    }
    // Block 2 (40–60 s) is speech; the last (180–184.7 s) silence.
    EXPECT_TRUE(lines[2].ends_with(";Sprache")) << lines[2];
    EXPECT_TRUE(lines[9].starts_with("9;180.0;-70.0;")) << lines[9];
    EXPECT_TRUE(lines[9].ends_with(";Stille")) << lines[9];
}

TEST(BlockScan, TooShortOrMissingRecordings) {
    test::TempHome home;
    MemoryMarkers markers;
    EXPECT_EQ(scan_blocks(home.path() / "missing.raw", markers, kStereo).text, "Aufnahme zu kurz");
    const fs::path raw = home.path() / "session.raw";
    write_raw(raw, make_audio({{true, kRate * 3 / 10}}, 2, kRate));  // 0.3 s: three 100 ms blocks
    EXPECT_EQ(scan_blocks(raw, markers, kStereo).text, "Aufnahme zu kurz");

    auto status = std::make_shared<RecordingStatus>();
    test::LogCapture logs;
    run_block_scan({raw, std::make_shared<MemoryMarkers>(), status, kStereo});
    EXPECT_EQ(status->events(), (std::vector<std::string>{"blocks: Aufnahme zu kurz"}));
    EXPECT_TRUE(logs.contains(log::Level::Info, "tovu_rec_main::block_scan",
                              "Blockerstellung abgeschlossen: Aufnahme zu kurz"));
}

// The analysis of a file, slice by slice on any number of threads, gives the
// series of one analysis pushed with all its frames, bit for bit: shorter
// than a frame, than a slice, whole slices, slices and a part of a segment
// with a torn last frame; one to three channels of noise that swells and
// stops (digital silence) at random.
TEST(BlockScan, FileAnalysisEqualsOnePushOnAnyThreads) {
    test::TempDir dir;
    const fs::path raw = dir.path() / "session.raw";
    std::mt19937 rng(11);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    std::uniform_int_distribution<int> stretch(2000, 90'000);
    for (const std::uint16_t channels : {1, 2, 3}) {
        const std::uint64_t segment = dsp::IntegratedLoudnessMeter(channels, kRate).segment_frames();
        for (const std::uint64_t frames : {std::uint64_t{1500}, 5 * segment + 777, 12 * segment, 19 * segment + 3001}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(frames) + " frames");
            std::vector<float> x;
            x.reserve(frames * channels);
            while (x.size() < frames * channels) {
                const bool silent = rng() % 4 == 0;
                const float level = 0.05f + static_cast<float>(rng() % 100) * 0.01f;
                for (int f = stretch(rng); f > 0 && x.size() < frames * channels; --f)
                    for (std::uint16_t c = 0; c < channels; ++c)
                        x.push_back(silent ? 0.0f : level * noise(rng) / static_cast<float>(c + 1));
            }
            write_raw(raw, x);
            test::write_file(raw, test::read_file(raw) + "\x01\x02");  // a torn last frame: left out

            const auto series = [&](BlockAnalysis& a) {
                a.update_series();
                std::vector<float> envelope(a.envelope().size());
                a.envelope().read(0, envelope);
                std::vector<std::array<float, 7>> blocks;  // of eight frames, from every frame on
                for (std::uint64_t f = 0; f + 8 <= a.feature_frames(); ++f) {
                    const dsp::BlockFeatures b = a.block_features_of(f, f + 8);
                    blocks.push_back({b.pause_ratio, b.mod4hz, b.zcr_sd, b.flux, b.tonality, b.vibrato_cents,
                                      b.valid ? 1.0f : 0.0f});
                }
                return std::tuple(a.frames(), std::vector<float>(a.loudness().begin(), a.loudness().end()), envelope,
                                  a.feature_frames(), blocks);
            };
            BlockAnalysis pushed(kRate, channels);
            pushed.push(x);
            pushed.finish();
            const auto expected = series(pushed);
            ASSERT_EQ(std::get<0>(expected), frames);
            for (const unsigned threads : {1u, 3u, 8u}) {
                SCOPED_TRACE(std::to_string(threads) + " threads");
                BlockAnalysis a = analyse_raw_file(raw, {kRate, channels}, threads);
                const auto got = series(a);
                EXPECT_EQ(std::get<0>(got), std::get<0>(expected)) << "frames";
                EXPECT_EQ(std::get<1>(got), std::get<1>(expected)) << "loudness";
                EXPECT_EQ(std::get<2>(got), std::get<2>(expected)) << "envelope";
                EXPECT_EQ(std::get<3>(got), std::get<3>(expected)) << "frames analysed";
                EXPECT_EQ(std::get<4>(got), std::get<4>(expected)) << "their features";
            }
        }
    }
}

TEST(BlockScan, FeatureTableOfSilenceAndExactBlocks) {
    // Silence only: every block has -70.0 LUFS and the class "Stille"; with V
    // an exact multiple of the block length there is no extra row.
    test::TempHome home;
    BlockAnalysis a(8000, 1);
    a.push(std::vector<float>(8000 * 20 + 2400, 0.0f));  // 203 blocks of 100 ms: V = 200
    a.finish();
    a.update_series();
    ASSERT_EQ(a.loudness().size(), 200u);
    const std::string table = block_feature_table(a, 100);
    EXPECT_EQ(table,
              "block;start_s;lufs;pause_ratio;mod4hz;zcr_sd;flux;tonality;vibrato_cents;klasse\n"
              "0;0.0;-70.0;0.000;0.000;0.0000;0.0000;0.000;0.0;Stille\n"
              "1;10.0;-70.0;0.000;0.000;0.0000;0.0000;0.000;0.0;Stille\n");
}

// A live pass redoes the analysis over the whole recording and may move a
// boundary by more than half a second: the block keeps its one marker, and a
// silence holds one boundary.
TEST(BlockMarkers, OneMarkerPerBlockAndPerSilence) {
    settings::Marker silence;
    silence.id = settings::next_marker_id.fetch_add(1);
    silence.marker_type = settings::MarkerType::Silence;
    silence.position_samples = 45 * kRate;
    silence.end_position_samples = 57 * kRate;
    MemoryMarkers markers({silence});
    EXPECT_EQ(add_block_markers(markers, std::vector<BlockBoundary>{{"Block 9 · -23.0 LUFS", 47 * kRate}}, kRate), 1u);
    const std::vector<BlockBoundary> later = {
        {"Block 9 · -22.5 LUFS · Sprache", 80 * kRate},  // the same block, moved
        {"Block 10 · -20.0 LUFS", 53 * kRate},           // another boundary in the same silence
        {"Block 11 · -20.0 LUFS", 120 * kRate},          // new
        {"Stille", 150 * kRate},
        {"Stille", 160 * kRate},
    };
    EXPECT_EQ(add_block_markers(markers, later, kRate), 3u);
    std::vector<std::string> labels;
    for (const settings::Marker& m : blocks_of(markers)) labels.push_back(m.label.value_or(""));
    EXPECT_EQ(labels, (std::vector<std::string>{"Block 9 · -23.0 LUFS", "Block 11 · -20.0 LUFS", "Stille", "Stille"}));
}

TEST(BlockMarkers, KeepHalfASecondFromOtherMarkers) {
    auto marker = [](settings::MarkerType t, std::uint64_t pos) {
        settings::Marker m;
        m.id = settings::next_marker_id.fetch_add(1);
        m.marker_type = t;
        m.position_samples = pos;
        return m;
    };
    const std::uint64_t half = kRate / 2;
    MemoryMarkers markers(
        {marker(settings::MarkerType::Start, 100 * kRate), marker(settings::MarkerType::Silence, 200 * kRate)});
    const std::vector<BlockBoundary> boundaries = {
        {"near start", 100 * kRate + half - 1},         // closer than half a second: skipped
        {"at half a second", 100 * kRate + half},       // exactly half a second: kept
        {"on the silence", 200 * kRate},                // a Silence marker does not count
        {"next to the one before", 200 * kRate + 100},  // added just before in the same call: skipped
    };
    EXPECT_EQ(add_block_markers(markers, boundaries, kRate), 2u);
    const auto added = blocks_of(markers);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].label, "at half a second");
    EXPECT_EQ(added[1].label, "on the silence");
    EXPECT_EQ(add_block_markers(markers, {}, kRate), 0u);
    EXPECT_EQ(markers.saves(), 1);
}
