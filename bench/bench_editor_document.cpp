// The editor's document core on one hour of stereo at 48 kHz (1.38 GB of
// float samples): building the peak pyramid, cutting and inserting ten
// minutes at the start, middle and end with undo and redo (the pyramid kept
// up to date each time), and the undo of a 600 MB step that lies in a spill
// file, split into the worker's read and the UI thread's part.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "document/document.hpp"
#include "editor_bench_hour.hpp"
#include "ops/sample_ops.hpp"

using namespace tovu::editor;

namespace {

using bench::kChannels;
using bench::kHour;
using bench::kRate;

// One hour of a wandering two-tone signal.
const SampleStore& hour() {
    static const SampleStore store = bench::hour_of_tones();
    return store;
}

Document& hour_document() {
    static Document doc = make_document(hour(), kChannels, kRate, {kRate, 2, 32, true});
    return doc;
}

// A loader's share of a load: one hour appended in blocks of 64 Ki frames
// (the samples come from memory here, so this is the store's own cost).
void BM_AppendHour(benchmark::State& state) {
    const std::vector<float> block = hour().copy(0, kChannels * 65536);
    for (auto _ : state) {
        SampleStore s;
        for (Frame f = 0; f < kHour; f += 65536)
            s.append(std::span<const float>(block.data(), std::min<Frame>(65536, kHour - f) * kChannels));
        benchmark::DoNotOptimize(s.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kHour * kChannels * 4));
}
BENCHMARK(BM_AppendHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PeakPyramidBuild(benchmark::State& state) {
    const SampleStore& s = hour();
    PeakPyramid p;
    for (auto _ : state) {
        build_peak_pyramid(p, s, kChannels, static_cast<unsigned>(state.range(0)));
        benchmark::DoNotOptimize(p.levels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size() * 4));
}
BENCHMARK(BM_PeakPyramidBuild)->ArgName("threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One lane picture of 1920 × 222 px at a zoom level: 0 the whole hour from
// the pyramid (90000 frames per pixel), 10 87 frames per pixel (finest
// level), 11 43 (samples scanned per column), 15 2 (single samples).
void BM_LaneImage(benchmark::State& state) {
    Document& doc = hour_document();
    doc.zoom = static_cast<std::int32_t>(state.range(0));
    doc.view_start = kHour / 3;
    for (auto _ : state) {
        auto img = render_lane_image(lane_source(doc), 1920, 222, editor_wave_style(), 1);
        benchmark::DoNotOptimize(img.pixels.data());
    }
    state.counters["fpp"] = static_cast<double>(frames_per_pixel(kHour, 1920, doc.zoom));
    doc.zoom = 0;
    doc.view_start = 0;
}
BENCHMARK(BM_LaneImage)->ArgName("zoom")->Arg(0)->Arg(10)->Arg(11)->Arg(15)->Unit(benchmark::kMillisecond);

// Where: 0 start, 1 middle, 2 end. Each iteration cuts ten minutes (with
// the document's crossfade of 10 ms when material follows), undoes, redoes
// and undoes again, every step with its pyramid update; the four are timed
// one by one. Args: where, misaligned (the cut is not a whole number of
// peak bins, so every bin behind it is recomputed).
void BM_EditTenMinutes(benchmark::State& state) {
    Document& doc = hour_document();
    const Frame len = Frame{kRate} * 600 + (state.range(1) ? 17 : 0);
    const Frame at = state.range(0) == 0 ? 0 : state.range(0) == 1 ? kHour / 2 : kHour - len;
    using clock = std::chrono::steady_clock;
    double cut = 0, undo = 0, redo = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        apply_processing_step(doc, "Löschen",
                              delete_range(doc.samples, kChannels, at, at + len, crossfade_frames(kRate, 10.0f)));
        auto t1 = clock::now();
        undo_document(doc);
        auto t2 = clock::now();
        redo_document(doc);
        auto t3 = clock::now();
        undo_document(doc);
        auto t4 = clock::now();
        cut += std::chrono::duration<double>(t1 - t0).count();
        undo += std::chrono::duration<double>(t2 - t1).count() + std::chrono::duration<double>(t4 - t3).count();
        redo += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t4 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cut_ms"] = cut / n * 1e3;
    state.counters["undo_ms"] = undo / (2 * n) * 1e3;
    state.counters["redo_ms"] = redo / n * 1e3;
    doc.history.clear_undo();
}
BENCHMARK(BM_EditTenMinutes)
    ->ArgNames({"where", "misaligned"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// Inserting ten minutes of other audio at the start, middle and end.
void BM_InsertTenMinutes(benchmark::State& state) {
    Document& doc = hour_document();
    const SampleStore clip = hour().slice(0, Frame{kRate} * 600 * kChannels);
    const Frame at = state.range(0) == 0 ? 0 : state.range(0) == 1 ? kHour / 2 : kHour;
    for (auto _ : state) {
        UndoStep step{doc.selection, doc.selection, "Einfügen", {}, doc.cursor, doc.cursor};
        step.edits.push_back(Insert{clip, at});
        apply_step(doc, std::move(step));
        state.PauseTiming();
        undo_document(doc);
        state.ResumeTiming();
    }
    doc.history.clear_undo();
}
BENCHMARK(BM_InsertTenMinutes)->ArgName("where")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 600 MB cut (150,000,000 samples) that goes to a spill file at once (the
// budget lowered to 512 MiB); its undo takes a snapshot on the UI thread,
// reads the file, reverts the step on the snapshot and computes the new peak
// bins on a worker, and swaps the samples in and patches the peaks on the UI
// thread. Reported: worker_ms and ui_ms (snapshot plus swap), the UI
// thread's stall.
void BM_UndoSpilled600MB(benchmark::State& state) {
    Document& doc = hour_document();
    const auto dir = std::filesystem::temp_directory_path() / ("tovu_bench_spill_" + std::to_string(::getpid()));
    doc.history.set_spill_dir(dir);
    doc.history.set_budget_bytes(std::uint64_t{512} << 20);
    // 600 MB of stereo float in whole peak bins; one frame more makes the
    // length no whole number of bins, so every bin behind the cut is
    // recomputed.
    static_assert(75'000'832 % kPeakBinFrames == 0);
    const Frame len = 75'000'832 + (state.range(0) ? 1 : 0);
    const Frame at = 64'000'000;
    using clock = std::chrono::steady_clock;
    double worker = 0, ui = 0, snapshot = 0;
    for (auto _ : state) {
        state.PauseTiming();
        apply_processing_step(doc, "Löschen", Delete{doc.samples.slice(at * kChannels, len * kChannels), at});
        if (!doc.history.spilled_top()) {
            state.SkipWithError("step not spilled");
            break;
        }
        state.ResumeTiming();
        const auto t0 = clock::now();
        auto job = prepare_spilled_undo(doc);  // UI thread
        const auto t1 = clock::now();
        SpilledUndoResult result = run_spilled_undo(std::move(*job));  // on a worker in the editor
        const auto t2 = clock::now();
        finish_prepared_undo(doc, std::move(result));  // UI thread
        const auto t3 = clock::now();
        ui += std::chrono::duration<double>(t1 - t0).count() + std::chrono::duration<double>(t3 - t2).count();
        worker += std::chrono::duration<double>(t2 - t1).count();
        snapshot += std::chrono::duration<double>(t1 - t0).count();
        state.PauseTiming();
        doc.history.reset_saved();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["worker_ms"] = worker / n * 1e3;
    state.counters["ui_ms"] = ui / n * 1e3;
    state.counters["snapshot_ms"] = snapshot / n * 1e3;
    doc.history.set_spill_dir(std::nullopt);
    doc.history.set_budget_bytes(UndoHistory::kBudgetBytes);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_UndoSpilled600MB)->ArgName("misaligned")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
