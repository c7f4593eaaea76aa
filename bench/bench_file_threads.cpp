// Whole-file analysis of one hour of stereo 48 kHz float (1.38 GB, as a
// session.raw; page cache warm) on one core and on eight: true peak, frame
// analysis of the first channel, and min/max peaks of both channels (256
// frames each), each with the file read included. The file is cut into
// slices; each slice is read by the thread that analyses it
// (tovu::dsp::for_each_file_slice), so reading and computing overlap on all
// threads. The eight-thread results are checked to equal the one-thread
// results.
//
// TOVU_BENCH_RAW names the file to use (made on first use, kept for later
// runs; default: bench_file_threads_1h.raw in the temporary folder);
// TOVU_BENCH_HOURS its length (default 1); TOVU_BENCH_SLICE_FRAMES the
// slice length (default 131072 frames); TOVU_BENCH_BIND=1 binds each run to
// as many processors as it has threads.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "tovu/dsp/classify.hpp"
#include "tovu/dsp/file_slices.hpp"
#include "tovu/dsp/loudness.hpp"
#include "tovu/dsp/peak_store.hpp"

namespace fs = std::filesystem;
using namespace tovu;

namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kChannels = 2;
// Frames per slice: whole hops and peaks; 1 MiB of stereo by default, which
// stays in a core's own cache between its reading and its analysis.
std::uint64_t slice_frames() {
    const char* env = std::getenv("TOVU_BENCH_SLICE_FRAMES");
    return env != nullptr ? std::strtoull(env, nullptr, 10) : std::uint64_t{1} << 17;
}
constexpr std::uint64_t kFramesPerPeak = 256;

double hours() {
    const char* h = std::getenv("TOVU_BENCH_HOURS");
    return h != nullptr ? std::strtod(h, nullptr) : 1.0;
}

// Music-like material: partials over noise, quiet passages for the level
// spread, a near-Nyquist passage for the true peak.
const fs::path& raw_file() {
    static const fs::path path = [] {
        const char* env = std::getenv("TOVU_BENCH_RAW");
        const fs::path p = env != nullptr ? fs::path(env) : fs::temp_directory_path() / "bench_file_threads_1h.raw";
        const auto frames = static_cast<std::uint64_t>(hours() * 3600.0 * kRate);
        std::error_code ec;
        if (fs::file_size(p, ec) == frames * kChannels * sizeof(float)) return p;
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) std::abort();
        std::vector<float> buf(std::size_t{1 << 16} * kChannels);
        std::uint32_t seed = 9;
        double ph1 = 0, ph2 = 0;
        for (std::uint64_t f0 = 0; f0 < frames; f0 += 1 << 16) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(1 << 16, frames - f0));
            for (std::size_t i = 0; i < n; ++i) {
                const double t = static_cast<double>(f0 + i) / kRate;
                const double minute = std::fmod(t, 60.0);
                const double level = minute < 4.0 ? 0.003 : 0.3;
                ph1 += 2 * std::numbers::pi * (minute > 50.0 ? 11990.0 : 220.0) / kRate;
                ph2 += 2 * std::numbers::pi * 331.0 / kRate;
                const double tone = std::sin(ph1) + 0.5 * std::sin(ph2);
                for (std::uint32_t c = 0; c < kChannels; ++c) {
                    seed = seed * 1664525u + 1013904223u;
                    const float noise = 0.02f * (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f);
                    buf[i * kChannels + c] = static_cast<float>(level * tone * (1.0 - 0.2 * c)) + noise;
                }
            }
            const std::size_t bytes = n * kChannels * sizeof(float);
            if (::write(fd, buf.data(), bytes) != static_cast<ssize_t>(bytes)) std::abort();
        }
        ::close(fd);
        return p;
    }();
    return path;
}

// With TOVU_BENCH_BIND set: binds every thread of the process (the workers
// included) to the first `n` processors it may run on. Without it the
// threads run where the system puts them (a run on n threads never has more
// than n threads at work: each reads its own slices).
void use_processors(unsigned n) {
    if (std::getenv("TOVU_BENCH_BIND") == nullptr) return;
    static const cpu_set_t allowed = [] {
        cpu_set_t s;
        CPU_ZERO(&s);
        sched_getaffinity(0, sizeof s, &s);
        return s;
    }();
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < static_cast<int>(n); ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &mask);
            ++taken;
        }
    }
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d)) {
            const int tid = std::atoi(e->d_name);
            if (tid > 0) sched_setaffinity(tid, sizeof mask, &mask);
        }
        ::closedir(d);
    }
}

dsp::SliceOptions slices(unsigned threads, std::uint64_t lead = 0, std::uint64_t trail = 0) {
    return {kChannels, slice_frames(), lead, trail, threads};
}

