// The editor's Qt window driven by its application (offscreen, software
// renderer, in process): a tick with nothing changed (markers 10, 1,000 and
// 10,000; change signals counted), a scroll tick with its frame drawn
// (two lanes, ruler, overview and spectrum; textures made from the new
// pictures), a resize with its frame, one with its relayout and one with
// its tick, a pointer move during a drag, the memory over 10,000 scroll
// ticks, and the start of the program with a one-hour file up to its first
// drawn view, beside cat of the file.
#include <benchmark/benchmark.h>

#include <QMetaMethod>
#include <QTest>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>

#include "app/editor_app.hpp"
#include "app/editor_program.hpp"
#include "editor_bench_app.hpp"
#include "qt_test_support/ui_test.hpp"
#include "test_support/test_env.hpp"
#include "ui_bench_main.hpp"
#include "window/editor_window_host.hpp"

using namespace tovu;
using namespace tovu::editor;
namespace fs = std::filesystem;

namespace {

using bench::kRate;

struct WindowRig {
    test::TempHome home;
    ui::WorkerPool pool{"tovu-bench"};
    std::unique_ptr<EditorWindowHost> host;
    std::unique_ptr<EditorApp> app;

    WindowRig(int width, int height, std::size_t markers) {
        host = std::move(*EditorWindowHost::create());
        host->window()->resize(width, height);
        host->window()->show();
        tovu::test::ui::settle(host->window(), 3);
        app = bench::make_bench_app(host->port(), pool, markers);
        frame();
    }
    // Lays out and draws one frame (pictures turned into textures) the way
    // the window draws it when its update request comes: into its own
    // backing store, which a grab would copy once more.
    void frame() {
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(host->window(), &request);
    }
};

std::size_t rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
    return 0;
}

}  // namespace

// Counting through a lambda per signal would cost more than the tick: one
// counter per change, connected through the old-style string form.
class ChangeCount : public QObject {
    Q_OBJECT
public:
    std::size_t count = 0;
public slots:
    void changed() { ++count; }
};

static void connect_all(QObject* port, ChangeCount* counter) {
    const QMetaObject* meta = port->metaObject();
    const QMetaMethod slot = counter->metaObject()->method(counter->metaObject()->indexOfSlot("changed()"));
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() == QMetaMethod::Signal && m.name().endsWith("Changed"))
            QObject::connect(port, m, counter, slot);
    }
}

