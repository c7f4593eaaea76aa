// Loudness and true peak of a real coded music file (made here with sox and
// ffmpeg) against ffmpeg's own loudness filter and libebur128, measured on
// the same decoded samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "test_support/audio_gen.hpp"
#include "test_support/loudness_reference.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/dsp/loudness.hpp"

namespace {

namespace fs = std::filesystem;
using tovu::test::run_quietly;
using tovu::test::shell_quoted;
using tovu::test::TempDir;

// About 50 s of plucked chords, a tremolo pad, a quiet stretch and a
// filtered square chord over a pink-noise bed.
void make_music(const fs::path& dir, unsigned rate, unsigned channels, const fs::path& out) {
    // Each generated part starts from this prefix: sox's null input, the requested rate and two
    // channels even for the mono case. sox joins and mixes only inputs of equal rate and channel
    // count, so mono is made at the very end, by the remix.
    const std::string n = "sox -V1 -n -r " + std::to_string(rate) + " -c 2 ";
    auto f = [&](const char* name) { return shell_quoted(dir / name); };
    // The steps are chained with &&, so the first failure fails the whole script. Lengths add up
    // as follows: four 1.5 s chords make the 6 s arp, "repeat 3" plays it four times (24 s), then
    // come pad 8 s, quiet 4 s, square 8 s and arp 6 s, which is 50 s and matches the bed. "remix
    // 1-2" mixes both channels into one, "1 2" keeps them apart.
    const std::string script =
        n + f("c1.wav") + " synth 1.5 pluck C3 pluck G3 fade 0 1.5 1 && " + n + f("c2.wav") +
        " synth 1.5 pluck E3 pluck C4 fade 0 1.5 1 && " + n + f("c3.wav") +
        " synth 1.5 pluck A2 pluck E4 fade 0 1.5 1 && sox -V1 " + f("c1.wav") + " " + f("c2.wav") + " " + f("c3.wav") +
        " " + f("c2.wav") + " " + f("arp.wav") + " && " + "sox -V1 " + f("arp.wav") + " " + f("arp4.wav") +
        " repeat 3 && " + n + f("pad.wav") + " synth 8 sine 220 sine 277 tremolo 5 40 vol 0.3 fade 0.5 8 1 && " + n +
        f("quiet.wav") + " synth 4 brownnoise vol 0.004 && " + n + f("sq.wav") +
        " synth 8 square 110 square 165 vol 0.15 lowpass 1500 && " + "sox -V1 " + f("arp4.wav") + " " + f("pad.wav") +
        " " + f("quiet.wav") + " " + f("sq.wav") + " " + f("arp.wav") + " " + f("body.wav") + " && " + n +
        f("bed.wav") + " synth 50 pinknoise vol 0.02 && sox -V1 -m " + f("body.wav") + " " + f("bed.wav") + " " +
        f("mix.wav") + " remix " + (channels == 1 ? "1-2" : "1 2") + " && ffmpeg -v error -y -i " + f("mix.wav") +
        " -c:a libmp3lame -b:a 192k " + shell_quoted(out);
    // A fatal assertion needs a function returning void, and it leaves only this helper, not the
    // calling test.
    ASSERT_TRUE(run_quietly(script)) << script;
}

// Gives interleaved samples at the file's own rate and channel count, as the command asks for no
// conversion of either. A failed command is recorded without stopping, because the function has to
// return a value.
std::vector<float> decode(const fs::path& file, const fs::path& raw) {
    const std::string cmd =
        "ffmpeg -v error -y -i " + shell_quoted(file) + " -f f32le -c:a pcm_f32le " + shell_quoted(raw);
    EXPECT_TRUE(run_quietly(cmd)) << cmd;
    const std::string bytes = tovu::test::read_file(raw);
    // Whole floats only: the division drops leftover bytes, and memcpy avoids reading a char
    // buffer through a float pointer.
    std::vector<float> x(bytes.size() / sizeof(float));
    std::memcpy(x.data(), bytes.data(), x.size() * sizeof(float));
    return x;
}

// The integrated loudness ffmpeg's loudness filter reports at the end of the
// file, with three decimals.
double ffmpeg_integrated(const fs::path& file, const fs::path& meta) {
    const std::string cmd = "ffmpeg -v error -nostats -i " + shell_quoted(file) +
                            " -af ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I:file=" + shell_quoted(meta) +
                            " -f null -";
    EXPECT_TRUE(run_quietly(cmd)) << cmd;
    const std::string text = tovu::test::read_file(meta);
    const std::string key = "lavfi.r128.I=";
    // The filter prints a running value again and again; the last one covers the whole file.
    const auto at = text.rfind(key);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no loudness in ffmpeg's output";
        // NaN also fails the caller's EXPECT_NEAR, since no comparison with it holds.
        return NAN;
    }
    return std::stod(text.substr(at + key.size()));
}

