// The editor's synchronous processing on one hour of stereo at 48 kHz (the
// UI-thread stall of each action: gain, DC offset, fade, peak and true-peak
// normalisation, statistics), and the frequency views: the spectrogram of
// both lanes at 1920 px and the spectrum panel over 128 blocks.
#include <benchmark/benchmark.h>

#include <cmath>

#include "document/document.hpp"
#include "editor_bench_hour.hpp"
#include "loudness/lufs_normalize.hpp"
#include "navigation/navigation.hpp"
#include "processing/processing.hpp"
#include "spectral/spectral.hpp"

using namespace tovu::editor;

namespace {

using bench::kChannels;
using bench::kHour;
using bench::kRate;

Document& hour_doc() {
    static Document doc =
        make_document(bench::hour_of_tones({.left_offset = 0.01f}), kChannels, kRate, {kRate, 2, 32, true});
    return doc;
}

// Runs the action on the whole hour; the undo that restores the document
// between runs is not timed.
template <class F>
void whole_hour(benchmark::State& state, F&& action) {
    Document& d = hour_doc();
    d.selection.reset();
    for (auto _ : state) {
        action(d);
        state.PauseTiming();
        (void)undo_document(d);
        state.ResumeTiming();
    }
}

void BM_Gain(benchmark::State& state) {
    whole_hour(state, [](Document& d) { benchmark::DoNotOptimize(apply_gain_action(d, -3.0f, 0)); });
}
void BM_DcOffset(benchmark::State& state) {
    whole_hour(state, [](Document& d) { benchmark::DoNotOptimize(remove_dc_offset(d, 0)); });
}
void BM_Fade(benchmark::State& state) {
    whole_hour(state, [](Document& d) {
        d.selection = FrameRange{0, d.frames()};
        benchmark::DoNotOptimize(fade_selection(d, FadeCurve::SCurve, true, 0));
    });
}
void BM_PeakNormalize(benchmark::State& state) {
    whole_hour(state, [](Document& d) { benchmark::DoNotOptimize(peak_normalize(d, -1.0f)); });
}
void BM_TruePeakNormalize(benchmark::State& state) {
    whole_hour(state, [](Document& d) { benchmark::DoNotOptimize(true_peak_normalize(d, -1.0f)); });
}
void BM_Statistics(benchmark::State& state) {
    Document& d = hour_doc();
    d.selection.reset();
    for (auto _ : state) benchmark::DoNotOptimize(loudness_statistics_text(d));
}

// Both lanes of the window at 1920 px, 222 px high, at the given zoom level.
void BM_SpectrogramBothLanes(benchmark::State& state) {
    Document& d = hour_doc();
    d.zoom = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        for (std::size_t c = 0; c < 2; ++c)
            benchmark::DoNotOptimize(render_spectrogram_image(lane_source(d), kRate, 1920, 222, c));
    }
    d.zoom = 0;
}

void BM_SpectrumOf128Blocks(benchmark::State& state) {
    Document& d = hour_doc();
    const auto window = hann_window(kSpectrumFft);
    tovu::dsp::FftPlan plan(kSpectrumFft);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            view_spectrum(plan, d.samples, 2, window, std::pair<Frame, Frame>{1000000, 1000000 + 300000}, 0));
}

// The loudness normalisation of the whole hour with compressor and limiter,
// to a target above its loudness (so every stage runs).
void BM_LufsNormalizeHour(benchmark::State& state) {
    Document& d = hour_doc();
    const LufsParams p{-2.0f, -1.0f, true, -30.0f, 4.0f, 5.0f, 100.0f, 6.0f};
    for (auto _ : state) {
        auto out = lufs_normalize(d.samples, kChannels, kRate, p, [](const std::string&) { return true; });
        benchmark::DoNotOptimize(out);
        state.counters["report_lines"] = out ? static_cast<double>(out->report.size()) : -1.0;
    }
}

// The signal search over the whole hour (a threshold above every block, so
// no block stops it early).
void BM_CursorToSignalWholeHour(benchmark::State& state) {
    Document& d = hour_doc();
    for (auto _ : state) benchmark::DoNotOptimize(cursor_to_signal(d, 1920.0f, 0.0f, state.range(0) != 0));
}

void BM_DetectLoudnessBlocksHour(benchmark::State& state) {
    Document& d = hour_doc();
    for (auto _ : state) {
        d.markers.clear();
        benchmark::DoNotOptimize(detect_loudness_blocks(d, {}));
    }
    d.markers.clear();
}

}  // namespace

BENCHMARK(BM_CursorToSignalWholeHour)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DetectLoudnessBlocksHour)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LufsNormalizeHour)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Gain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DcOffset)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Fade)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeakNormalize)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TruePeakNormalize)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Statistics)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SpectrogramBothLanes)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectrumOf128Blocks)->Unit(benchmark::kMillisecond);
