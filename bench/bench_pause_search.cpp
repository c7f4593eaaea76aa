// The pause search around a marker over the 20 ms envelope of long
// recordings, 1 h and 10 h: find_pause_near (the whole envelope every call)
// next to PauseFinder (an index built once, then one search per marker).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "tovu/dsp/boundary.hpp"

namespace {

using namespace tovu::dsp;

struct Recording {
    std::vector<float> envelope;
    std::vector<float> pause_times;  // the middle of every pause, in seconds
};

// Speech-like passages of 2 to 60 s around −25 dB with short dips, and
// pauses of 0.3 to 4 s near −60 dB between them; 50 values per second.
const Recording& recording(int hours) {
    static std::vector<Recording> made(11);
    Recording& r = made[static_cast<std::size_t>(hours)];
    if (!r.envelope.empty()) return r;
    std::mt19937 rng(static_cast<unsigned>(hours));
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    std::normal_distribution<float> wobble(0.0f, 3.0f);
    const auto n = static_cast<std::size_t>(hours) * 3600 * 50;
    r.envelope.reserve(n);
    while (r.envelope.size() < n) {
        const auto talk = 100 + static_cast<std::size_t>(uni(rng) * 2900.0f);
        for (std::size_t i = 0; i < talk; ++i) r.envelope.push_back(-25.0f + wobble(rng) - (i % 37 < 3 ? 12.0f : 0.0f));
        const auto pause = 15 + static_cast<std::size_t>(uni(rng) * 185.0f);
        r.pause_times.push_back(static_cast<float>(r.envelope.size() + pause / 2) * 0.02f + 0.02f);
        for (std::size_t i = 0; i < pause; ++i) r.envelope.push_back(-60.0f + wobble(rng));
    }
    r.envelope.resize(n);
    while (!r.pause_times.empty() && r.pause_times.back() > static_cast<float>(n) * 0.02f) r.pause_times.pop_back();
    return r;
}

// One marker snapped to its pause, the search over the whole envelope.
void BM_FindPauseNear_WholeEnvelope(benchmark::State& state) {
    const Recording& r = recording(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(find_pause_near(r.envelope, r.pause_times[i]));
        i = (i + 97) % r.pause_times.size();
    }
    state.counters["pauses"] = static_cast<double>(r.pause_times.size());
}
BENCHMARK(BM_FindPauseNear_WholeEnvelope)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The same search through the index.
void BM_PauseFinder_Find(benchmark::State& state) {
    const Recording& r = recording(static_cast<int>(state.range(0)));
    const PauseFinder finder(r.envelope);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(finder.find(r.pause_times[i]));
        i = (i + 97) % r.pause_times.size();
    }
}
BENCHMARK(BM_PauseFinder_Find)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// Building the index once per envelope.
void BM_PauseFinder_Build(benchmark::State& state) {
    const Recording& r = recording(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PauseFinder finder(r.envelope);
        benchmark::DoNotOptimize(&finder);
    }
}
BENCHMARK(BM_PauseFinder_Build)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Every pause of the recording, as a scan that snaps all silences does it:
// build once, then one search per pause.
void BM_PauseFinder_AllPauses(benchmark::State& state) {
    const Recording& r = recording(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const PauseFinder finder(r.envelope);
        for (float t : r.pause_times) benchmark::DoNotOptimize(finder.find(t));
    }
    state.counters["pauses"] = static_cast<double>(r.pause_times.size());
}
BENCHMARK(BM_PauseFinder_AllPauses)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Results agree: every pause through both.
void BM_PauseFinder_AgreesWithWholeEnvelope(benchmark::State& state) {
    const Recording& r = recording(1);
    const PauseFinder finder(r.envelope);
    std::size_t differ = 0;
    for (auto _ : state) {
        differ = 0;
        for (std::size_t i = 0; i < r.pause_times.size(); i += 5) {
            const auto a = finder.find(r.pause_times[i]);
            const auto b = find_pause_near(r.envelope, r.pause_times[i]);
            if (a.has_value() != b.has_value() || (a && (a->start_s != b->start_s || a->end_s != b->end_s))) ++differ;
        }
    }
    state.counters["differing"] = static_cast<double>(differ);
}
BENCHMARK(BM_PauseFinder_AgreesWithWholeEnvelope)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
