// Loudness measurement on 10 minutes of stereo at 48 kHz: our meter next to
// libebur128 on the same samples, in the same binary.
#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "tovu/dsp/loudness.hpp"

namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kChannels = 2;
constexpr std::size_t kFrames = std::size_t{kRate} * 600;

// Music-like material: a few partials with a slow swell over noise, and a
// quiet stretch every minute so the gates have work to do.
const std::vector<float>& ten_minutes_stereo() {
    static const std::vector<float> samples = [] {
        std::vector<float> x(kFrames * kChannels);
        std::mt19937 rng(42);
        std::normal_distribution<float> noise(0.0f, 0.02f);
        for (std::size_t i = 0; i < kFrames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double swell = (std::fmod(t, 60.0) < 5.0 ? 0.01 : 0.3) * (0.7 + 0.3 * std::sin(0.5 * t));
            const double tone = std::sin(2 * std::numbers::pi * 220 * t) +
                                0.5 * std::sin(2 * std::numbers::pi * 331 * t) +
                                0.25 * std::sin(2 * std::numbers::pi * 1760 * t);
            x[2 * i] = static_cast<float>(swell * tone) + noise(rng);
            x[2 * i + 1] = static_cast<float>(swell * tone * 0.8) + noise(rng);
        }
        return x;
    }();
    return samples;
}

void set_frames_processed(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 600.0, benchmark::Counter::kIsRate);
}

// libebur128 over the whole material in `mode`; `result` reads the figure
// from its state.
template <class Result>
void run_libebur128(benchmark::State& state, int mode, Result result) {
    const auto& x = ten_minutes_stereo();
    for (auto _ : state) {
        ebur128_state* st = ebur128_init(kChannels, kRate, mode);
        ebur128_add_frames_float(st, x.data(), kFrames);
        benchmark::DoNotOptimize(result(st));
        ebur128_destroy(&st);
    }
    set_frames_processed(state);
}

void BM_IntegratedLoudness_Ours(benchmark::State& state) {
    const auto& x = ten_minutes_stereo();
    for (auto _ : state) benchmark::DoNotOptimize(tovu::loudness::integrated_loudness(x, kChannels, kRate));
    set_frames_processed(state);
}

void BM_IntegratedLoudness_Libebur128(benchmark::State& state) {
    run_libebur128(state, EBUR128_MODE_I, [](ebur128_state* st) {
        double l = 0.0;
        ebur128_loudness_global(st, &l);
        return l;
    });
}

void BM_TruePeak_Ours(benchmark::State& state) {
    const auto& x = ten_minutes_stereo();
    for (auto _ : state) benchmark::DoNotOptimize(tovu::loudness::measure_true_peak(x, kChannels, true));
    set_frames_processed(state);
}

// The same on 1 and on 8 threads (channels and stretches side by side; same
// value).
void BM_TruePeak_OursThreads(benchmark::State& state) {
    const auto& x = ten_minutes_stereo();
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(tovu::loudness::measure_true_peak(x, kChannels, true, threads));
    set_frames_processed(state);
}

void BM_TruePeak_Libebur128(benchmark::State& state) {
    run_libebur128(state, EBUR128_MODE_TRUE_PEAK, [](ebur128_state* st) {
        double peak = 0.0;
        for (unsigned c = 0; c < kChannels; ++c) {
            double p = 0.0;
            ebur128_true_peak(st, c, &p);
            peak = std::max(peak, p);
        }
        return peak;
    });
}

// The block scan's meter on one channel (the first of the stereo material).
void BM_KWeightedMeter_OneChannel(benchmark::State& state) {
    const auto& x = ten_minutes_stereo();
    std::vector<float> left(kFrames);
    for (std::size_t i = 0; i < kFrames; ++i) left[i] = x[2 * i];
    for (auto _ : state) {
        tovu::loudness::KWeightedMeter meter(kRate);
        for (std::size_t i = 0; i < kFrames; i += 4096)
            meter.push(std::span(left).subspan(i, std::min<std::size_t>(4096, kFrames - i)));
        benchmark::DoNotOptimize(meter.block_mean_squares().data());
    }
    set_frames_processed(state);
}

BENCHMARK(BM_IntegratedLoudness_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegratedLoudness_Libebur128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TruePeak_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TruePeak_OursThreads)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TruePeak_Libebur128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KWeightedMeter_OneChannel)->Unit(benchmark::kMillisecond);

}  // namespace
