// The main window's wave area under a 50 ms UI update: views A (2 lanes),
// B (2 lanes, ruler) and C (2 lanes, ruler markers, flags, titles, hit
// areas) fed through the window's list models, as the UI timer and the
// render worker feed them. The window is drawn by the program's own scene
// graph path (OpenGL, here Mesa's software GL on an Xvfb display started by
// the benchmark); the window's signals split each frame into the UI-thread
// part (models → items → polish → scene-graph sync) and the rest.
//
//   BM_WaveAreaUpdate/<px>/<markers>: one update up to the end of the sync;
//   BM_WaveAreaFrame/<px>/<markers>: the whole frame, drawing and read-back
//     of the picture included (counter draw_ms: command recording and GL);
//   BM_RepeaterOverlays/<markers>: the same markers of view C drawn as one
//     QML item per marker (lines, ruler box, flag, hit area), for comparison;
//   BM_WaveAreaHour: 72,000 updates (one hour at 50 ms) with new tile images
//     every time; resident memory and live textures before and after.
#include "qt_test_support/xvfb_display.hpp"
#include "view_kit/components/install.hpp"
#include "view_kit/components/scene_nodes.hpp"
#include "view_kit/list_models.hpp"
#include "window/main_window.hpp"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

void qml_register_types_TovuRecMain_Controls();

namespace {

using namespace tovu::rec;

const QColor type_colours[] = {QColor("#888888"), QColor("#4caf50"), QColor("#f44336"), QColor("#ff9800"),
                               QColor("#2196f3"), QColor("#9c27b0"), QColor("#ffeb3b"), QColor("#00bcd4")};

constexpr int images_per_lane = 4;

long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

QImage wave_image(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(0x4f, 0xa8, 0xe8));
    for (int x = 0; x < width; ++x) {
        const double h = height * 0.45 * std::abs(std::sin((x + seed * 97) * 0.013));
        p.drawLine(QPointF(x, height / 2.0 - h), QPointF(x, height / 2.0 + h));
    }
    return image;
}

// Frames are drawn only when the benchmark asks (grabWindow), never by the
// window's own update requests, so every measured frame carries one update.
class NoUpdateRequests : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::UpdateRequest; }
};

