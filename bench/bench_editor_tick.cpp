// The editor's view tick: a tick with nothing changed (with 10, 1,000 and
// 10,000 markers; the window counts what it was told), a tick that redraws
// every picture after a scroll, and the overview's column pairs for files
// from one minute to three hours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/editor_app.hpp"
#include "editor_bench_app.hpp"
#include "editor_bench_hour.hpp"
#include "ops/sample_ops.hpp"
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
        rig.app->state().documents().at(0).view_start = (++step % 2) * kRate;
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
        auto img = dsp::render_waveform(overview_pairs(pyramid, frames, 1920), 1920, 56, editor_wave_style());
        benchmark::DoNotOptimize(img.pixels.data());
    }
}
BENCHMARK(BM_Overview)->ArgName("minutes")->Arg(1)->Arg(60)->Arg(180)->Unit(benchmark::kMicrosecond);

// The undo of a step that lies in a spill file, as the operator makes it:
// the window's undo button, then the 50 ms ticks until the status line
// reports the undo. The step deletes `megabytes` of float samples from a
// one-hour stereo document. Reported: the longest single call on the UI
// thread (the button or one tick, the pictures drawn anew included) as
// ui_max_ms, the sum of these calls as ui_sum_ms, and the time until the
// undo shows as done_ms.
void BM_UndoSpilledThroughTheButton(benchmark::State& state) {
    test::TempHome home;
    ui::WorkerPool pool{"tovu-bench"};
    RecordingEditorWindow window;
    window.waveform_width.set(1920.0f);
    window.waveform_height.set(222.0f);
    window.overview_width.set(1920.0f);
    settings::EditorConfig cfg = settings::default_editor_config();
    cfg.autosave_secs = 0;
    EditorApp app(window, cfg, nullptr, pool);
    app.wire();
    Document doc = make_document(bench::hour_of_tones(), bench::kChannels, kRate, {kRate, 2, 32, true});
    doc.recovery_id = 1;
    doc.history.set_spill_dir(home.path() / "spill");
    doc.history.set_budget_bytes(std::uint64_t{64} << 20);
    app.state().documents().add(std::move(doc));
    app.tick();
    const Frame len = Frame(state.range(0)) * 1'000'000 / (4 * bench::kChannels);
    const Frame at = Frame{kRate} * 600;
    using clock = std::chrono::steady_clock;
    const auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double ui_max = 0, ui_sum = 0, done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Document& d = app.state().documents().at(0);
        apply_processing_step(d, "Löschen", Delete{d.samples.slice(at * bench::kChannels, len * bench::kChannels), at});
        if (!d.history.spilled_top()) {
            state.SkipWithError("step not spilled");
            break;
        }
        d.history.spilled_top()->writer.wait();  // written, as it is a moment after the edit
        app.tick();
        window.status_text.set("");
        state.ResumeTiming();
        const auto start = clock::now();
        const auto timed = [&](auto&& call) {
            const auto t0 = clock::now();
            call();
            const double took = ms(clock::now() - t0);
            ui_max = std::max(ui_max, took);
            ui_sum += took;
        };
        timed([&] { window.button_pressed.raise("undo", 0); });
        while (!window.status_text.get().starts_with("Rückgängig")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            timed([&] { app.tick(); });
        }
        done += ms(clock::now() - start);
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ui_max_ms"] = ui_max;
    state.counters["ui_sum_ms"] = ui_sum / n;
    state.counters["done_ms"] = done / n;
}
BENCHMARK(BM_UndoSpilledThroughTheButton)
    ->ArgName("megabytes")
    ->Arg(200)
    ->Arg(600)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
