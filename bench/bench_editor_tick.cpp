// The editor's view tick: a tick with nothing changed (with 10, 1,000 and
// 10,000 markers; the window counts what it was told), a tick that redraws
// every picture after a scroll, and the overview's column pairs for files
// from one minute to three hours.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/editor_app.hpp"
#include "editor_bench_app.hpp"
#include "test_support/test_env.hpp"
#include "tovu/dsp/renderer.hpp"

using namespace tovu;
using namespace tovu::editor;

namespace {

using bench::kRate;

struct TickRig {
    test::TempHome home;
    ui::WorkerPool pool{"tovu-bench"};
    RecordingEditorWindow window;
    std::unique_ptr<EditorApp> app;

    TickRig(std::uint32_t width, std::size_t markers) {
        window.waveform_width.set(float(width));
        window.waveform_height.set(222.0f);
        window.overview_width.set(float(width));
        app = bench::make_bench_app(window, pool, markers);
    }
};

void BM_IdleTick(benchmark::State& state) {
    TickRig rig(1920, std::size_t(state.range(0)));
    rig.window.clear_changes();
    std::size_t ticks = 0;
    for (auto _ : state) {
        rig.app->tick();
        ++ticks;
    }
    state.counters["changes_per_tick"] = double(rig.window.changes().size()) / double(ticks);
}
BENCHMARK(BM_IdleTick)->ArgName("markers")->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A scroll before every tick: both lanes, ruler and overview drawn again.
void BM_RedrawTick(benchmark::State& state) {
    TickRig rig(std::uint32_t(state.range(0)), 100);
    rig.window.show_spectrogram.set(state.range(1) != 0);
    Frame step = 0;
    for (auto _ : state) {
        rig.app->documents[0].view_start = (++step % 2) * kRate;
        rig.app->tick();
    }
}
BENCHMARK(BM_RedrawTick)
    ->ArgNames({"width", "spectrogram"})
    ->Args({1200, 0})
    ->Args({1920, 0})
    ->Args({1920, 1})
    ->Unit(benchmark::kMillisecond);

// A pyramid over `frames` of one channel built from synthetic level-0 bins.
PeakPyramid synthetic_pyramid(Frame frames) {
    PeakPyramid p;
    std::vector<PeakPair> level((frames + kPeakBinFrames - 1) / kPeakBinFrames);
    for (std::size_t i = 0; i < level.size(); ++i) {
        const float a = 0.5f * std::sin(float(i % 100000) * 0.001f);
        level[i] = {-std::fabs(a), std::fabs(a)};
    }
    p.levels.push_back({std::move(level)});
    while (p.levels.back()[0].size() >= 3) {
        const auto& prev = p.levels.back()[0];
        std::vector<PeakPair> next((prev.size() + 1) / 2);
        for (std::size_t b = 0; b < next.size(); ++b) {
            next[b] = prev[2 * b];
            if (2 * b + 1 < prev.size()) {
                next[b].min = std::min(next[b].min, prev[2 * b + 1].min);
                next[b].max = std::max(next[b].max, prev[2 * b + 1].max);
            }
        }
        p.levels.push_back({std::move(next)});
    }
    return p;
}

void BM_Overview(benchmark::State& state) {
    const Frame frames = Frame{kRate} * 60 * Frame(state.range(0));
    const PeakPyramid pyramid = synthetic_pyramid(frames);
    for (auto _ : state) {
        auto img = waveform::render_waveform(overview_pairs(pyramid, frames, 1920), 1920, 56, editor_wave_style());
        benchmark::DoNotOptimize(img.pixels.data());
    }
}
BENCHMARK(BM_Overview)->ArgName("minutes")->Arg(1)->Arg(60)->Arg(180)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