// The true peak as the programs measure a file: dsp::file_true_peak, which
// reads and measures its own slices.
float file_true_peak(unsigned threads) {
    const auto peak = dsp::file_true_peak(raw_file(), kChannels, threads);
    if (!peak) std::abort();
    return *peak;
}

// The features of the first channel, slice by slice.
dsp::FrameFeatures file_frames(unsigned threads) {
    const std::uint64_t hop = dsp::kFrameHop;
    std::vector<dsp::FrameFeatures> parts;
    std::mutex m;
    const auto n = dsp::for_each_file_slice(raw_file(), slices(threads, hop, hop), [&](const dsp::FileSlice& s) {
        dsp::FrameFeatures f = dsp::slice_frame_features(s, kChannels, 0, kRate);
        std::lock_guard lock(m);
        if (parts.size() <= s.index) parts.resize(s.index + 1);
        parts[s.index] = std::move(f);
    });
    if (!n) std::abort();
    dsp::FrameFeatures all;
    for (const auto& p : parts) all.append(p);
    return all;
}

// Each slice puts its pairs in place (slices hold whole peaks).
std::vector<std::vector<dsp::PeakPair>> file_peaks(unsigned threads) {
    const std::uint64_t frames = fs::file_size(raw_file()) / (kChannels * sizeof(float));
    std::vector<std::vector<dsp::PeakPair>> all(kChannels);
    for (auto& list : all) list.resize(static_cast<std::size_t>((frames + kFramesPerPeak - 1) / kFramesPerPeak));
    const auto n = dsp::for_each_file_slice(raw_file(), slices(threads), [&](const dsp::FileSlice& s) {
        const auto pairs = dsp::compute_peaks_all(s.samples, kChannels, kFramesPerPeak, 1);
        const auto at = static_cast<std::ptrdiff_t>(s.first_frame / kFramesPerPeak);
        for (std::uint32_t c = 0; c < kChannels; ++c) std::copy(pairs[c].begin(), pairs[c].end(), all[c].begin() + at);
    });
    if (!n) std::abort();
    return all;
}

std::uint64_t file_read(unsigned threads) {
    std::atomic<std::uint64_t> sum{0};
    const auto n = dsp::for_each_file_slice(raw_file(), slices(threads),
                                            [&](const dsp::FileSlice& s) { sum += s.samples.size(); });
    if (!n) std::abort();
    return sum.load();
}

void report(benchmark::State& state) {
    const double bytes = static_cast<double>(fs::file_size(raw_file()));
    state.counters["GB_per_s"] =
        benchmark::Counter(bytes * static_cast<double>(state.iterations()) / 1e9, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] =
        benchmark::Counter(hours() * 3600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The one-thread result, measured on one processor.
template <class Measure>
auto one_thread(Measure measure) {
    use_processors(1);
    auto result = measure(1u);
    use_processors(CPU_SETSIZE);
    return result;
}

// Whether a result equals the one-thread result: the true peak may differ
// by the 0.01 dB by which the order of the crests can change it, the others
// not at all.
template <class Result>
bool same_result(const Result& result, const Result& reference) {
    if constexpr (std::is_same_v<Result, float>)
        return std::fabs(result - reference) <= reference * (std::pow(10.0f, 0.01f / 20.0f) - 1.0f);
    else
        return result == reference;
}

// Runs `measure` on `threads` threads bound to as many processors; every
// result must equal the one-thread result.
template <class Measure, class Result>
void run(benchmark::State& state, Measure measure, const Result& reference) {
    const auto threads = static_cast<unsigned>(state.range(0));
    file_read(0);  // the file in the page cache
    use_processors(threads);
    for (auto _ : state) {
        auto result = measure(threads);
        state.PauseTiming();
        if (!same_result(result, reference)) state.SkipWithError("the result differs from the one-thread result");
        state.ResumeTiming();
    }
    use_processors(CPU_SETSIZE);
    report(state);
}

auto frame_series(unsigned threads) {
    auto f = file_frames(threads);
    return std::make_tuple(std::move(f.rms), std::move(f.zcr), std::move(f.spectral_flux), std::move(f.pitch_hz),
                           std::move(f.pitch_steady));
}

void BM_FileRead(benchmark::State& state) {
    static const auto reference = one_thread(file_read);
    run(state, file_read, reference);
}
void BM_FileTruePeak(benchmark::State& state) {
    static const auto reference = one_thread(file_true_peak);
    run(state, file_true_peak, reference);
}
void BM_FileFrames(benchmark::State& state) {
    static const auto reference = one_thread(frame_series);
    run(state, frame_series, reference);
}
void BM_FilePeaks(benchmark::State& state) {
    static const auto reference = one_thread(file_peaks);
    run(state, file_peaks, reference);
}

BENCHMARK(BM_FileRead)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FileTruePeak)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FileFrames)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FilePeaks)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
