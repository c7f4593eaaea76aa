// Drawing speed of the waveform and ruler images at common view widths, and
// the cost of one live push into the chunk buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tovu/dsp/chunk_buffer.hpp"
#include "tovu/dsp/peak_store.hpp"
#include "tovu/dsp/renderer.hpp"
#include "tovu/dsp/time_ruler.hpp"

using namespace tovu::dsp;

namespace {

// One pair per column of a decaying tone, so columns have all heights.
std::vector<PeakPair> test_peaks(std::size_t columns) {
    std::vector<PeakPair> peaks(columns);
    for (std::size_t i = 0; i < columns; ++i) {
        const float a = std::fabs(std::sin(static_cast<float>(i) * 0.05f)) * (1.0f - static_cast<float>(i) / columns);
        peaks[i] = {-a, 0.8f * a};
    }
    return peaks;
}

// Arguments: width, height, decibel scale.
void BM_RenderWaveform(benchmark::State& state) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const auto height = static_cast<std::uint32_t>(state.range(1));
    const WaveformStyle style{
        true, state.range(2) != 0, {0x1E, 0x1E, 0x1E, 0xFF}, {0x21, 0x96, 0xF3, 0xFF}, {0x3C, 0x3C, 0x3C, 0xFF}};
    const auto peaks = test_peaks(width);
    for (auto _ : state) {
        RgbaImage img = render_waveform(peaks, width, height, style);
        benchmark::DoNotOptimize(img.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_RenderWaveform)
    ->ArgNames({"width", "height", "db"})
    ->Args({1920, 100, 0})
    ->Args({3840, 100, 0})
    ->Args({1920, 300, 0})
    ->Args({3840, 300, 0})
    ->Args({1920, 300, 1})
    ->Args({3840, 300, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_RenderTimeRuler(benchmark::State& state) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        RgbaImage img = render_time_ruler(width, 24, 3725.0, 10.0);
        benchmark::DoNotOptimize(img.pixels.data());
    }
}
BENCHMARK(BM_RenderTimeRuler)->ArgName("width")->Arg(1920)->Arg(3840)->Unit(benchmark::kMicrosecond);

// 5 ms of stereo at 48 kHz, the reader thread's usual portion.
void BM_ChunkBufferPush(benchmark::State& state) {
    ChunkBuffer buffer;
    const std::vector<float> block(480, 0.25f);
    for (auto _ : state) chunk_buffer_push(buffer, block);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size() * sizeof(float)));
}
BENCHMARK(BM_ChunkBufferPush)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// Ten minutes of stereo in memory (230 MB): min/max pairs of 256 frames.
const std::vector<float>& ten_minutes_stereo() {
    static const std::vector<float> x = [] {
        std::vector<float> v(48000u * 600u * 2u);
        std::uint32_t seed = 1;
        for (float& s : v) {
            seed = seed * 1664525u + 1013904223u;
            s = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        }
        return v;
    }();
    return x;
}

void set_bytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(ten_minutes_stereo().size() * sizeof(float)));
}

// Every channel in one pass, on 1 and on 8 threads.
void BM_ComputePeaksAll(benchmark::State& state) {
    const auto& x = ten_minutes_stereo();
    for (auto _ : state) {
        auto pairs = tovu::dsp::compute_peaks_all(x, 2, 256, static_cast<unsigned>(state.range(0)));
        benchmark::DoNotOptimize(pairs.data());
    }
    set_bytes(state);
}
BENCHMARK(BM_ComputePeaksAll)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The former way: one scalar pass per channel.
void BM_ComputePeaksPerChannelScalar(benchmark::State& state) {
    const auto& x = ten_minutes_stereo();
    for (auto _ : state) {
        for (std::size_t ch = 0; ch < 2; ++ch) {
            std::vector<tovu::dsp::PeakPair> out;
            for (std::size_t first = 0; first < x.size() / 2; first += 256) {
                float lo = std::numeric_limits<float>::infinity(), hi = -lo;
                for (std::size_t f = first; f < std::min(first + 256, x.size() / 2); ++f) {
                    const float v = x[2 * f + ch];
                    if (v < lo) lo = v;
                    if (v > hi) hi = v;
                }
                out.push_back({lo, hi});
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    set_bytes(state);
}
BENCHMARK(BM_ComputePeaksPerChannelScalar)->Unit(benchmark::kMillisecond);

}  // namespace
