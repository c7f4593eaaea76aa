// The dialogs' work on the UI thread: one drag step of the compressor graph
// (hit test, drag maths, the 121-point curve text and the handle positions)
// and the silence search over one hour of stereo at 48 kHz (8 s of tone,
// then 2.5 s of silence, over and over).
#include <benchmark/benchmark.h>

#include <cmath>

#include "dialogs/loudness_dialog.hpp"
#include "ops/sample_ops.hpp"

using namespace tovu::editor;

namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kChannels = 2;
constexpr Frame kHour = Frame{kRate} * 3600;

const SampleStore& hour_with_pauses() {
    static const SampleStore store = [] {
        SampleStore s;
        std::vector<float> block(kChannels * 65536);
        const Frame period = Frame{kRate} * 105 / 10;  // 10.5 s
        for (Frame f0 = 0; f0 < kHour; f0 += 65536) {
            const Frame n = std::min<Frame>(65536, kHour - f0);
            for (Frame i = 0; i < n; ++i) {
                const Frame f = f0 + i;
                const bool quiet = f % period >= Frame{kRate} * 8;
                const float t = static_cast<float>(f % 4800000) / kRate;
                block[i * 2] = quiet ? 0.0f : 0.5f * std::sin(2.0f * 3.14159265f * 220.0f * t);
                block[i * 2 + 1] = quiet ? 0.0f : 0.3f * std::sin(2.0f * 3.14159265f * 331.0f * t);
            }
            s.append(std::span<const float>(block.data(), n * kChannels));
        }
        return s;
    }();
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
