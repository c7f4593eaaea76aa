// Loudness normalisation with compressor of speech (espeak-ng) and pink
// noise (sox), saved as float WAV and measured by ffmpeg's ebur128 filter.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fileio/save.hpp"
#include "loudness/lufs_normalize.hpp"
#include "test_support/audio_gen.hpp"
#include "test_support/test_env.hpp"

namespace fs = std::filesystem;

using namespace tovu::editor;
using tovu::test::run_quietly;
using tovu::test::run_tool;
using tovu::test::shell_quoted;
using tovu::test::TempDir;

// Judges the result with an outside meter, not with the measuring functions that steered the
// normalisation. It needs espeak-ng, sox and ffmpeg installed.
TEST(LufsTools, SpeechAndPinkNoiseMeetTargetAndCeilingByFfmpeg) {
    TempDir dir;
    const fs::path speech_raw = dir.path() / "speech_raw.wav";
    const fs::path speech = dir.path() / "speech.wav";
    const fs::path pink = dir.path() / "pink.wav";
    ASSERT_TRUE(run_quietly("espeak-ng -v de -w " + shell_quoted(speech_raw) + " " +
                            shell_quoted(tovu::test::kGermanAnnouncement)));
    // Brings the speech to the 48 kHz asserted below, the rate also handed to the normaliser and
    // the save job.
    ASSERT_TRUE(run_quietly("sox " + shell_quoted(speech_raw) + " -r 48000 -e float -b 32 " + shell_quoted(speech)));
    // -R makes sox's random numbers repeatable, so each run measures the same noise.
    ASSERT_TRUE(
        run_quietly("sox -R -n -r 48000 -e float -b 32 -c 1 " + shell_quoted(pink) + " synth 20 pinknoise vol 0.3"));
    // Targets that take each source's peaks well over the ceiling.
    for (const auto& [src, target] : {std::pair{speech, -16.0f}, std::pair{pink, -12.0f}}) {
        SCOPED_TRACE(src.filename().string());
        const LufsParams params{target, -1.0f, true, -30.0f, 4.0f, 5.0f, 100.0f, 6.0f};
        int rate = 0;
        const std::vector<float> in = tovu::test::read_first_channel(src, rate);
        ASSERT_EQ(rate, 48000);
        ASSERT_GT(in.size(), 48000u * 5);
        // The note answers true each time, so the job is never cancelled.
        const auto out = lufs_normalize(SampleStore(in), 1, 48000, params, [](const std::string&) { return true; });
        ASSERT_TRUE(out.has_value()) << out.error();
        std::string lines;
        for (const auto& l : out->report) lines += l + "\n";
        SCOPED_TRACE(lines);
        // The gain pushes the peaks over the ceiling: compressor and limiter work.
        ASSERT_GE(out->report.size(), 3u);
        // This line is written only when the true peak after the gain is too high and the ratio is
        // above 1, so it proves the compressor ran.
        EXPECT_EQ(out->report[1].rfind("Pre-Gain ", 0), 0u);

        SaveJob job;
        job.target = dir.path() / ("out_" + src.filename().string());
        job.samples = SampleStore(out->samples);
        job.source_format = {48000, 1, 32, true};
        job.sample_rate = 48000;
        job.channels = 1;
        job.save_format = SaveFormat::Float32;
        ASSERT_TRUE(save_document(job).has_value());
        // ffmpeg logs to stderr; the shell is there for 2>&1, which brings the log into the
        // captured output.
        const std::string report = run_tool({"sh", "-c",
                                             "ffmpeg -hide_banner -nostats -i " + shell_quoted(job.target) +
                                                 " -af ebur128=peak=true -f null - 2>&1"})
                                       .out;
        // The filter logs running values before its closing summary, so the last one covers the
        // whole file.
        const double integrated = tovu::test::last_reported_value(report, "I:");
        const double true_peak = tovu::test::last_reported_value(report, "Peak:");
        EXPECT_NEAR(integrated, target, kLufsTolerance) << report.substr(report.size() > 600 ? report.size() - 600 : 0);
        // The summary prints tenths of a dB, so the 0.05 absorbs rounding: −1.0 passes and −0.9
        // fails.
        EXPECT_LE(true_peak, -1.0 + 0.05);
    }
}
