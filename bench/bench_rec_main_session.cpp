// The main program's session side:
// - the shared-memory reader following a capture that writes 32 channels at
//   192 kHz in real time (5 ms blocks): the reader's CPU share of one core,
//   how far it lags behind the writer (mean and worst, in ms of audio), and
//   any ring overruns;
// - draining a backlog of a whole capture ring (32 MiB) into the live buffer:
//   time and throughput;
// - the start-up in process (offscreen) to an exposed window with its first frame.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>
#include "qt_test_support/ui_setup.hpp"

#include "app/app.hpp"
#include "capture/shm_reader.hpp"
#include "own_capture_shm.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/dsp/chunk_buffer.hpp"
#include "window/main_window.hpp"

#include <cstdlib>
#include <filesystem>

using namespace tovu;
using namespace std::chrono;

namespace {

constexpr std::uint32_t kRate = 192000;
constexpr std::uint16_t kChannels = 32;
constexpr std::size_t kBlockFrames = kRate / 200;  // 5 ms

double cpu_seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct OwnCaptureShm : bench::OwnCaptureShm {
    OwnCaptureShm() : bench::OwnCaptureShm("tovu_bench_session_", kRate, kChannels) {}
};

void BM_ReaderFollowsLiveCapture(benchmark::State& state) {
    const auto seconds = duration<double>(state.range(0));
    for (auto _ : state) {
        OwnCaptureShm cap;
        if (!cap.shm) {
            state.SkipWithError("shared memory");
            return;
        }
        auto buffer = std::make_shared<dsp::ChunkBuffer>();
        auto overruns = std::make_shared<std::atomic<std::uint64_t>>(0);
        rec::capture::ShmReader reader(buffer, overruns);
        reader.start(cap.shm);

        std::atomic<bool> stop{false};
        std::atomic<double> writer_cpu{0.0};
        std::thread writer([&] {
            const double cpu0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
            std::vector<float> block(kBlockFrames * kChannels);
            for (std::size_t i = 0; i < block.size(); ++i) block[i] = float(i % 1000) * 1e-3f;
            auto next = steady_clock::now();
            while (!stop.load()) {
                audio::shm_ring_write(*cap.shm, std::as_bytes(std::span(block)));
                next += microseconds(5000);
                std::this_thread::sleep_until(next);
            }
            writer_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
        });

        const double proc0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto t0 = steady_clock::now();
        const double bytes_per_ms = double(kRate) * kChannels * 4 / 1000.0;
        double lag_sum = 0, lag_max = 0;
        std::uint64_t samples = 0;
        const audio::AudioShmHeader& h = cap.shm->header();
        while (steady_clock::now() - t0 < seconds) {
            std::this_thread::sleep_for(milliseconds(1));
            const std::uint64_t w = audio::shm_load(h.write_pos, std::memory_order_acquire);
            const std::uint64_t r = audio::shm_load(h.read_pos, std::memory_order_acquire);
            const double lag_ms = w > r ? double(w - r) / bytes_per_ms : 0.0;
            lag_sum += lag_ms;
            lag_max = std::max(lag_max, lag_ms);
            ++samples;
        }
        stop = true;
        writer.join();
        const double wall = duration<double>(steady_clock::now() - t0).count();
        reader.stop();
        const double proc = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - proc0;
        // The process's CPU less the writer's is the reader's (the sampling
        // thread sleeps nearly all the time and is counted in, so the figure
        // is an upper bound).
        state.counters["reader_cpu_pct"] = 100.0 * (proc - writer_cpu.load()) / wall;
        state.counters["lag_mean_ms"] = lag_sum / double(std::max<std::uint64_t>(samples, 1));
        state.counters["lag_max_ms"] = lag_max;
        state.counters["overruns"] = double(overruns->load());
        state.counters["MB_per_s"] = double(buffer->written_bytes.load()) / wall / 1e6;
    }
}
BENCHMARK(BM_ReaderFollowsLiveCapture)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReaderDrainsAFullRingBacklog(benchmark::State& state) {
    OwnCaptureShm cap;
    if (!cap.shm) {
        state.SkipWithError("shared memory");
        return;
    }
    const std::uint64_t cap_bytes = cap.shm->ring_capacity();
    const std::uint64_t frame = 4 * kChannels;
    const std::uint64_t backlog = (cap_bytes - 4) / frame * frame;
    std::vector<float> block(backlog / 4, 0.25f);
    std::atomic<std::uint64_t> overruns{0};
    auto buffer = std::make_unique<dsp::ChunkBuffer>();
    for (auto _ : state) {
        state.PauseTiming();
        audio::AudioShmHeader& h = cap.shm->header();
        const std::uint64_t w0 = audio::shm_load(h.write_pos);
        rec::capture::RingCursor cursor;
        // A first frame gives the cursor its start, then a whole ring of backlog arrives.
        if (w0 == 0) audio::shm_ring_write(*cap.shm, std::as_bytes(std::span(block).first(kChannels)));
        cursor.start(*cap.shm);
        audio::shm_store(h.read_pos, audio::shm_load(h.write_pos), std::memory_order_release);
        audio::shm_ring_write(*cap.shm, std::as_bytes(std::span(block)));
        state.ResumeTiming();
        const std::uint64_t moved = cursor.drain(*cap.shm, *buffer, overruns);
        benchmark::DoNotOptimize(moved);
        state.SetBytesProcessed(state.bytes_processed() + std::int64_t(moved));
    }
    state.counters["backlog_MiB"] = double(backlog) / (1 << 20);
    state.counters["backlog_audio_s"] = double(backlog) / (double(kRate) * kChannels * 4);
}
BENCHMARK(BM_ReaderDrainsAFullRingBacklog)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- start-up --------------------------------------------------------------------------------
//
// The program's start-up in process (offscreen), from the command line to a
// window that is exposed and has drawn its first frame, in a fresh home with a
// memory name of its own; then its shutdown (not timed).
namespace {

QGuiApplication& qt_app() {
    static int argc = 1;
    static char name[] = "bench_rec_main_session";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        tovu::test::ui::prepare_ui();
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

void BM_StartupToShownWindow(benchmark::State& state) {
    qt_app();
    const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto home = std::filesystem::temp_directory_path() /
                          ("tovu_bench_start_" + std::to_string(::getpid()) + "_" + std::to_string(run++));
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        const std::string shm = "tovu_bench_start_" + std::to_string(::getpid()) + "_" + std::to_string(run);
        setenv("TOVU_SHM_NAME", shm.c_str(), 1);
        state.ResumeTiming();

        tovu::rec::app::AppOptions options;
        options.install_logger = false;
        auto app = tovu::rec::app::App::start(std::move(options));
        if (!app) {
            state.SkipWithError("start-up failed");
            break;
        }
        QQuickWindow* window = (*app)->window().window();
        (*app)->window().show();
        const bool exposed = QTest::qWaitForWindowExposed(window, 10000);
        (void)window->grabWindow();  // the first frame
        benchmark::DoNotOptimize(exposed);

        state.PauseTiming();
        (*app)->shutdown();
        app->reset();
        ::shm_unlink(shm.c_str());
        std::filesystem::remove_all(home);
        state.ResumeTiming();
    }
    setenv("HOME", old_home.c_str(), 1);
    unsetenv("TOVU_SHM_NAME");
}
BENCHMARK(BM_StartupToShownWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
