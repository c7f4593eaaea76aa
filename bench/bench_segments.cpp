// Segment detection over the momentary loudness series of long recordings:
// 1 h and 10 h, with the default 20 s blocks and with 1 s blocks (the merge
// loop's worst case in block count); and the segmentation a live pass does
// every 10 s with the tracker that keeps what cannot change, at 1, 5 and 10 h.
#include <benchmark/benchmark.h>

#include <random>
#include <span>
#include <vector>

#include "tovu/dsp/segment.hpp"

namespace {

using namespace tovu::dsp;

struct Input {
    std::vector<float> momentary;
    std::vector<BlockFeatureVector> features;
};

// Contributions of 1 to 8 minutes at their own level and character, with
// pauses of 2 to 20 s between them; momentary values every 100 ms.
Input recording(double hours, std::size_t block_units) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    std::normal_distribution<float> wobble(0.0f, 1.5f);
    const std::size_t n = static_cast<std::size_t>(hours * 36000.0);
    Input in;
    in.momentary.reserve(n);
    std::vector<float> character;  // per value: the contribution's pause ratio, or −1 in a pause
    while (in.momentary.size() < n) {
        const std::size_t len = 600 + static_cast<std::size_t>(uni(rng) * 4200.0f);
        const float level = -30.0f + 16.0f * uni(rng);
        const float pause_ratio = uni(rng) < 0.5f ? 0.05f : 0.35f;
        for (std::size_t i = 0; i < len && in.momentary.size() < n; ++i) {
            in.momentary.push_back(level + wobble(rng));
            character.push_back(pause_ratio);
        }
        const std::size_t gap = 20 + static_cast<std::size_t>(uni(rng) * 180.0f);
        for (std::size_t i = 0; i < gap && in.momentary.size() < n; ++i) {
            in.momentary.push_back(-70.0f);
            character.push_back(-1.0f);
        }
    }
    for (std::size_t b = 0; b < n; b += block_units) {
        const float c = character[b];
        if (c < 0.0f) {
            in.features.push_back({});
        } else {
            in.features.push_back(
                {1, c + 0.02f * uni(rng), 0.3f + 0.1f * uni(rng), c < 0.1f ? 0.7f : 0.2f, 0.03f + 0.01f * uni(rng)});
        }
    }
    return in;
}

void BM_DetectSegments(benchmark::State& state) {
    const double hours = static_cast<double>(state.range(0));
    const auto units = static_cast<std::size_t>(state.range(1));
    const Input in = recording(hours, units);
    std::size_t segments = 0;
    for (auto _ : state) {
        const auto segs = detect_segments(in.momentary, units, in.features, 4.0f, -60.0f);
        segments = segs.size();
        benchmark::DoNotOptimize(segs.data());
    }
    state.counters["blocks"] = static_cast<double>(in.features.size());
    state.counters["segments"] = static_cast<double>(segments);
}

BENCHMARK(BM_DetectSegments)
    ->ArgNames({"hours", "block_units"})
    ->Args({1, 200})
    ->Args({10, 200})
    ->Args({1, 10})
    ->Args({10, 10})
    ->Unit(benchmark::kMillisecond);

// One live pass: 10 s of new values (100), then the segments and title
// ranges of everything, as the live block scan asks for them.
void BM_SegmentTrackerPass(benchmark::State& state) {
    const double hours = static_cast<double>(state.range(0));
    constexpr std::size_t kUnits = 200;
    const Input in = recording(hours + 0.2, kUnits);
    const std::size_t start = static_cast<std::size_t>(hours * 36000.0);
    SegmentTracker tracker;
    tracker.push(std::span(in.momentary).first(start));
    const SegmentParams params{kUnits, 4.0f, -60.0f};
    std::size_t at = start;
    auto features = [&] { return std::span(in.features).first((at + kUnits - 1) / kUnits); };
    tracker.segments(params, features());
    (void)tracker.title_ranges(100);
    for (auto _ : state) {
        tracker.push(std::span(in.momentary).subspan(at, 100));
        at += 100;
        benchmark::DoNotOptimize(tracker.segments(params, features()).data());
        benchmark::DoNotOptimize(tracker.title_ranges(100).data());
    }
    state.counters["blocks"] = static_cast<double>(features().size());
}
BENCHMARK(BM_SegmentTrackerPass)
    ->ArgName("hours")
    ->Arg(1)
    ->Arg(5)
    ->Arg(10)
    ->Iterations(60)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