static void BM_WindowIdleTick(benchmark::State& state) {
    WindowRig rig(1920, 1080, std::size_t(state.range(0)));
    ChangeCount counter;
    connect_all(&rig.host->port(), &counter);
    std::size_t ticks = 0;
    for (auto _ : state) {
        rig.app->tick();
        ++ticks;
    }
    state.counters["change_signals_per_tick"] = double(counter.count) / double(ticks);
}
BENCHMARK(BM_WindowIdleTick)->ArgName("markers")->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Markers moved by a scroll: the marker list changes in place.
static void BM_WindowMarkerScrollTick(benchmark::State& state) {
    WindowRig rig(1920, 1080, std::size_t(state.range(0)));
    rig.app->state().documents().at(0).zoom = 600 * kRate / 1900;  // the whole file in view: every line visible
    Frame step = 0;
    for (auto _ : state) {
        rig.app->state().documents().at(0).view_start = (++step % 2) * kRate;
        rig.app->tick();
    }
}
BENCHMARK(BM_WindowMarkerScrollTick)->ArgName("markers")->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The marker list alone written with every entry moved by a pixel: the
// list model brought up to date and the lines' picture marked for redrawing
// (arg 1: 0), or that and the frame that draws them (arg 1: 1; the software
// renderer here; goal for 1,000 lines: 30 ms).
static void BM_WindowMarkerListUpdate(benchmark::State& state) {
    WindowRig rig(1920, 1080, 0);
    const auto count = std::size_t(state.range(0));
    FloatList positions(count);
    EditorWindow& port = rig.host->port();
    // The rows exist before the measurement.
    for (std::size_t i = 0; i < count; ++i) positions[i] = float((i * 7) % 1900);
    port.marker_positions.set(positions);
    rig.frame();
    int step = 0;
    for (auto _ : state) {
        ++step;
        for (std::size_t i = 0; i < count; ++i) positions[i] = float((i * 7 + std::size_t(step % 2)) % 1900);
        port.marker_positions.set(positions);
        if (state.range(1) != 0) rig.frame();
    }
    if (state.range(1) != 0) state.counters["goal_ms"] = 30;
}
BENCHMARK(BM_WindowMarkerListUpdate)
    ->ArgNames({"markers", "frame"})
    ->Args({10, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

// A scroll, the tick that renders every picture, and the frame that shows them.
static void BM_WindowPictureTick(benchmark::State& state) {
    WindowRig rig(int(state.range(0)), int(state.range(1)), 100);
    rig.host->port().toolbar_model()->set_show_spectrum(true);
    rig.app->tick();
    rig.frame();
    Frame step = 0;
    for (auto _ : state) {
        rig.app->state().documents().at(0).view_start = (++step % 2) * kRate;
        rig.app->tick();
        rig.frame();
    }
    state.counters["goal_ms"] = 12;
}
BENCHMARK(BM_WindowPictureTick)
    ->ArgNames({"width", "height"})
    ->Args({1200, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);

// Resizing by one pixel and the frame drawn at the new window size
// (pictures are not rendered again here). The new size reaches the items
// only with the window system's events, which are not run here: the column
// keeps its layout (see BM_WindowResizeRelayout).
static void BM_WindowResize(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    WindowRig rig(width, height, 100);
    int step = 0;
    for (auto _ : state) {
        rig.host->window()->resize(width + (++step % 2), height);
        rig.frame();
    }
    state.counters["goal_ms"] = 12;
}
BENCHMARK(BM_WindowResize)
    ->ArgNames({"width", "height"})
    ->Args({1200, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);

// Resizing by one pixel with the window system's events run: the column's
// relayout to the new width and the frames Qt draws for it, the pictures
// still at the old size (the program renders them anew on its next tick).
// Counted: the frames drawn per step and the time each took from its sync
// to its end.
static void BM_WindowResizeRelayout(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    WindowRig rig(width, height, 100);
    QQuickItem* lane = tovu::test::ui::find_item(rig.host->window(), "FirstChannelLane");
    using clock = std::chrono::steady_clock;
    clock::time_point begin;
    int frames = 0;
    double drawing = 0;
    QObject::connect(rig.host->window(), &QQuickWindow::beforeSynchronizing, [&] { begin = clock::now(); });
    QObject::connect(rig.host->window(), &QQuickWindow::afterRendering, [&] {
        ++frames;
        drawing += std::chrono::duration<double, std::milli>(clock::now() - begin).count();
    });
    int step = 0;
    for (auto _ : state) {
        rig.host->window()->resize(width + (++step % 2), height);
        QCoreApplication::processEvents();
    }
    // The lane followed the last width.
    if (lane->width() != width - 12 + (step % 2)) state.SkipWithError("the column was not laid out anew");
    state.counters["frames_per_step"] = double(frames) / step;
    state.counters["frame_ms"] = frames > 0 ? drawing / frames : 0.0;
    state.counters["goal_ms"] = 12;
}
BENCHMARK(BM_WindowResizeRelayout)
    ->ArgNames({"width", "height"})
    ->Args({1200, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);

// A whole resize step as the program goes through it: the window's events
// run (relayout and the frames Qt draws for it, `relayout_ms`), the tick
// that renders the pictures of the new size (`tick_ms`), and the frame that
// shows them (`frame_ms`). In the program the tick comes on its own timer,
// so the pictures' frame is drawn apart from the relayout's:
// `picture_frame_ms` is the tick and its frame. Arg 2: 0 resizes the height
// only (the ruler and the overview keep their pixels), 1 the width only.
static void BM_WindowResizeStep(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const bool wider = state.range(2) != 0;
    WindowRig rig(width, height, 100);
    int step = 0;
    double relayout = 0, tick = 0, frame = 0;
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        const int d = ++step % 2;
        const auto t0 = clock::now();
        rig.host->window()->resize(width + (wider ? d : 0), height + (wider ? 0 : d));
        QCoreApplication::processEvents();
        const auto t1 = clock::now();
        rig.app->tick();
        const auto t2 = clock::now();
        rig.frame();
        const auto t3 = clock::now();
        relayout += ms(t1 - t0);
        tick += ms(t2 - t1);
        frame += ms(t3 - t2);
    }
    state.counters["relayout_ms"] = relayout / double(step);
    state.counters["tick_ms"] = tick / double(step);
    state.counters["frame_ms"] = frame / double(step);
    state.counters["picture_frame_ms"] = (tick + frame) / double(step);
    state.counters["goal_ms"] = 12;
}
BENCHMARK(BM_WindowResizeStep)
    ->ArgNames({"width", "height", "wider"})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond);

// One pointer move while the left button is held on the waveform: the
// event's way to waveform_dragged and the handler (no tick, no frame).
static void BM_WindowPointerMove(benchmark::State& state) {
    WindowRig rig(1200, 720, 100);
    QQuickWindow* w = rig.host->window();
    QQuickItem* area = tovu::test::ui::find_item(w, "WaveformArea");
    const QPoint a = area->mapToScene(QPointF(100, 100)).toPoint();
    const QPoint b = area->mapToScene(QPointF(400, 100)).toPoint();
    QTest::mousePress(w, Qt::LeftButton, {}, a);
    int step = 0;
    for (auto _ : state) QTest::mouseMove(w, (++step % 2) ? b : a);
    QTest::mouseRelease(w, Qt::LeftButton, {}, a);
}
BENCHMARK(BM_WindowPointerMove)->Unit(benchmark::kMicrosecond);

// 10,000 scroll ticks, a frame drawn after every tenth: resident memory
// before and after (KiB).
static void BM_WindowMemoryOverTicks(benchmark::State& state) {
    WindowRig rig(1200, 720, 100);
    for (int i = 0; i < 200; ++i) {
        rig.app->state().documents().at(0).view_start = Frame(i % 2) * kRate;
        rig.app->tick();
        if (i % 10 == 0) rig.frame();
    }
    const std::size_t before = rss_kib();
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            rig.app->state().documents().at(0).view_start = Frame(i % 2) * kRate;
            rig.app->tick();
            if (i % 10 == 0) rig.frame();
        }
    }
    state.counters["rss_before_kib"] = double(before);
    state.counters["rss_after_kib"] = double(rss_kib());
}
BENCHMARK(BM_WindowMemoryOverTicks)->Iterations(1)->Unit(benchmark::kSecond);

// One hour of mono 16-bit 48 kHz, written once per run (345.6 MB).
static const fs::path& one_hour_wav() {
    static test::TempDir dir;
    static const fs::path path = [] {
        const fs::path p = dir.path() / "eine_stunde.wav";
        const std::uint32_t frames = kRate * 3600;
        const std::uint32_t data = frames * 2;
        std::ofstream out(p, std::ios::binary);
        auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        u32(36 + data);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(kRate);
        u32(kRate * 2);
        u16(2);
        u16(16);
        out.write("data", 4);
        u32(data);
        std::vector<std::int16_t> block(kRate);
        for (std::uint32_t s = 0; s < 3600; ++s) {
            for (std::uint32_t i = 0; i < kRate; ++i)
                block[i] = std::int16_t(8000.0 * std::sin(2.0 * M_PI * (220.0 + s % 60) * i / kRate));
            out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 2));
        }
        return p;
    }();
    return path;
}

// From the program's start with a one-hour WAV on its command line to the
// first frame that shows its first lane.
static void BM_StartToFirstView(benchmark::State& state) {
    const fs::path& file = one_hour_wav();
    for (auto _ : state) {
        test::TempHome home;
        auto program = std::move(*EditorProgram::start({file.string()}, [] {}));
        program->show();
        while (program->host().port().first_channel_image.get().pixels.empty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        benchmark::DoNotOptimize(program->window().grabWindow());
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstView)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file read by cat, for comparison.
static void BM_CatOneHourWav(benchmark::State& state) {
    const std::string command = "cat '" + one_hour_wav().string() + "' > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_CatOneHourWav)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_benchmarks(argc, argv);
}

#include "bench_editor_window.moc"
