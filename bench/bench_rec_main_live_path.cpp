// The live path from the capture's shared memory to wave view A, in process:
// a writer fills a capture ring in real time (5 ms blocks), the shared-memory
// reader moves the audio into the live chunk buffer, the live scroller draws a
// frame every 33 ms, the render worker turns it into images and the window
// (offscreen, shown) takes them on the UI thread. Measured over a few seconds
// of wall time: the share of one core each thread used (UI thread, scroller,
// render worker), and the time of one push and one scroller frame.
//
// The window is drawn the way the program draws it: Qt Quick's own scene
// graph path on a display (an Xvfb display of its own unless DISPLAY names
// one; Mesa's GL there) with Qt's default render loop. With
// TOVU_BENCH_OFFSCREEN set it runs on the offscreen platform instead, where
// the software scene graph draws every frame on the UI thread (an upper
// bound for the UI thread).
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <QQuickWindow>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "capture/shm_reader.hpp"
#include "live_view/live_scroller.hpp"
#include "live_view/live_view_port.hpp"
#include "live_view/render_worker.hpp"
#include "own_capture_shm.hpp"
#include "qt_test_support/ui_setup.hpp"
#include "qt_test_support/xvfb_display.hpp"
#include "run_state/view_state.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/dsp/chunk_buffer.hpp"
#include "ui_bench_main.hpp"
#include "window/main_window.hpp"

using namespace tovu;
using namespace std::chrono;

