// Normalised documents saved as float WAV and measured by sox and ffmpeg.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fileio/save.hpp"
#include "processing/processing.hpp"
#include "test_support/audio_gen.hpp"
#include "test_support/test_env.hpp"

namespace fs = std::filesystem;

using namespace tovu::editor;
using tovu::test::run_tool;
using tovu::test::shell_quoted;
using tovu::test::TempDir;

namespace {

Document doc_of(std::vector<float> v, std::size_t channels, std::uint32_t rate) {
    return make_document(SampleStore(std::move(v)), channels, rate,
                         {rate, static_cast<std::uint16_t>(channels), 32, true});
}

void save_float(const Document& d, const fs::path& target) {
    SaveJob job;
    job.target = target;
    job.samples = d.samples;
    job.source_format = d.source_format;
    job.sample_rate = d.sample_rate;
    job.channels = static_cast<std::uint16_t>(d.channels);
    job.save_format = SaveFormat::Float32;
    ASSERT_TRUE(save_document(job).has_value());
}

// The last number after `label` in the tool's (standard error) output.
double last_value(const std::string& cmd, const std::string& label) {
    return tovu::test::last_reported_value(run_tool({"sh", "-c", cmd + " 2>&1"}).out, label);
}

}  // namespace

TEST(ProcessingTools, PeakNormalisedFileReadsMinusOneBySox) {
    TempDir dir;
    std::vector<float> v(2 * 48000);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = 0.5f * std::sin(static_cast<float>(i) * 0.013f) * (i % 2 ? 0.5f : 1.0f);
    Document d = doc_of(v, 2, 48000);
    const NormalizeOutcome out = peak_normalize(d, -1.0f);
    EXPECT_EQ(out.status, "Peak auf -1.0 dBFS normalisiert (+5.0 dB)");
    const fs::path wav = dir.path() / "x.wav";
    save_float(d, wav);
    const double pk = last_value("sox " + shell_quoted(wav) + " -n stats", "Pk lev dB");
    EXPECT_NEAR(pk, -1.0, 0.05);
}

TEST(ProcessingTools, TruePeakNormalisedFileStaysUnderTheTargetByFfmpeg) {
    TempDir dir;
    // A 4 kHz tone (12 samples a cycle) whose crests fall between samples:
    // its sample peak is 0.3 dB below its true peak. (Above about 5 kHz
    // ffmpeg's meter reads pure tones high: −1.3 for a −2.0 dB tone at 11 kHz.)
    std::vector<float> v(48000);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = 0.7f * static_cast<float>(std::sin(2.0 * M_PI * 4000.0 * static_cast<double>(i) / 48000.0 + 0.2618));
    Document d = doc_of(v, 1, 48000);
    const NormalizeOutcome out = true_peak_normalize(d, -2.0f);
    ASSERT_TRUE(out.applied);
    const fs::path wav = dir.path() / "tp.wav";
    save_float(d, wav);
    const double tp = last_value(
        "ffmpeg -hide_banner -nostats -i " + shell_quoted(wav) + " -af ebur128=peak=true -f null -", "Peak:");
    ASSERT_FALSE(std::isnan(tp));
    EXPECT_LE(tp, -2.0 + 0.05);
    EXPECT_GE(tp, -2.0 - 0.3);
}
