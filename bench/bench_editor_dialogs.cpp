// The dialogs' work on the UI thread: one drag step of the compressor graph
// (hit test, drag maths, the 121-point curve text and the handle positions)
// and the silence search over one hour of stereo at 48 kHz (8 s of tone,
// then 2.5 s of silence, over and over).
#include <benchmark/benchmark.h>

#include <cmath>

#include "dialogs/loudness_dialog.hpp"
#include "editor_bench_hour.hpp"
#include "ops/sample_ops.hpp"

using namespace tovu::editor;

namespace {

using bench::kChannels;
using bench::kHour;
using bench::kRate;

const SampleStore& hour_with_pauses() {
    static const SampleStore store =
        bench::hour_of_tones({.period = Frame{kRate} * 105 / 10, .quiet_from = Frame{kRate} * 8});  // 8 s of 10.5 s
    return store;
}

void BM_GraphDragStep(benchmark::State& state) {
    RecordingEditorWindow window;
    EditorDialogs& d = window.dialogs();
    d.preset_threshold_db.set(-30.0f);
    d.preset_ratio_text.set("3.0");
    d.preset_knee_db.set(6.0f);
    update_compressor_curve(d);
    const auto params = read_compressor_dialog(d);
    const std::uint8_t handle = compressor_curve_hit_test(*params, d.compressor_handle_0_x.get() * 230,
                                                          d.compressor_handle_0_y.get() * 230, 230, 230);
    float x = 50.0f;
    for (auto _ : state) {
        x = x > 200.0f ? 20.0f : x + 3.0f;
        const auto p = read_compressor_dialog(d);
        benchmark::DoNotOptimize(compressor_curve_hit_test(*p, x, 100.0f, 230, 230));
        const auto drag = compressor_drag(handle, *p, x, 100.0f, 230, 230);
        if (drag->threshold_db) d.preset_threshold_db.set(*drag->threshold_db);
        if (drag->knee_db) d.preset_knee_db.set(*drag->knee_db);
        update_compressor_curve(d);
        window.clear_changes();
    }
}
BENCHMARK(BM_GraphDragStep)->Unit(benchmark::kMicrosecond);

void BM_FindSilencesHourStereo(benchmark::State& state) {
    const SampleStore& s = hour_with_pauses();
    for (auto _ : state) {
        const auto runs = find_silences(s, kChannels, kRate, 2000, -50.0f);
        benchmark::DoNotOptimize(runs.data());
        state.counters["runs"] = double(runs.size());
    }
}
BENCHMARK(BM_FindSilencesHourStereo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
