// The main window: creation, creation to the first frame with 0 or 200 markers
// and titles, a resize drag from the minimum to 1920 × 1080, frames of 500 title rows while the view range
// moves at 20 Hz, one UI tick (about 20 properties, the tile lists
// and the marker lists replaced) at 10 / 100 / 1,000 markers, and memory over a
// simulated hour of ticks.
#include "window/main_window.hpp"
#include "window/tests/realistic_state.hpp"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QImage>
#include <QQuickWindow>
#include <QTimer>
#include "qt_test_support/ui_setup.hpp"
#include "ui_bench_main.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

namespace {

using tovu::rec::window::MainWindow;

std::unique_ptr<MainWindow> shown_window() {
    auto created = MainWindow::create();
    if (!created) {
        std::fprintf(stderr, "%s\n", created.error().to_string().c_str());
        std::abort();
    }
    std::unique_ptr<MainWindow> w = std::move(*created);
    w->window()->resize(1600, 1000);
    w->show();
    QCoreApplication::processEvents();
    (void)w->window()->grabWindow();
    return w;
}

long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

struct TickData {
    QList<QImage> tiles;
    QList<double> tile_x, tile_width;
};

TickData make_tiles(int seed) {
    TickData d;
    for (int i = 0; i < 4; ++i) {
        QImage image(400, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromHsv((seed * 37 + i * 11) % 360, 120, 200));
        d.tiles.append(image);
        d.tile_x.append(i * 400.0);
        d.tile_width.append(400.0);
    }
    return d;
}

// One tick of the UI timer: positions, texts, meters, tiles and markers.
void tick(MainWindow& w, int n, int markers, const TickData& tiles) {
    const double pos = 48000.0 * n * 0.05;
    w.capture_model().set_recording_length_frames(static_cast<std::int64_t>(pos));
    w.capture_model().set_position_text(QString::number(n / 20) + QStringLiteral(":00"));
    w.view_model().set_total_samples(48000.0 * 60);
    w.view_model().set_view_start(pos);
    w.view_model().set_cursor_position(pos + 1000);
    w.playback_model().set_playback_position(pos + 2000);
    w.meter_model().set_meter_a_left(0.5);
    w.meter_model().set_meter_b_left(-20.0 - n % 7);
    w.meter_model().set_meter_c_left(-21.0 - n % 5);
    w.meter_model().set_meter_d_left(40.0 + n % 11);
    w.meter_model().set_meter_e_left(50.0 + n % 13);
    w.meter_model().set_meter_b_right(-22.0 - n % 3);
    w.meter_model().set_meter_c_right(-23.0);
    w.meter_model().set_meter_d_right(35.0 + n % 9);
    w.meter_model().set_meter_e_right(45.0);
    w.wave_a_model().set_wave_a_content_width(800.0 + n % 100);
    w.wave_b_model().set_wave_b_window_x(n % 500);
    w.wave_b_model().set_wave_b_window_width(12.0);
    w.wave_c_model().set_wave_c_range_start(static_cast<std::int64_t>(pos));
    w.wave_c_model().set_wave_c_range_end(static_cast<std::int64_t>(pos + 48000.0 * 60));
    w.capture_model().set_health_text(QString());
    w.wave_a_model().lane0_tiles_model()->replace(4, tiles.tiles, tiles.tile_x, tiles.tile_width);
    w.wave_c_model().lane0_tiles_model()->replace(4, tiles.tiles, tiles.tile_x, tiles.tile_width);
    QList<int> ids, types;
    QStringList labels, times, names;
    QList<double> x;
    QList<QColor> colors;
    for (int i = 0; i < markers; ++i) {
        ids.append(i + 1);
        types.append(i % 8);
        labels.append(QString());
        times.append(QStringLiteral("1:00.000"));
        names.append(QStringLiteral("Anfang"));
        x.append((i * 1600.0) / markers + (n % 3));
        colors.append(QColor("#4caf50"));
    }
    w.set_markers(markers, ids, types, labels, times, names);
    w.wave_c_model().markers_model()->replace(markers, x, types, ids, colors);
    QCoreApplication::processEvents();
}

void BM_WindowCreation(benchmark::State& state) {
    for (auto _ : state) {
        auto created = MainWindow::create();
        if (!created) {
            state.SkipWithError(created.error().to_string().c_str());
            return;
        }
        benchmark::DoNotOptimize(created->get());
        created->reset();
    }
}
BENCHMARK(BM_WindowCreation)->Unit(benchmark::kMillisecond);

void BM_WindowCreationShown(benchmark::State& state) {
    for (auto _ : state) {
        auto w = shown_window();
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(BM_WindowCreationShown)->Unit(benchmark::kMillisecond);

// From creating the window to its first frame, with the models filled first
// (markers and titles as given; with either, a recording in progress).
void BM_FirstFrameFilled(benchmark::State& state) {
    const int markers = static_cast<int>(state.range(0));
    const int titles = static_cast<int>(state.range(1));
    for (auto _ : state) {
        auto created = MainWindow::create();
        if (!created) {
            state.SkipWithError(created.error().to_string().c_str());
            return;
        }
        MainWindow& w = **created;
        if (markers > 0 || titles > 0) {
            tovu::rec::window::test::fill_recording(w, 900.0);
            tovu::rec::window::test::set_markers(w, markers, 1500.0);
            w.title_model().set_title_rows(tovu::rec::window::test::make_titles(titles));
        }
        w.window()->resize(1366, 768);
        w.show();
        benchmark::DoNotOptimize(w.window()->grabWindow());
        created->reset();
    }
}
BENCHMARK(BM_FirstFrameFilled)
    ->ArgNames({"markers", "titles"})
    ->Args({0, 0})
    ->Args({200, 0})
    ->Args({0, 200})
    ->Args({200, 200})
    ->Unit(benchmark::kMillisecond);

// What 200 title rows add to the first frame: in each iteration the same
// filled window (a recording in progress) comes up once without titles and
// once with 200, each from creation to its first frame; the counters give
// both times and their difference (the target is at most 20 ms), as wall
// time and as the process's CPU time (steadier on a busy machine), and the
// difference of the fastest of each (steadiest where other work competes).
void BM_FirstFrameTitlesCost(benchmark::State& state) {
    const int titles = static_cast<int>(state.range(0));
    struct Took {
        double wall_ms = 0.0;
        double cpu_ms = 0.0;
    };
    auto cpu_ms_now = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    };
    auto first_frame = [&](int rows) {
        const double cpu_start = cpu_ms_now();
        const auto start = std::chrono::steady_clock::now();
        auto created = MainWindow::create();
        if (!created) {
            std::fprintf(stderr, "%s\n", created.error().to_string().c_str());
            std::abort();
        }
        MainWindow& w = **created;
        tovu::rec::window::test::fill_recording(w, 900.0);
        w.title_model().set_title_rows(tovu::rec::window::test::make_titles(rows));
        w.window()->resize(1366, 768);
        w.show();
        benchmark::DoNotOptimize(w.window()->grabWindow());
        const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;
        const Took took{wall.count(), cpu_ms_now() - cpu_start};
        created->reset();
        return took;
    };
    (void)first_frame(titles);  // the first window pays for loading the module
    Took without, with;
    Took fastest_without{1e18, 1e18}, fastest_with{1e18, 1e18};
    int n = 0;
    for (auto _ : state) {
        const Took a = first_frame(0);
        const Took b = first_frame(titles);
        without.wall_ms += a.wall_ms;
        without.cpu_ms += a.cpu_ms;
        with.wall_ms += b.wall_ms;
        with.cpu_ms += b.cpu_ms;
        fastest_without = {std::min(fastest_without.wall_ms, a.wall_ms), std::min(fastest_without.cpu_ms, a.cpu_ms)};
        fastest_with = {std::min(fastest_with.wall_ms, b.wall_ms), std::min(fastest_with.cpu_ms, b.cpu_ms)};
        ++n;
    }
    state.counters["without_titles_ms"] = without.wall_ms / n;
    state.counters["with_titles_ms"] = with.wall_ms / n;
    state.counters["titles_extra_ms"] = (with.wall_ms - without.wall_ms) / n;
    state.counters["titles_extra_cpu_ms"] = (with.cpu_ms - without.cpu_ms) / n;
    state.counters["fastest_extra_cpu_ms"] = fastest_with.cpu_ms - fastest_without.cpu_ms;
}
BENCHMARK(BM_FirstFrameTitlesCost)->ArgName("titles")->Arg(200)->Iterations(10)->Unit(benchmark::kMillisecond);

// A resize drag from the window's minimum to 1920 × 1080 in 60 steps, one
// frame each (layout and drawing), 200 markers and titles: the time per frame,
// and the slowest frame of the drag.
void BM_ResizeDrag(benchmark::State& state) {
    auto w = shown_window();
    tovu::rec::window::test::fill_recording(*w, 900.0);
    tovu::rec::window::test::set_markers(*w, 200, 1500.0);
    w->title_model().set_title_rows(tovu::rec::window::test::make_titles(200));
    (void)w->window()->grabWindow();
    const QSize from = w->window()->minimumSize();
    const QSize to(1920, 1080);
    double slowest_ms = 0.0;
    int step = 0;
    for (auto _ : state) {
        const double t = (step % 60) / 59.0;
        ++step;
        const auto start = std::chrono::steady_clock::now();
        w->window()->resize(static_cast<int>(from.width() + t * (to.width() - from.width())),
                            static_cast<int>(from.height() + t * (to.height() - from.height())));
        benchmark::DoNotOptimize(w->window()->grabWindow());
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        slowest_ms = std::max(slowest_ms, took.count());
    }
    state.counters["slowest_frame_ms"] = slowest_ms;
}
BENCHMARK(BM_ResizeDrag)->Iterations(60)->Unit(benchmark::kMillisecond);

// 500 title rows in the title panel while the view range moves at 20 Hz (as
// a played recording scrolls the wave views): the time of each frame and the
// slowest one.
void BM_TitleRowsViewRangeFrames(benchmark::State& state) {
    auto w = shown_window();
    tovu::rec::window::test::fill_recording(*w, 900.0);
    tovu::rec::window::test::set_markers(*w, 1000, 3600.0);
    w->title_model().set_title_rows(tovu::rec::window::test::make_titles(static_cast<int>(state.range(0))));
    (void)w->window()->grabWindow();
    double slowest_ms = 0.0;
    int n = 0;
    for (auto _ : state) {
        const double start = 48000.0 * 0.05 * ++n;  // one 20 Hz step further
        const auto begin = std::chrono::steady_clock::now();
        w->view_model().set_view_start(start);
        w->view_model().set_cursor_position(start + 1000);
        w->wave_c_model().set_wave_c_range_start(static_cast<std::int64_t>(start));
        w->wave_c_model().set_wave_c_range_end(static_cast<std::int64_t>(start + 48000.0 * 60));
        w->wave_b_model().set_wave_b_window_x(n % 500);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(w->window()->grabWindow());
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begin;
        slowest_ms = std::max(slowest_ms, took.count());
    }
    state.counters["slowest_frame_ms"] = slowest_ms;
}
BENCHMARK(BM_TitleRowsViewRangeFrames)->Arg(500)->Iterations(100)->Unit(benchmark::kMillisecond);

// A tick without drawing, then with the frame it causes.
void BM_UiTick(benchmark::State& state) {
    auto w = shown_window();
    const TickData tiles = make_tiles(1);
    const int markers = static_cast<int>(state.range(0));
    const bool frame = state.range(1) != 0;
    int n = 0;
    for (auto _ : state) {
        tick(*w, ++n, markers, tiles);
        if (frame) benchmark::DoNotOptimize(w->window()->grabWindow());
    }
}
BENCHMARK(BM_UiTick)
    ->ArgNames({"markers", "frame"})
    ->Args({10, 0})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({10, 1})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond);

// Three seconds of a recording's live updates at 20 Hz (10 markers, new tiles
// every second) with the window drawing on its own (the render loop of the
// platform, the software scene graph): the frames drawn per second and the
// process's CPU time as a share of one core; without updates, what the window
// draws on its own while nothing changes. A short stand-in for the long
// recording measurement.
void BM_LiveUpdatesCpu(benchmark::State& state) {
    auto w = shown_window();
    tovu::rec::window::test::fill_recording(*w, 900.0);
    const TickData tiles_a = make_tiles(1);
    const TickData tiles_b = make_tiles(2);
    int frames = 0;
    QObject::connect(
        w->window(), &QQuickWindow::afterRendering, w->window(), [&frames] { ++frames; }, Qt::DirectConnection);
    auto cpu_now = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts.tv_sec + ts.tv_nsec / 1e9;
    };
    double cpu_share = 0.0, frame_rate = 0.0;
    // The first frames and the colour animations of filling pass first.
    {
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
    }
    for (auto _ : state) {
        frames = 0;
        const double cpu_start = cpu_now();
        const auto start = std::chrono::steady_clock::now();
        int n = 0;
        QTimer timer;
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++n;
            tick(*w, n, 10, (n / 20) % 2 == 0 ? tiles_a : tiles_b);
        });
        if (state.range(0) != 0) timer.start();
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        timer.stop();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu_share = (cpu_now() - cpu_start) / wall * 100.0;
        frame_rate = frames / wall;
    }
    state.counters["cpu_percent_of_a_core"] = cpu_share;
    state.counters["frames_per_s"] = frame_rate;
}
BENCHMARK(BM_LiveUpdatesCpu)->ArgName("updates")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// An hour of 50 ms ticks (72,000) with 10 markers, a frame every 20th tick:
// the resident memory after the first thousand ticks and at the end.
void BM_HourOfTicks(benchmark::State& state) {
    for (auto _ : state) {
        auto w = shown_window();
        const TickData tiles_a = make_tiles(1);
        const TickData tiles_b = make_tiles(2);
        long after_warmup = 0;
        for (int n = 1; n <= 72000; ++n) {
            tick(*w, n, 10, (n / 40) % 2 == 0 ? tiles_a : tiles_b);
            if (n % 20 == 0) (void)w->window()->grabWindow();
            if (n == 1000) after_warmup = resident_kib();
        }
        const long at_end = resident_kib();
        state.counters["rss_after_1000_kib"] = static_cast<double>(after_warmup);
        state.counters["rss_at_end_kib"] = static_cast<double>(at_end);
        state.counters["growth_kib"] = static_cast<double>(at_end - after_warmup);
    }
}
BENCHMARK(BM_HourOfTicks)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_benchmarks(argc, argv);
}
