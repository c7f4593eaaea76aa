// Reading a raw session file for its peaks next to `cat` reading the same
// file, in the same run and in turn: the library's waveform peaks (256 KiB
// blocks, min/max pairs of 256 frames per channel, one thread) and the main
// program's catch-up of the peak file of an existing session. The iteration
// time is ours; `x_cat` is our time over cat's (a ratio holds on a loaded
// machine where absolute times do not).
//
// The material is ten minutes of stereo at 48 kHz written to a temporary
// file and removed at the end; TOVU_BENCH_RAW names an existing raw file of
// stereo float frames to use instead (e.g. an hour).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "bench_raw_material.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "peaks/peak_builder.hpp"
#include "peaks/peak_file.hpp"
#include "tovu/dsp/peak_store.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kChannels = 2;

using tovu::bench::seconds_since;

// The raw file, written once (music-like: a swelling tone over noise) unless
// given.
const tovu::bench::RawMaterial& material() {
    static std::mt19937 rng(7);
    static std::normal_distribution<float> noise(0.0f, 0.02f);
    static const tovu::bench::RawMaterial m("tovu_bench_peaks_", [](std::size_t f) {
        const double t = static_cast<double>(f) / 48000.0;
        const float v = static_cast<float>(0.3 * std::sin(2 * M_PI * 220 * t) * (0.7 + 0.3 * std::sin(0.5 * t)));
        const float left = v + noise(rng);
        return std::pair{left, 0.8f * v + noise(rng)};
    });
    return m;
}

// `cat path > /dev/null` as a process, timed from start to exit.
double time_cat(const fs::path& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string file = path.string();
    char cat[] = "cat";
    char* args[] = {cat, file.data(), nullptr};
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "cat", &actions, nullptr, args, environ) != 0) std::abort();
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double s = seconds_since(t0);
    posix_spawn_file_actions_destroy(&actions);
    return s;
}

template <class Ours>
void run_against_cat(benchmark::State& state, Ours ours) {
    const fs::path& path = material().path();
    time_cat(path);  // the file in the page cache for both
    double ours_s = 0.0, cat_s = 0.0;
    for (auto _ : state) {
        cat_s += time_cat(path);
        const auto t0 = Clock::now();
        ours(path);
        const double s = seconds_since(t0);
        state.SetIterationTime(s);
        ours_s += s;
    }
    state.counters["x_cat"] = ours_s / cat_s;
    state.counters["cat_ms"] = 1e3 * cat_s / static_cast<double>(state.iterations());
}

void BM_WaveformPeaks_VsCat(benchmark::State& state) {
    run_against_cat(state, [](const fs::path& path) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::vector<float> buf(256 * 1024 / sizeof(float));
        std::size_t pairs = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buf.data(), buf.size() * sizeof(float));
            if (n <= 0) break;
            const auto all = tovu::dsp::compute_peaks_all(
                std::span<const float>(buf.data(), static_cast<std::size_t>(n) / sizeof(float)), kChannels, 256, 1);
            pairs += all[0].size();
        }
        ::close(fd);
        benchmark::DoNotOptimize(pairs);
    });
}

// The catch-up of a session whose peak file is missing, file and store
// included: the overview peaks (4,800 frames) and the work peaks at the
// program's resolution (work_samples_per_peak(48000), 200 frames). As a whole
// process: `bench_rec_main_liveview catch-up <raw> <peak file> 2 200` beside
// `cat <raw>`.
void BM_PeakFileCatchUp_VsCat(benchmark::State& state) {
    namespace peaks = tovu::rec::peaks;
    const auto spp = static_cast<std::uint64_t>(state.range(0));
    const fs::path peak_file = material().scratch("peaks_");
    run_against_cat(state, [&](const fs::path& path) {
        fs::remove(peak_file);
        auto store = std::make_shared<peaks::LockedPeakStore>();
        store->store = peaks::empty_peak_store(kChannels, spp);
        auto b = peaks::PeakBuilder::start({peak_file, path, store, std::make_shared<std::atomic<std::uint64_t>>(0),
                                            std::make_shared<std::atomic<bool>>(true), kChannels, spp,
                                            std::chrono::milliseconds(200), std::nullopt});
        if (!b) std::abort();
        b->cycle();
        benchmark::DoNotOptimize(b->written());
    });
    fs::remove(peak_file);
}

BENCHMARK(BM_WaveformPeaks_VsCat)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_PeakFileCatchUp_VsCat)
    ->ArgName("spp")
    ->Arg(4800)
    ->Arg(static_cast<std::int64_t>(tovu::rec::peaks::work_samples_per_peak(48000)))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);

}  // namespace
