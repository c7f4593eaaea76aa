// Opening each of the editor's five dialog overlays in the window (offscreen,
// software drawing): the flag set, the overlay built and laid out, one frame
// drawn. Also one idle tick's worth of writes while the progress overlay is
// up (the same title and lines again), which must not lay the card out anew.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>

#include "app/editor_app.hpp"
#include "dialogs/loudness_dialog.hpp"
#include "qt_test_support/ui_test.hpp"
#include "window/editor_window_host.hpp"

using namespace tovu::editor;

namespace {

EditorWindowHost* host = nullptr;

void open_and_close(benchmark::State& state, Property<bool>& flag) {
    QQuickWindow* window = host->window();
    for (auto _ : state) {
        flag.set(true);
        tovu::test::ui::settle(window, 1);
        state.PauseTiming();
        flag.set(false);
        tovu::test::ui::settle(window, 1);
        state.ResumeTiming();
    }
}

void BM_OpenMessageBox(benchmark::State& state) {
    auto& d = host->port().dialogs();
    d.message_box_text.set("„aufnahme.wav“ hat ungespeicherte Änderungen.");
    d.message_box_button_1_text.set("Speichern");
    d.message_box_button_2_text.set("Verwerfen");
    d.message_box_button_3_text.set("Abbrechen");
    open_and_close(state, d.message_box_visible);
}
BENCHMARK(BM_OpenMessageBox)->Unit(benchmark::kMillisecond);

void BM_OpenLoudnessDialog(benchmark::State& state) {
    auto& d = host->port().dialogs();
    const auto presets = tovu::settings::default_loudness_presets();
    set_preset_names_model(presets, d);
    show_loudness_preset(presets, d, 0);
    open_and_close(state, d.loudness_dialog_visible);
}
BENCHMARK(BM_OpenLoudnessDialog)->Unit(benchmark::kMillisecond);

void BM_OpenSettingsDialog(benchmark::State& state) {
    open_and_close(state, host->port().dialogs().settings_dialog_visible);
}
BENCHMARK(BM_OpenSettingsDialog)->Unit(benchmark::kMillisecond);

void BM_OpenSilenceDialog(benchmark::State& state) {
    open_and_close(state, host->port().dialogs().silence_dialog_visible);
}
BENCHMARK(BM_OpenSilenceDialog)->Unit(benchmark::kMillisecond);

void BM_OpenProgress(benchmark::State& state) {
    auto& d = host->port().dialogs();
    d.progress_text.set("Lade /home/aufnahme.wav …");
    d.progress_cancellable.set(true);
    open_and_close(state, d.progress_visible);
}
BENCHMARK(BM_OpenProgress)->Unit(benchmark::kMillisecond);

// Writes that change nothing leave the card's geometry alone.
void BM_IdleTickUnderProgress(benchmark::State& state) {
    auto& d = host->port().dialogs();
    d.progress_text.set("Normalisiere „−16 LUFS“ …");
    d.progress_log_text.set("Messe Integrated LUFS …");
    d.progress_visible.set(true);
    tovu::test::ui::settle(host->window(), 2);
    QQuickItem* panel = tovu::test::ui::find_item(host->window(), QStringLiteral("DialogPanel"));
    int relayouts = 0;
    QObject::connect(panel, &QQuickItem::heightChanged, [&] { ++relayouts; });
    for (auto _ : state) {
        d.progress_text.set("Normalisiere „−16 LUFS“ …");
        d.progress_log_text.set("Messe Integrated LUFS …");
        tovu::test::ui::settle(host->window(), 1);
    }
    state.counters["relayouts"] = relayouts;
    d.progress_visible.set(false);
}
BENCHMARK(BM_IdleTickUnderProgress)->Unit(benchmark::kMillisecond);

// One drag step on the compressor graph through the program's handlers: a
// real pointer move, the handle's maths, the 121-point curve text, the Shape
// updated and one frame drawn.
void BM_GraphDragStepInWindow(benchmark::State& state) {
    tovu::ui::WorkerPool pool("tovu-bench");
    EditorApp app(host->port(), tovu::settings::default_editor_config(), nullptr, pool);
    app.wire();
    QQuickWindow* window = host->window();
    host->port().button_pressed.raise("loudness_settings", 0);
    tovu::test::ui::settle(window, 2);
    QQuickItem* graph = tovu::test::ui::find_item(window, QStringLiteral("CompressorGraph"));
    const QRectF g = tovu::test::ui::scene_rect(graph);
    auto& d = host->port().dialogs();
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, at, window->mapToGlobal(at), button, buttons, {});
        QCoreApplication::sendEvent(window, &e);
    };
    const QPointF handle(g.x() + d.compressor_handle_0_x.get() * 230, g.y() + d.compressor_handle_0_y.get() * 230);
    send(QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
    double x = 20;
    std::string curve = d.compressor_curve_path.get();
    std::size_t curve_changes = 0;
    for (auto _ : state) {
        x = x > 210 ? 20 : x + 3;
        send(QEvent::MouseMove, QPointF(g.x() + x, handle.y()), Qt::NoButton, Qt::LeftButton);
        tovu::test::ui::settle(window, 1);
        if (d.compressor_curve_path.get() != curve) {
            curve = d.compressor_curve_path.get();
            ++curve_changes;
        }
    }
    // Share of the steps that moved the curve (a drag that does nothing
    // would measure the frame alone).
    state.counters["curve_changes_per_step"] = double(curve_changes) / double(state.iterations());
    state.counters["goal_ms"] = 2;
    send(QEvent::MouseButtonRelease, QPointF(g.x() + x, handle.y()), Qt::LeftButton, Qt::NoButton);
    d.loudness_dialog_closed.raise();
    tovu::test::ui::settle(window, 1);
}
BENCHMARK(BM_GraphDragStepInWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    tovu::test::ui::prepare_ui();
    QGuiApplication app(argc, argv);
    auto created = EditorWindowHost::create();
    if (!created) return 1;
    host = created->get();
    host->window()->resize(1200, 720);
    host->window()->show();
    tovu::test::ui::settle(host->window(), 2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    created->reset();
    return 0;
}