TEST(LoudnessOfCodedMusic, AgreesWithFfmpegAndLibebur128) {
    if (!run_quietly("command -v sox && command -v ffmpeg")) GTEST_SKIP() << "sox/ffmpeg missing";
    const struct {
        unsigned rate;
        unsigned channels;
    } cases[] = {{48000, 2}, {44100, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channel(s)");
        TempDir dir;
        const fs::path mp3 = dir.path() / "music.mp3";
        make_music(dir.path(), c.rate, c.channels, mp3);
        const std::vector<float> x = decode(mp3, dir.path() / "decoded.f32");
        // Five seconds of slack below the 50 s made. For 48000 Hz stereo the bound is 4,320,000
        // samples; the braces widen the product to size_t.
        ASSERT_GT(x.size(), std::size_t{c.rate} * c.channels * 45);

        const double ours = tovu::dsp::integrated_loudness(x, c.channels, c.rate);
        EXPECT_LT(ours, -10.0);  // a plausible level, not the −70 of "nothing measured"
        EXPECT_GT(ours, -40.0);
        EXPECT_NEAR(ours, ffmpeg_integrated(mp3, dir.path() / "meta.txt"), 0.1);

        const double ref = tovu::test::reference_integrated(x, c.channels, c.rate);
        const double ref_peak = tovu::test::reference_true_peak(x, c.channels, c.rate);
        EXPECT_NEAR(ours, ref, 0.05);
        const double peak = tovu::dsp::measure_true_peak(x, c.channels, true);
        // Compared in decibels, so the tolerance is relative: 0.2 dB is about 2.3 % of amplitude.
        EXPECT_NEAR(20.0 * std::log10(peak), 20.0 * std::log10(ref_peak), 0.2);
    }
}

// The rates the editor meets, mono and stereo: a loud and a soft stretch of
// coloured noise and tones (so both gates act), written as float WAV and
// measured here, by libebur128 and by ffmpeg's loudness filter.
TEST(LoudnessAtEditorRates, AgreesWithFfmpegAndLibebur128) {
    if (!run_quietly("command -v ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    for (const unsigned rate : {11025u, 44100u, 48000u, 96000u}) {
        for (const unsigned channels : {1u, 2u}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channel(s)");
            std::vector<float> x(std::size_t{rate} * 12 * channels);
            std::uint32_t seed = 12345u + rate + channels;
            float lp = 0.0f;
            for (std::size_t f = 0; f < x.size() / channels; ++f) {
                const double t = static_cast<double>(f) / rate;
                // Unsigned overflow wraps, so each case gets the same noise on every run. It
                // advances once per frame, so both channels share the noise and differ only in
                // their upper tone.
                seed = seed * 1664525u + 1013904223u;
                // The upper 24 bits fit a float exactly; dividing by 2^23 and subtracting 1 gives
                // values from −1 up to just below 1.
                const float white = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
                lp += 0.05f * (white - lp);
                // From 0.3 to 0.02 is a drop of about 23.5 dB, well past the gate's 10 LU.
                const double gain = t < 8.0 ? 0.3 : 0.02;  // the soft end lies below the relative gate
                for (unsigned c = 0; c < channels; ++c) {
                    const double tone = std::sin(2.0 * M_PI * (c == 0 ? 997.0 : 3000.0) * t) * 0.3 +
                                        std::sin(2.0 * M_PI * 60.0 * t) * 0.3;
                    // |lp| stays within 1, so the sum is at most 0.3 × (0.6 + 2.0 + 0.1) = 0.81,
                    // below full scale.
                    x[f * channels + c] = static_cast<float>(gain * (tone + 2.0 * lp + 0.1 * white));
                }
            }
            TempDir dir;
            const fs::path wav = dir.path() / "signal.wav";
            ASSERT_TRUE(tovu::audio::write_wav_f32(wav, x, static_cast<std::uint16_t>(channels), rate));
            const double ours = tovu::dsp::integrated_loudness(x, channels, rate);
            EXPECT_GT(ours, -40.0);
            EXPECT_NEAR(ours, tovu::test::reference_integrated(x, channels, rate), 0.1);
            EXPECT_NEAR(ours, ffmpeg_integrated(wav, dir.path() / "meta.txt"), 0.1);
        }
    }
}

}  // namespace
