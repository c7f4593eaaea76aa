// The offline silence scan next to `ffmpeg -af silencedetect` on the same raw
// file, in the same run and in turn (-60 dB, at least 2 s, no lead-in or
// lead-out). The iteration time is ours; `x_ffmpeg` is how many times faster
// than ffmpeg we ran (a ratio holds on a loaded machine where absolute times
// do not). Before timing, the regions of both are compared: the run fails
// when their counts differ or an edge lies more than 10 ms apart.
//
// The material is ten minutes of stereo at 48 kHz (20 s of a tone over noise,
// then 3 s of near silence, in turn) written to a temporary file and removed
// at the end; TOVU_BENCH_RAW names an existing raw file of stereo float
// frames to use instead (e.g. an hour).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "bench_raw_material.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "scans/silence_scan.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace scans = tovu::rec::scans;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kChannels = 2;
constexpr std::uint32_t kRate = 48000;

using tovu::bench::seconds_since;

// 20 s of tone over noise, then 3 s of near silence, over and over.
const tovu::bench::RawMaterial& material() {
    static std::mt19937 rng(11);
    static std::normal_distribution<float> loud_noise(0.0f, 0.02f);
    static std::normal_distribution<float> quiet_noise(0.0f, 0.00002f);
    static const tovu::bench::RawMaterial m("tovu_bench_silence_", [](std::size_t f) {
        constexpr std::size_t kPeriod = std::size_t{kRate} * 23, kLoud = std::size_t{kRate} * 20;
        const double t = static_cast<double>(f) / kRate;
        const bool loud = f % kPeriod < kLoud;
        const float v =
            loud ? static_cast<float>(0.3 * std::sin(2 * M_PI * 220 * t)) + loud_noise(rng) : quiet_noise(rng);
        return std::pair{v, 0.8f * v};
    });
    return m;
}

struct Edges {
    double start = 0.0;
    double end = 0.0;
};

// ffmpeg's silencedetect over the raw file as a process, timed from start to
// exit; its log (stderr) goes to `log` when given, else to /dev/null.
double time_ffmpeg(const fs::path& path, const fs::path* log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log ? log->c_str() : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = {"ffmpeg",
                                      "-nostdin",
                                      "-hide_banner",
                                      "-f",
                                      "f32le",
                                      "-ar",
                                      std::to_string(kRate),
                                      "-ac",
                                      std::to_string(kChannels),
                                      "-i",
                                      path.string(),
                                      "-af",
                                      "silencedetect=n=-60dB:d=2",
                                      "-f",
                                      "null",
                                      "-"};
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "ffmpeg", &actions, nullptr, args.data(), environ) != 0) std::abort();
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double s = seconds_since(t0);
    posix_spawn_file_actions_destroy(&actions);
    return s;
}

// The closed regions of ffmpeg's log, in seconds.
std::vector<Edges> ffmpeg_regions(const fs::path& log) {
    std::vector<Edges> out;
    std::FILE* f = std::fopen(log.c_str(), "r");
    if (!f) return out;
    char line[512];
    double start = -1.0;
    while (std::fgets(line, sizeof line, f)) {
        const std::string s = line;
        if (auto p = s.find("silence_start: "); p != std::string::npos) start = std::atof(s.c_str() + p + 15);
        if (auto p = s.find("silence_end: "); p != std::string::npos && start >= 0.0) {
            out.push_back({start, std::atof(s.c_str() + p + 13)});
            start = -1.0;
        }
    }
    std::fclose(f);
    return out;
}

scans::SilenceSettings settings() {
    scans::SilenceSettings s;
    s.threshold_db = -60.0f;
    s.threshold = std::pow(10.0f, -60.0f / 20.0f);
    s.min_samples = 2 * kRate;
    return s;
}

std::vector<Edges> our_regions(const fs::path& path) {
    std::vector<Edges> out;
    const scans::SessionFormat format{.sample_rate = kRate, .channels = kChannels, .sample_format = {}};
    scans::find_silences(path, settings(), format, [&](const scans::SilenceRegion& r) {
        out.push_back({static_cast<double>(r.start) / kRate, static_cast<double>(r.end) / kRate});
    });
    return out;
}

void BM_SilenceScan_VsFfmpeg(benchmark::State& state) {
    const fs::path& path = material().path();
    const fs::path log = material().scratch("ffmpeg_log_");
    time_ffmpeg(path, &log);  // the file in the page cache for both
    std::vector<Edges> theirs = ffmpeg_regions(log);
    // ffmpeg closes a silence running into the end of the file; the scan
    // leaves it unmarked.
    const double length = static_cast<double>(fs::file_size(path)) / (4.0 * kChannels * kRate);
    if (!theirs.empty() && theirs.back().end > length - 0.010) theirs.pop_back();
    std::error_code ec;
    fs::remove(log, ec);
    const std::vector<Edges> ours = our_regions(path);
    if (theirs.empty() || theirs.size() != ours.size()) {
        state.SkipWithError(
            ("regions: ffmpeg " + std::to_string(theirs.size()) + ", ours " + std::to_string(ours.size())).c_str());
        return;
    }
    double worst = 0.0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        worst = std::max({worst, std::abs(ours[i].start - theirs[i].start), std::abs(ours[i].end - theirs[i].end)});
    if (worst > 0.010) {
        state.SkipWithError(("edges differ by " + std::to_string(worst * 1e3) + " ms").c_str());
        return;
    }
    double ours_s = 0.0, ffmpeg_s = 0.0;
    for (auto _ : state) {
        ffmpeg_s += time_ffmpeg(path, nullptr);
        const auto t0 = Clock::now();
        std::size_t regions = 0;
        scans::find_silences(path, settings(),
                             scans::SessionFormat{.sample_rate = kRate, .channels = kChannels, .sample_format = {}},
                             [&](const scans::SilenceRegion&) { ++regions; });
        const double s = seconds_since(t0);
        benchmark::DoNotOptimize(regions);
        state.SetIterationTime(s);
        ours_s += s;
    }
    state.counters["x_ffmpeg"] = ffmpeg_s / ours_s;
    state.counters["ffmpeg_ms"] = 1e3 * ffmpeg_s / static_cast<double>(state.iterations());
    state.counters["regions"] = static_cast<double>(ours.size());
    state.counters["worst_edge_ms"] = worst * 1e3;
}

BENCHMARK(BM_SilenceScan_VsFfmpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

}  // namespace
