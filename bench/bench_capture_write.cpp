// The capture program's write path for one 5 ms cycle of audio: picking the
// selected channels out of the device's block, appending them to the
// shared-memory ring and to session.raw through its buffer (flushed every
// 50 ms, as the audio thread does). The counter audio_s_per_s is the seconds
// of audio handled per second; it must stay far above 1.
//
// BM_DeviceThreadPeriod measures the device thread alone, at 32 channels and
// 192 kHz: per 10 ms period it converts the device's 32-bit integers to
// floats and copies them into the stream's ring, while another thread (the
// audio thread) empties the ring. Its time is the mean per period; the
// counter worst_us the longest period seen.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <optional>
#include <thread>

#include "tovu/audio/alsa_device.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/audio/channel_selection.hpp"
#include "tovu/audio/input_device.hpp"
#include "tovu/audio/raw_session.hpp"

using namespace tovu;

namespace {

constexpr std::uint64_t kTruncateAt = 256u << 20;

void run(benchmark::State& state, std::uint16_t device_channels, std::vector<std::uint16_t> selection,
         std::uint32_t kRate = 96000) {
    const std::size_t kCycleFrames = kRate / 200;  // 5 ms
    static int counter = 0;
    const std::string shm_name = "tovu_bench_capture_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    auto shm = audio::recreate_audio_shm(audio::kCaptureShmSize, shm_name);
    if (!shm) {
        state.SkipWithError("shared memory");
        return;
    }
    const auto dir = std::filesystem::temp_directory_path();
    const auto path = dir / ("tovu_bench_capture_" + std::to_string(::getpid()) + ".raw");
    std::filesystem::remove(path);
    std::optional<audio::RawWriter> writer;
    if (auto w = audio::RawWriter::open_append(path)) {
        writer.emplace(std::move(*w));
    } else {
        state.SkipWithError("raw file");
        return;
    }

    std::vector<float> block(kCycleFrames * device_channels);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = float(i % 977) / 977.0f - 0.5f;
    audio::ChannelPicker picker;
    picker.configure(selection, device_channels);
    const std::size_t frame_bytes = std::max<std::size_t>(selection.size(), 1) * 4;
    std::vector<float> out;
    bool pad_pending = false;
    std::uint64_t written = 0;
    std::uint64_t cycles = 0;
    audio::AudioShmHeader& h = shm->header();
    audio::ShmRingWriter ring_writer(*shm);

    for (auto _ : state) {
        out.clear();
        picker.pick(block, out);
        float peak = audio::peak_abs(block);
        benchmark::DoNotOptimize(peak);
        const auto bytes = audio::sample_bytes(out);
        ring_writer.write(*shm, bytes);
        audio::shm_store(h.read_pos, audio::shm_load(h.write_pos));  // a reader that keeps up
        if (!audio::write_raw_frames(*writer, pad_pending, frame_bytes, bytes)) {
            state.SkipWithError("raw write");
            break;
        }
        written += bytes.size();
        if (++cycles % 10 == 0 && !writer->flush()) {
            state.SkipWithError("raw flush");
            break;
        }
        if (written > kTruncateAt) {
            state.PauseTiming();
            (void)writer->flush();
            std::filesystem::resize_file(path, 0);
            written = 0;
            state.ResumeTiming();
        }
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(double(state.iterations()) * kCycleFrames / kRate, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kCycleFrames * frame_bytes));
    writer.reset();
    std::filesystem::remove(path);
    audio::unlink_shm(shm_name);
}

std::vector<std::uint16_t> all_channels(std::uint16_t n) {
    std::vector<std::uint16_t> v(n);
    std::iota(v.begin(), v.end(), std::uint16_t(0));
    return v;
}

// Every channel of a device with that many channels.
void BM_CaptureWrite(benchmark::State& state) {
    const auto n = std::uint16_t(state.range(0));
    run(state, n, all_channels(n));
}

// That many channels, in the operator's order, out of a 64-channel device.
void BM_CaptureWriteFrom64(benchmark::State& state) {
    const auto n = std::uint16_t(state.range(0));
    std::vector<std::uint16_t> sel;
    for (std::uint16_t i = 0; i < n; ++i) sel.push_back(std::uint16_t((i * 2 + 1) % 64));
    std::reverse(sel.begin(), sel.end());
    run(state, 64, sel);
}

// Every channel of a 32-channel device at 192 kHz.
void BM_CaptureWrite192k(benchmark::State& state) {
    run(state, 32, all_channels(32), 192000);
}

void BM_DeviceThreadPeriod(benchmark::State& state) {
    constexpr std::uint16_t kChannels = 32;
    constexpr std::uint32_t kDeviceRate = 192000;
    constexpr std::size_t kPeriodFrames = kDeviceRate / 100;  // the layer's 10 ms period
    const std::size_t n = kPeriodFrames * kChannels;
    std::vector<std::int32_t> raw(n);
    for (std::size_t i = 0; i < n; ++i) raw[i] = std::int32_t((i * 2654435761u) & 0x7fffffff) - (1 << 30);
    std::vector<float> converted(n);
    audio::CaptureRing ring(kChannels, kDeviceRate, 1, audio::capture_ring_samples(kChannels, kDeviceRate));

    std::atomic<bool> stop{false};
    std::thread consumer([&] {
        std::vector<float> out(16384);
        while (!stop.load(std::memory_order_relaxed))
            if (ring.pop(out) == 0) std::this_thread::yield();
    });
    std::chrono::nanoseconds worst{0};
    std::uint64_t dropped_before = ring.dropped_blocks();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        audio::convert_to_f32(audio::SampleFormat::I32, raw.data(), n, converted.data());
        const bool taken = ring.push(converted);
        const auto d = std::chrono::steady_clock::now() - t0;
        benchmark::DoNotOptimize(taken);
        worst = std::max(worst, std::chrono::duration_cast<std::chrono::nanoseconds>(d));
    }
    stop = true;
    consumer.join();
    state.counters["worst_us"] = double(worst.count()) / 1000.0;
    state.counters["period_us"] = 10000.0;
    state.counters["dropped"] = double(ring.dropped_blocks() - dropped_before);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(n * sizeof(float)));
}

}  // namespace

BENCHMARK(BM_CaptureWrite)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaptureWrite192k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviceThreadPeriod)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CaptureWriteFrom64)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
