// Loudness measurement on 10 minutes of stereo at 48 kHz: our meter next to
// libebur128 on the same samples, in the same binary.
#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <chrono>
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
    for (auto _ : state) benchmark::DoNotOptimize(tovu::dsp::integrated_loudness(x, kChannels, kRate));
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
    for (auto _ : state) benchmark::DoNotOptimize(tovu::dsp::measure_true_peak(x, kChannels, true));
    set_frames_processed(state);
}

// The same on 1 and on 8 threads (channels and stretches side by side; same
// value).
void BM_TruePeak_OursThreads(benchmark::State& state) {
    const auto& x = ten_minutes_stereo();
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(tovu::dsp::measure_true_peak(x, kChannels, true, threads));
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
        tovu::dsp::KWeightedMeter meter(kRate);
        for (std::size_t i = 0; i < kFrames; i += 4096)
            meter.push(std::span(left).subspan(i, std::min<std::size_t>(4096, kFrames - i)));
        benchmark::DoNotOptimize(meter.block_mean_squares().data());
    }
    set_frames_processed(state);
}

// Ours on 1 or 6 threads and libebur128 in turn on the same material, each
// timed alone: the iteration time is ours, `x_reference` how many times
// faster than libebur128 it ran (a ratio holds on a loaded machine where
// absolute times do not), `lu_diff` the difference of the two results.
template <class Ours, class Reference>
void run_against_reference(benchmark::State& state, Ours ours, Reference reference) {
    using clock = std::chrono::steady_clock;
    double ours_s = 0.0, ref_s = 0.0, diff = 0.0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        const double a = ours();
        const auto t1 = clock::now();
        const double b = reference();
        const auto t2 = clock::now();
        const double ours_iter = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(ours_iter);
        ours_s += ours_iter;
        ref_s += std::chrono::duration<double>(t2 - t1).count();
        diff = std::max(diff, std::fabs(a - b));
    }
    state.counters["x_reference"] = ref_s / ours_s;
    state.counters["reference_ms"] = 1e3 * ref_s / static_cast<double>(state.iterations());
    state.counters["abs_diff"] = diff;
}

void BM_IntegratedLoudness_VsLibebur128(benchmark::State& state) {
    const auto& x = ten_minutes_stereo();
    const auto threads = static_cast<unsigned>(state.range(0));
    run_against_reference(
        state, [&] { return static_cast<double>(tovu::dsp::integrated_loudness(x, kChannels, kRate, threads)); },
        [&] {
            ebur128_state* st = ebur128_init(kChannels, kRate, EBUR128_MODE_I);
            ebur128_add_frames_float(st, x.data(), kFrames);
            double l = 0.0;
            ebur128_loudness_global(st, &l);
            ebur128_destroy(&st);
            return l;
        });
}

// True peak in dB against libebur128's.
void BM_TruePeak_VsLibebur128(benchmark::State& state) {
    const auto& x = ten_minutes_stereo();
    const auto threads = static_cast<unsigned>(state.range(0));
    run_against_reference(
        state, [&] { return 20.0 * std::log10(tovu::dsp::measure_true_peak(x, kChannels, true, threads)); },
        [&] {
            ebur128_state* st = ebur128_init(kChannels, kRate, EBUR128_MODE_TRUE_PEAK);
            ebur128_add_frames_float(st, x.data(), kFrames);
            double peak = 0.0;
            for (unsigned c = 0; c < kChannels; ++c) {
                double p = 0.0;
                ebur128_true_peak(st, c, &p);
                peak = std::max(peak, p);
            }
            ebur128_destroy(&st);
            return 20.0 * std::log10(peak);
        });
}

BENCHMARK(BM_IntegratedLoudness_VsLibebur128)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TruePeak_VsLibebur128)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_IntegratedLoudness_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegratedLoudness_Libebur128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TruePeak_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TruePeak_OursThreads)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TruePeak_Libebur128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KWeightedMeter_OneChannel)->Unit(benchmark::kMillisecond);

}  // namespace
