// Block classification of audio made at test time: speech spoken by
// espeak-ng, silence and tones/chords made by sox, and a sung tone with
// vibrato; every file is decoded with libsndfile and analysed as a recording
// of its own.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "test_support/audio_gen.hpp"
#include "test_support/test_env.hpp"
#include "tovu/dsp/classify.hpp"

using namespace tovu::dsp;
namespace fs = std::filesystem;
using tovu::test::kGermanAnnouncement;
using tovu::test::read_first_channel;
using tovu::test::shell_quoted;

namespace {

// 20 s of a voiced tone around 220 Hz with a 5.5 Hz vibrato of ±50 cents, as
// a 48 kHz WAV file.
bool write_sung_tone(const fs::path& path) {
    const int rate = 48000;
    std::vector<float> x(20 * rate);
    double phase = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = double(i) / rate;
        phase += 2.0 * std::numbers::pi * 220.0 *
                 std::exp2(50.0 / 1200.0 * std::sin(2.0 * std::numbers::pi * 5.5 * t)) / rate;
        x[i] = static_cast<float>(0.3 * std::sin(phase) + 0.12 * std::sin(2.0 * phase) + 0.05 * std::sin(3.0 * phase));
    }
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr) return false;
    const bool ok =
        sf_writef_float(f, x.data(), static_cast<sf_count_t>(x.size())) == static_cast<sf_count_t>(x.size());
    sf_close(f);
    return ok;
}

const std::string kEnglish =
    "Good evening and welcome. Tonight we will hear a short reading, then the choir will sing two songs, "
    "and after that there is a sermon. Please take your seats, turn off your phones, and enjoy the evening. ";

// 40 s of the text, repeated as needed, at the given rate.
std::string speech(const std::string& voice, const std::string& text, int rate) {
    return "espeak-ng -v " + voice + " -w {dir}/voice.wav '" + text + text + text + text +
           "' && sox {dir}/voice.wav -r " + std::to_string(rate) + " {out} trim 0 40 gain -3";
}

struct Case {
    const char* name;
    std::string command;  // writes {out}; empty: the sung tone made here
    std::vector<std::string> labels;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Steady synthetic tones hardly move in level, so their mod4hz is a ratio of
// tiny energies set by how the tones beat against the frame rate; the tones
// and chords below are ones whose ripple stays out of the 2 … 8 Hz band.
const Case kCases[] = {
    {"silence", "sox -n -r 48000 -c 1 -b 16 {out} trim 0 20", {"Stille"}},
    {"tone_440_stereo", "sox -n -r 48000 -c 2 {out} synth 20 sine 440 gain -6", {"Musik"}},
    {"tone_1k", "sox -n -r 44100 -c 1 {out} synth 20 sine 1000 gain -10", {"Musik"}},
    {"chord_a_major",
     "sox -n -r 44100 -c 1 {out} synth 20 sine 220 sine 277.18 sine 329.63 remix 1v0.5,2v0.25,3v0.25",
     {"Musik"}},
    {"sawtooth_third_stereo", "sox -n -r 48000 -c 2 {out} synth 20 sawtooth 196 sawtooth 246.94 gain -10", {"Musik"}},
    {"speech_de_22050", speech("de", kGermanAnnouncement, 22050), {"Sprache", "Sprache"}},
    {"speech_de_48000", speech("de", kGermanAnnouncement, 48000), {"Sprache", "Sprache"}},
    {"speech_en_44100", speech("en", kEnglish, 44100), {"Sprache", "Sprache"}},
    {"sung_vibrato", "", {"Lied"}},
};

std::string substitute(std::string cmd, const fs::path& dir, const fs::path& out) {
    const std::pair<std::string, std::string> keys[] = {{"{dir}", shell_quoted(dir)}, {"{out}", shell_quoted(out)}};
    for (const auto& [key, value] : keys) {
        for (std::size_t at; (at = cmd.find(key)) != std::string::npos;) cmd.replace(at, key.size(), value);
    }
    return cmd;
}

class ClassifyAudio : public testing::TestWithParam<Case> {};

TEST_P(ClassifyAudio, BlocksGetTheirLabels) {
    const Case& c = GetParam();
    tovu::test::TempDir dir;
    const fs::path file = dir.path() / "case.wav";
    if (c.command.empty()) {
        ASSERT_TRUE(write_sung_tone(file));
    } else {
        ASSERT_TRUE(tovu::test::run_quietly(substitute(c.command, dir.path(), file))) << c.command;
    }
    int rate = 0;
    const std::vector<float> samples = read_first_channel(file, rate);
    ASSERT_GT(rate, 0);
    ASSERT_FALSE(samples.empty());

    // Pushed in 100 ms chunks, as the live block scan does.
    FrameAnalyzer an(static_cast<std::uint32_t>(rate));
    const std::size_t chunk = static_cast<std::size_t>(rate) / 10;
    for (std::size_t pos = 0; pos < samples.size(); pos += chunk)
        an.push(std::span(samples).subspan(pos, std::min(chunk, samples.size() - pos)));
    const FrameFeatures features = std::move(an).finish();
    const float fps = frames_per_second(static_cast<std::uint32_t>(rate));

    // Blocks of 20 s over the length of the momentary loudness series (100 ms
    // units less 3).
    const std::size_t units = samples.size() / chunk - 3;
    const std::vector<BlockFeatureVector> blocks = classify_blocks(features, units, 200, fps);
    ASSERT_EQ(blocks.size(), c.labels.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const auto [first, last] = block_frame_range(features, b * 200, std::min(b * 200 + 200, units), fps);
        const BlockFeatures f = block_features(features, first, last, fps);
        EXPECT_EQ(blocks[b].valid, f.valid ? 1u : 0u);
        const std::string label = f.valid ? std::string(block_kind_label(block_kind(f))) : "Stille";
        EXPECT_EQ(label, c.labels[b]) << "block " << b << ": pause_ratio " << f.pause_ratio << ", mod4hz " << f.mod4hz
                                      << ", tonality " << f.tonality << ", vibrato_cents " << f.vibrato_cents;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, ClassifyAudio, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param_info) {
                             return std::string(param_info.param.name);
                         });

}  // namespace
