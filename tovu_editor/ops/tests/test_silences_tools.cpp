// The silence search against ffmpeg's silencedetect on a file that sox made:
// tone bursts with pauses of several lengths, the first at the very start
// and the last running to the end.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "ops/sample_ops.hpp"
#include "test_support/audio_gen.hpp"
#include "test_support/test_env.hpp"

using namespace tovu::editor;
using tovu::test::run_quietly;
using tovu::test::shell_quoted;
namespace fs = std::filesystem;

TEST(SilencesTools, AgreeWithFfmpegSilencedetect) {
    tovu::test::TempDir dir;
    const fs::path file = dir.path() / "bursts.wav";
    // 0.8 s quiet, 1 s tone, 0.3 s quiet (too short), 1 s tone, 1.2 s quiet,
    // 0.5 s tone, 0.9 s quiet to the end.
    const std::string tone = "synth 1 sine 300 vol 0.5";
    ASSERT_TRUE(run_quietly("cd " + shell_quoted(dir.path()) + " && sox -n -r 8000 -c 1 -b 16 a.wav " + tone +
                            " pad 0.8 0.3" + " && sox -n -r 8000 -c 1 -b 16 b.wav " + tone + " pad 0 1.2" +
                            " && sox -n -r 8000 -c 1 -b 16 c.wav synth 0.5 sine 300 vol 0.5 pad 0 0.9" +
                            " && sox a.wav b.wav c.wav bursts.wav"));
    int rate = 0;
    const std::vector<float> samples = tovu::test::read_first_channel(file, rate);
    ASSERT_EQ(rate, 8000);
    const auto runs = find_silences(SampleStore(std::vector<float>(samples)), 1, 8000, 500, -50.0f);

    const std::string report = tovu::test::run_tool({"sh", "-c",
                                                     "ffmpeg -hide_banner -nostats -i " + shell_quoted(file) +
                                                         " -af silencedetect=noise=-50dB:d=0.5 -f null - 2>&1"})
                                   .out;
    std::vector<double> starts, ends;
    const std::regex start_re(R"(silence_start: (-?[0-9.]+))"), end_re(R"(silence_end: (-?[0-9.]+))");
    for (auto it = std::sregex_iterator(report.begin(), report.end(), start_re); it != std::sregex_iterator(); ++it)
        starts.push_back(std::stod((*it)[1]));
    for (auto it = std::sregex_iterator(report.begin(), report.end(), end_re); it != std::sregex_iterator(); ++it)
        ends.push_back(std::stod((*it)[1]));
    SCOPED_TRACE(report);
    ASSERT_EQ(runs.size(), 3u);
    ASSERT_EQ(starts.size(), runs.size());
    ASSERT_GE(ends.size(), runs.size() - 1);  // older ffmpeg leaves the run at the end open
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_NEAR(double(runs[i].first) / 8000.0, std::max(starts[i], 0.0), 0.002) << i;
        if (i < ends.size()) {
            EXPECT_NEAR(double(runs[i].second) / 8000.0, ends[i], 0.002) << i;
        }
    }
    EXPECT_EQ(runs.back().second, samples.size());
}