// The models the window keeps for the three views, and one scene drawing them.
class WaveArea {
public:
    WaveArea(int width, bool repeater_overlays) : width_(width) {
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(width, height_);
        window_->installEventFilter(&no_update_requests_);
        QObject::connect(
            window_.get(), &QQuickWindow::afterSynchronizing, window_.get(),
            [this] { synced_ns_ = clock_.nsecsElapsed(); }, Qt::DirectConnection);
        QObject::connect(
            window_.get(), &QQuickWindow::beforeRendering, window_.get(),
            [this] { render_start_ns_ = clock_.nsecsElapsed(); }, Qt::DirectConnection);
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
        tovu::rec::components::install(engine_);
        QQmlContext* context = engine_.rootContext();
        for (auto& m : tiles_) m = std::make_unique<view_kit::TileListModel>();
        context->setContextProperty("a0", tiles_[0].get());
        context->setContextProperty("a1", tiles_[1].get());
        context->setContextProperty("b0", tiles_[2].get());
        context->setContextProperty("b1", tiles_[3].get());
        context->setContextProperty("c0", tiles_[4].get());
        context->setContextProperty("c1", tiles_[5].get());
        context->setContextProperty("a_marks", &a_marks_);
        context->setContextProperty("b_marks", &b_marks_);
        context->setContextProperty("a_bands", &a_bands_);
        context->setContextProperty("b_bands", &b_bands_);
        context->setContextProperty("c_bands", &c_bands_);
        context->setContextProperty("c_markers", &c_markers_);
        context->setContextProperty("area_width", width);
        QQmlComponent component(&engine_);
        component.setData(repeater_overlays ? repeater_scene() : scene(), QUrl(QStringLiteral("qrc:/bench/Area.qml")));
        root_.reset(qobject_cast<QQuickItem*>(component.create(context)));
        if (!root_) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::abort();
        }
        root_->setParentItem(window_->contentItem());
        window_->show();
        QCoreApplication::processEvents();
        (void)window_->grabWindow();
        for (int lane = 0; lane < 6; ++lane) {
            const int h = lane < 2 ? 49 : lane < 4 ? 29 : 126;
            for (int i = 0; i < images_per_lane; ++i) images_[lane].push_back(wave_image(width, h, lane * 10 + i));
        }
    }

    // One UI update: new tile images in every lane, all markers and bands moved.
    void update(int tick, int markers) {
        for (int lane = 0; lane < 6; ++lane) {
            // The pool rotates, so every update brings an image the lane has not
            // shown the update before (a new texture each time, as with fresh renders).
            const QImage& image = images_[lane][static_cast<std::size_t>(tick % images_per_lane)];
            tiles_[lane]->replace(1, {image}, {0.0}, {double(width_)});
        }
        QList<double> x;
        QList<int> types, ids;
        QList<QColor> colours;
        x.reserve(markers);
        for (int i = 0; i < markers; ++i) {
            const double pos = std::fmod((i + 0.5) * width_ / markers + tick * 0.37, double(width_));
            x.append(pos);
            types.append(i % 8);
            ids.append(i + 1);
            colours.append(type_colours[i % 8]);
        }
        c_markers_.replace(markers, x, types, ids, colours);
        for (view_kit::MarkLineListModel* marks : {&a_marks_, &b_marks_}) {
            marks->set_x(x);
            marks->set_colors(colours);
            marks->set_count(markers);
        }
        const int bands = std::max(markers / 10, 1);
        QList<double> bx, be;
        QList<QColor> bc;
        for (int i = 0; i < bands; ++i) {
            bx.append(x[i * 10 % markers]);
            be.append(x[i * 10 % markers] + 6.0);
            bc.append(type_colours[6]);
        }
        for (view_kit::BandListModel* b : {&a_bands_, &b_bands_, &c_bands_}) {
            b->set_x(bx);
            b->set_end_x(be);
            b->set_colors(bc);
            b->set_count(bands);
        }
    }

    // One update and its frame, drawn at once (grabWindow: polish, sync,
    // render, read-back). Returns the seconds of the UI thread's part: the
    // model changes with the bindings they set off (all synchronous), polish
    // and sync; `draw` gets the seconds from the start of the rendering to the
    // end of the frame.
    double update_and_draw(int tick, int markers, double* draw = nullptr) {
        clock_.start();
        update(tick, markers);
        (void)window_->grabWindow();
        const qint64 frame_done = clock_.nsecsElapsed();
        if (draw != nullptr) *draw = (frame_done - render_start_ns_) / 1e9;
        // grabWindow starts with polish; the sync ends the UI thread's part.
        return synced_ns_ / 1e9;
    }

private:
    static QByteArray scene() {
        return R"(
import QtQuick
import TovuRecMain.Controls
import TovuRecMain.LiveView
Column {
    width: area_width
    WaveLane { width: area_width; height: 49; tiles: a0; bands: a_bands; marks: a_marks }
    WaveLane { width: area_width; height: 49; tiles: a1; bands: a_bands; marks: a_marks }
    WaveViewB { width: area_width; channel_count: 2; lane0_tiles: b0; lane1_tiles: b1; marks: b_marks; bands: b_bands }
    Item {
        width: area_width; height: 300
        RulerMarkers { width: area_width; height: 24; markers: c_markers }
        WaveLane { y: 24; width: area_width; height: 127; clip_inset: 1; bands_over_marks: true; flags_shown: true
                   tiles: c0; marks: c_markers; bands: c_bands; position_lines_shown: true; view_span: 1000 }
        WaveLaneC1 { y: 151; width: area_width; height: 127; tiles: c1; markers: c_markers; bands: c_bands; view_span: 1000 }
        MarkerHitAreas { anchors.fill: parent; markers: c_markers; view_span: 1000 }
    }
})";
    }

    // The overlays of view C as one QML item per marker and role.
    static QByteArray repeater_scene() {
        return R"(
import QtQuick
import TovuRecMain.Controls
import TovuRecMain.LiveView
Column {
    width: area_width
    WaveLane { width: area_width; height: 49; tiles: a0 }
    WaveLane { width: area_width; height: 49; tiles: a1 }
    WaveViewB { width: area_width; channel_count: 2; lane0_tiles: b0; lane1_tiles: b1 }
    Item {
        width: area_width; height: 300
        WaveLane { y: 24; width: area_width; height: 127; tiles: c0 }
        WaveLane { y: 151; width: area_width; height: 127; tiles: c1 }
        Repeater {
            model: c_markers
            delegate: Item {
                required property real marker_x
                required property int marker_type
                required property int marker_id
                required property color marker_color
                Rectangle { x: marker_x - 3; width: 6; height: 8; radius: 1; color: marker_color }
                Rectangle { x: marker_x; y: 24; width: 2; height: 254; color: marker_color }
                Rectangle { x: marker_type === 3 ? marker_x + 2 : marker_type === 4 ? marker_x - 18 : marker_x - 8
                            y: 26; width: 16; height: 16; radius: 3; color: "#73000000"
                    Image { x: 1.5; y: 1.5; width: 13; height: 13
                            source: MarkerIcons.type_source(marker_type, marker_color) } }
                MouseArea { x: marker_x - 4; width: 8; height: 300 }
            }
        }
    }
})";
    }

    int width_;
    int height_ = 520;
    NoUpdateRequests no_update_requests_;
    std::unique_ptr<QQuickWindow> window_;
    QElapsedTimer clock_;
    qint64 synced_ns_ = 0;
    qint64 render_start_ns_ = 0;
    QQmlEngine engine_;
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<view_kit::TileListModel> tiles_[6];
    view_kit::MarkLineListModel a_marks_, b_marks_;
    view_kit::BandListModel a_bands_, b_bands_, c_bands_;
    view_kit::WaveMarkerListModel c_markers_;
    std::vector<QImage> images_[6];
};