namespace {

double thread_cpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A tone with a slow swell on every channel, so the lanes are not flat.
std::vector<float> block_of(std::uint32_t rate, std::uint16_t channels, std::uint64_t first, std::size_t frames) {
    std::vector<float> b(frames * channels);
    for (std::size_t f = 0; f < frames; ++f) {
        const double t = double(first + f) / rate;
        const float x = float(0.5 * std::sin(2 * 3.14159265 * 220 * t) * (0.5 + 0.5 * std::sin(t)));
        for (std::uint16_t c = 0; c < channels; ++c) b[f * channels + c] = x;
    }
    return b;
}

// Arguments: channels, rate, seconds.
void BM_LivePathThreadCpu(benchmark::State& state) {
    const auto channels = static_cast<std::uint16_t>(state.range(0));
    const auto rate = static_cast<std::uint32_t>(state.range(1));
    const auto wall_limit = seconds(state.range(2));
    for (auto _ : state) {
        bench::OwnCaptureShm cap("tovu_bench_live_path_", rate, channels);
        if (!cap.shm) {
            state.SkipWithError("shared memory");
            return;
        }
        auto created = rec::window::MainWindow::create();
        if (!created) {
            state.SkipWithError("window");
            return;
        }
        std::unique_ptr<rec::window::MainWindow> w = std::move(*created);
        w->window()->resize(1600, 1000);
        w->show();
        (void)QTest::qWaitForWindowExposed(w->window(), 10000);

        auto buffer = std::make_shared<dsp::ChunkBuffer>();
        auto overruns = std::make_shared<std::atomic<std::uint64_t>>(0);
        auto view = std::make_shared<rec::run_state::ViewState>();
        view->wave_width.store(1600);
        auto running = std::make_shared<std::atomic<bool>>(true);
        rec::capture::ShmReader reader(buffer, overruns);
        reader.start(cap.shm);

        const std::size_t block_frames = rate / 200;  // 5 ms
        std::atomic<double> scroller_cpu{0}, render_cpu{0};
        std::thread writer([&] {
            std::uint64_t written = 0;
            // A few blocks prepared ahead; the writer only copies them.
            std::vector<std::vector<float>> blocks;
            for (int i = 0; i < 8; ++i) blocks.push_back(block_of(rate, channels, i * block_frames, block_frames));
            auto next = steady_clock::now();
            for (std::size_t i = 0; running->load(); ++i) {
                audio::shm_ring_write(*cap.shm, std::as_bytes(std::span(blocks[i % blocks.size()])));
                written += block_frames;
                view->total_frames.store(written);
                next += microseconds(5000);
                std::this_thread::sleep_until(next);
            }
        });
        std::thread scroller([&] {
            const double c0 = thread_cpu();
            rec::live_view::run_live_scroller({buffer, view, running, channels, 100, rate, std::nullopt, nullptr});
            scroller_cpu = thread_cpu() - c0;
        });
        std::thread render([&] {
            const double c0 = thread_cpu();
            rec::live_view::RenderWorker r;
            r.running = running;
            r.frames = &view->scroller_frames;
            r.live_view_start = &view->live_view_start;
            r.live_view_span = &view->live_view_span;
            r.show = [poster = rec::live_view::LiveViewPort(
                          {&w->capture_model(), &w->view_model(), &w->wave_a_model(), &w->wave_b_model(),
                           &w->wave_c_model(), &w->playback_model(), &w->marker_model(), &w->title_model(),
                           &w->meter_model()})](rec::live_view::ViewAUpdate u) {
                poster.post([u = std::move(u)](rec::live_view::LiveViewPort& port) {
                    rec::live_view::apply_view_a_update(port, u);
                });
            };
            rec::live_view::run_render_worker(r);
            render_cpu = thread_cpu() - c0;
        });

        // The UI thread runs its event loop (and, offscreen, draws the window).
        const double ui0 = thread_cpu();
        const auto t0 = steady_clock::now();
        while (steady_clock::now() - t0 < wall_limit) QTest::qWait(50);
        const double ui = thread_cpu() - ui0;
        const double wall = duration<double>(steady_clock::now() - t0).count();
        running->store(false);
        writer.join();
        scroller.join();
        render.join();
        reader.stop();
        QCoreApplication::processEvents();

        state.counters["ui_cpu_pct"] = 100.0 * ui / wall;
        state.counters["scroller_cpu_pct"] = 100.0 * scroller_cpu.load() / wall;
        state.counters["render_cpu_pct"] = 100.0 * render_cpu.load() / wall;
        state.counters["overruns"] = double(overruns->load());
        state.counters["drawn_width"] = w->wave_a_model().wave_a_content_width();
    }
}
BENCHMARK(BM_LivePathThreadCpu)
    ->Args({2, 48000, 12})
    ->Args({32, 192000, 12})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One push of 5 ms into the live chunk buffer (the reader's usual piece).
void BM_ChunkPush5ms(benchmark::State& state) {
    const auto channels = static_cast<std::uint16_t>(state.range(0));
    const auto rate = static_cast<std::uint32_t>(state.range(1));
    dsp::ChunkBuffer buffer;
    const std::vector<float> block = block_of(rate, channels, 0, rate / 200);
    for (auto _ : state) dsp::chunk_buffer_push(buffer, block);
    state.SetBytesProcessed(state.iterations() * std::int64_t(block.size() * sizeof(float)));
}
BENCHMARK(BM_ChunkPush5ms)->Args({2, 48000})->Args({32, 192000})->Unit(benchmark::kMicrosecond);

// One scroller frame after 33 ms of new audio, with the view full (10 s shown).
void BM_ScrollerFrame(benchmark::State& state) {
    const auto channels = static_cast<std::uint16_t>(state.range(0));
    const auto rate = static_cast<std::uint32_t>(state.range(1));
    auto buffer = std::make_shared<dsp::ChunkBuffer>();
    auto view = std::make_shared<rec::run_state::ViewState>();
    view->wave_width.store(1600);
    auto running = std::make_shared<std::atomic<bool>>(true);
    const std::size_t tick_frames = rate * 33 / 1000;
    const std::vector<float> block = block_of(rate, channels, 0, tick_frames);
    std::uint64_t frames = 0;
    rec::live_view::LiveScroller scroller({buffer, view, running, channels, 100, rate, std::nullopt, nullptr});
    // Fill the view first (as much as the buffer holds).
    for (int i = 0; i < 400; ++i) {
        dsp::chunk_buffer_push(*buffer, block);
        frames += tick_frames;
        view->total_frames.store(frames);
        benchmark::DoNotOptimize(scroller.frame());
    }
    for (auto _ : state) {
        state.PauseTiming();
        dsp::chunk_buffer_push(*buffer, block);
        frames += tick_frames;
        view->total_frames.store(frames);
        state.ResumeTiming();
        auto f = scroller.frame();
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_ScrollerFrame)->Args({2, 48000})->Args({32, 192000})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const bool offscreen = std::getenv("TOVU_BENCH_OFFSCREEN") != nullptr;
    std::unique_ptr<tovu::test::ui::XvfbDisplay> display;
    if (!offscreen && std::getenv("DISPLAY") == nullptr)
        display = std::make_unique<tovu::test::ui::XvfbDisplay>(argc, argv);
    return tovu::test::ui::run_ui_benchmarks(argc, argv, {.offscreen = offscreen, .software_on_display = false});
}
