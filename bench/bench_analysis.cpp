// Frame analysis and block classification throughput.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <numbers>
#include <span>
#include <thread>
#include <vector>

#include "tovu/dsp/classify.hpp"
#include "tovu/dsp/fft.hpp"

using namespace tovu::dsp;

namespace {

// A mix of a gliding tone, a syllable-rate level modulation and noise: every
// stage of the frame analysis has work to do.
std::vector<float> test_signal(std::uint32_t rate, double seconds) {
    std::vector<float> x(static_cast<std::size_t>(seconds * rate));
    std::uint32_t seed = 12345;
    double phase = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = double(i) / rate;
        phase += 2.0 * std::numbers::pi * (220.0 + 60.0 * std::sin(0.7 * t)) / rate;
        seed = seed * 1664525u + 1013904223u;
        const double noise = double(seed >> 8) / 16777216.0 - 0.5;
        const double level = 0.5 + 0.4 * std::sin(2.0 * std::numbers::pi * 4.0 * t);
        x[i] = static_cast<float>(level * (0.4 * std::sin(phase) + 0.05 * noise));
    }
    return x;
}

// Seconds of audio analysed per second of one core, pushed in 100 ms chunks.
void BM_FrameAnalysis(benchmark::State& state) {
    const auto rate = static_cast<std::uint32_t>(state.range(0));
    const double seconds = 60.0;
    const std::vector<float> x = test_signal(rate, seconds);
    const std::size_t chunk = rate / 10;
    for (auto _ : state) {
        FrameAnalyzer an(rate);
        for (std::size_t pos = 0; pos < x.size(); pos += chunk)
            an.push(std::span(x).subspan(pos, std::min(chunk, x.size() - pos)));
        FrameFeatures f = std::move(an).finish();
        benchmark::DoNotOptimize(f.rms.data());
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameAnalysis)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);

// Ten minutes of one channel in one call, on 1 and on 8 threads: the
// stretches of frames are analysed side by side (same features).
void BM_AnalyseFramesThreads(benchmark::State& state) {
    const std::uint32_t rate = 48000;
    static const std::vector<float> minute = test_signal(rate, 60.0);
    static const std::vector<float> x = [] {
        std::vector<float> v;
        for (int i = 0; i < 10; ++i) v.insert(v.end(), minute.begin(), minute.end());
        return v;
    }();
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        FrameFeatures f = analyse_frames(x, rate, threads);
        benchmark::DoNotOptimize(f.rms.data());
    }
    state.counters["x_realtime"] = benchmark::Counter(600.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalyseFramesThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Processor time the whole process has used so far, in seconds.
double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The same ten minutes on one thread and on six in turn: the iteration time
// is the six threads', `x_one_thread` how many times faster than one thread
// they ran in the same run, `x_realtime` their speed against real time.
// `cpus_six` is how many processors the six threads had on average (process
// time over wall time): on a loaded machine the scheduler may give them far
// fewer than six, which caps `x_one_thread` whatever the code does.
// `efficiency` is the one thread's processor time over the six threads'
// together: 1 when splitting the work costs no extra processor time.
// `efficiency_apart` is the same for six separate one-thread analyses of a
// sixth each, run at the same time: what six busy processors cost more than
// one on this machine (shared caches, memory, clock) with no splitting at
// all. `efficiency` can reach it at best. `x_capacity` is the most
// `x_one_thread` can be with the processors the machine gave six busy
// threads in that run: each separate analysis's speed against the one
// thread's, added up over the six (6 when every thread ran as fast as the
// one thread alone; a processor the machine slows or shares counts less).
// `of_capacity` is `x_one_thread` over `x_capacity`: the share of what the
// processors gave that the split analysis turned into speed (the goal: at
// least 0.95).
void BM_AnalyseFramesSixVsOne(benchmark::State& state) {
    const std::uint32_t rate = 48000;
    const std::vector<float> minute = test_signal(rate, 60.0);
    std::vector<float> x;
    for (int i = 0; i < 10; ++i) x.insert(x.end(), minute.begin(), minute.end());
    using clock = std::chrono::steady_clock;
    double one_s = 0.0, six_s = 0.0, one_cpu_s = 0.0, six_cpu_s = 0.0, apart_cpu_s = 0.0, capacity = 0.0;
    for (auto _ : state) {
        std::array<double, 6> apart_s{};
        {
            const double c0 = process_cpu_seconds();
            std::vector<std::thread> apart;
            const std::size_t sixth = x.size() / 6;
            for (std::size_t t = 0; t < 6; ++t)
                apart.emplace_back([&, t] {
                    const auto a0 = clock::now();
                    benchmark::DoNotOptimize(
                        analyse_frames(std::span(x).subspan(t * sixth, sixth), rate, 1).rms.data());
                    apart_s[t] = std::chrono::duration<double>(clock::now() - a0).count();
                });
            for (auto& t : apart) t.join();
            apart_cpu_s += process_cpu_seconds() - c0;
        }
        const double c0 = process_cpu_seconds();
        const auto t0 = clock::now();
        benchmark::DoNotOptimize(analyse_frames(x, rate, 1).rms.data());
        const auto t1 = clock::now();
        const double c1 = process_cpu_seconds();
        benchmark::DoNotOptimize(analyse_frames(x, rate, 6).rms.data());
        const auto t2 = clock::now();
        const double c2 = process_cpu_seconds();
        const double one = std::chrono::duration<double>(t1 - t0).count();
        one_s += one;
        for (const double a : apart_s) capacity += one / 6.0 / a;
        const double six = std::chrono::duration<double>(t2 - t1).count();
        six_s += six;
        one_cpu_s += c1 - c0;
        six_cpu_s += c2 - c1;
        state.SetIterationTime(six);
    }
    state.counters["x_one_thread"] = one_s / six_s;
    state.counters["cpus_six"] = six_cpu_s / six_s;
    state.counters["efficiency"] = one_cpu_s / six_cpu_s;
    state.counters["efficiency_apart"] = one_cpu_s / apart_cpu_s;
    state.counters["x_capacity"] = capacity / static_cast<double>(state.iterations());
    state.counters["of_capacity"] = one_s / six_s / (capacity / static_cast<double>(state.iterations()));
    state.counters["x_realtime"] = 600.0 * static_cast<double>(state.iterations()) / six_s;
    state.counters["x_realtime_one_thread"] = 600.0 * static_cast<double>(state.iterations()) / one_s;
}
BENCHMARK(BM_AnalyseFramesSixVsOne)->Unit(benchmark::kMillisecond)->UseManualTime();

// Block features of one hour of frames in blocks of 20 s.
void BM_ClassifyBlocksHour(benchmark::State& state) {
    const std::uint32_t rate = 48000;
    const std::vector<float> x = test_signal(rate, 60.0);
    FrameAnalyzer an(rate);
    for (int minute = 0; minute < 60; ++minute) an.push(x);
    const FrameFeatures f = std::move(an).finish();
    const float fps = frames_per_second(rate);
    for (auto _ : state) {
        std::vector<BlockFeatureVector> v = classify_blocks(f, 36000 - 3, 200, fps);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_ClassifyBlocksHour)->Unit(benchmark::kMillisecond);

void BM_FftMagnitude(benchmark::State& state) {
    tovu::dsp::FftPlan plan(static_cast<std::size_t>(state.range(0)));
    const std::vector<float> x = test_signal(48000, 0.1);
    std::vector<float> out;
    for (auto _ : state) {
        tovu::dsp::fft_magnitude(plan, x, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FftMagnitude)->Arg(1024)->Arg(2048);

}  // namespace