void BM_WaveAreaUpdate(benchmark::State& state) {
    WaveArea area(static_cast<int>(state.range(0)), false);
    const int markers = static_cast<int>(state.range(1));
    int tick = 0;
    for (auto _ : state) state.SetIterationTime(area.update_and_draw(tick++, markers));
    state.counters["markers"] = markers;
}
BENCHMARK(BM_WaveAreaUpdate)
    ->ArgsProduct({{1920, 3840}, {10, 100, 1000, 10000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

void BM_WaveAreaFrame(benchmark::State& state) {
    WaveArea area(static_cast<int>(state.range(0)), false);
    const int markers = static_cast<int>(state.range(1));
    int tick = 0;
    double draw_total = 0.0;
    for (auto _ : state) {
        double draw = 0.0;
        area.update_and_draw(tick++, markers, &draw);
        draw_total += draw;
    }
    state.counters["draw_ms"] = benchmark::Counter(draw_total * 1e3 / std::max<double>(tick, 1));
}
BENCHMARK(BM_WaveAreaFrame)
    ->ArgsProduct({{1920, 3840}, {10, 1000, 10000}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

void BM_RepeaterOverlays(benchmark::State& state) {
    WaveArea area(1920, true);
    const int markers = static_cast<int>(state.range(0));
    int tick = 0;
    for (auto _ : state) state.SetIterationTime(area.update_and_draw(tick++, markers));
}
BENCHMARK(BM_RepeaterOverlays)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

void BM_WaveAreaHour(benchmark::State& state) {
    const int ticks = static_cast<int>(state.range(0));  // 72,000: one hour at 50 ms
    for (auto _ : state) {
        WaveArea area(1920, false);
        for (int tick = 0; tick < 600; ++tick) area.update_and_draw(tick, 1000);  // caches and pools settle
        const long rss_start = resident_kib();
        const int textures_start = tovu::rec::components::live_wave_textures();
        double update_sum = 0.0;
        double update_max = 0.0;
        QElapsedTimer clock;
        clock.start();
        for (int tick = 600; tick < 600 + ticks; ++tick) {
            const double update = area.update_and_draw(tick, 1000);
            update_sum += update;
            update_max = std::max(update_max, update);
        }
        const double elapsed_ms = clock.nsecsElapsed() / 1e6;
        state.counters["rss_start_MiB"] = rss_start / 1024.0;
        state.counters["rss_growth_MiB"] = (resident_kib() - rss_start) / 1024.0;
        state.counters["textures_start"] = textures_start;
        state.counters["textures_end"] = tovu::rec::components::live_wave_textures();
        state.counters["frame_mean_ms"] = elapsed_ms / ticks;
        state.counters["update_mean_ms"] = update_sum * 1e3 / ticks;
        state.counters["update_max_ms"] = update_max * 1e3;
    }
}
BENCHMARK(BM_WaveAreaHour)->Arg(72000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // A display of its own (unless one is given) and the single-threaded
    // render loop, so the whole frame runs in this thread.
    std::unique_ptr<tovu::test::ui::XvfbDisplay> display;
    if (std::getenv("DISPLAY") == nullptr) display = std::make_unique<tovu::test::ui::XvfbDisplay>(argc, argv);
    setenv("QSG_RENDER_LOOP", "basic", 1);
    QGuiApplication app(argc, argv);
    qml_register_types_TovuRecMain_Controls();
    tovu::rec::window::register_qml_types();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
