// The editor's toolbar: the relayout of its three rows at a new window
// width (83 cells), and the creation of the rows in the window's module
// (first creation, which decodes the pictures, and later ones from the
// image cache).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <cstdio>
#include <memory>
#include <vector>

#include "qt_test_support/ui_setup.hpp"
#include "toolbar/row_layout.hpp"
#include "window/editor_window_host.hpp"
#include "window/qml_editor_window.hpp"

using namespace tovu::editor;

namespace {

std::vector<CellConstraint> row_cells(int buttons, int gaps, int combos, int checks) {
    std::vector<CellConstraint> cells;
    for (int i = 0; i < buttons; ++i) cells.push_back(fixed_cell(32));
    for (int i = 0; i < gaps; ++i) cells.push_back({10, 10, 0, 1});
    cells.push_back(flexible_cell());
    for (int i = 0; i < combos; ++i) cells.push_back({160, std::numeric_limits<float>::max(), 160, 1});
    for (int i = 0; i < checks; ++i) cells.push_back({120, std::numeric_limits<float>::max(), 120, 0});
    return cells;
}

void BM_ThreeRowRelayout(benchmark::State& state) {
    const auto r1 = row_cells(19, 5, 1, 1), r2 = row_cells(19, 2, 2, 1), r3 = row_cells(24, 4, 1, 1);
    float width = 1188.0f;
    for (auto _ : state) {
        width = width > 1900.0f ? 708.0f : width + 37.0f;
        benchmark::DoNotOptimize(layout_row(r1, width));
        benchmark::DoNotOptimize(layout_row(r2, width));
        benchmark::DoNotOptimize(layout_row(r3, width));
    }
}
BENCHMARK(BM_ThreeRowRelayout);

struct Rows {
    QQmlEngine engine;
    QmlEditorWindow port;
    std::unique_ptr<QQmlComponent> component;
    Rows() {
        install_editor_qml_module(engine);
        component = std::make_unique<QQmlComponent>(&engine);
        component->setData("import Tovu.Editor\nToolbarRows { width: 1188 }\n", QUrl());
        if (component->isError()) {
            std::fprintf(stderr, "%s\n", qPrintable(component->errorString()));
            std::abort();
        }
    }
    QObject* create() {
        QObject* rows =
            component->createWithInitialProperties({{QStringLiteral("ed"), QVariant::fromValue<QObject*>(&port)}});
        if (!rows) std::abort();
        QCoreApplication::processEvents();
        return rows;
    }
};

void BM_ToolbarCreation(benchmark::State& state) {
    static Rows rows;
    for (auto _ : state) {
        QObject* made = rows.create();
        state.PauseTiming();
        delete made;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ToolbarCreation)->Unit(benchmark::kMillisecond);

// A new width for the created rows: the three layouts and every cell's
// new x (and width for the stretching cells) in the markup.
void BM_ToolbarResize(benchmark::State& state) {
    static Rows rows;
    std::unique_ptr<QObject> made(rows.create());
    double width = 1188.0;
    for (auto _ : state) {
        width = width > 1900.0 ? 708.0 : width + 37.0;
        made->setProperty("width", width);
    }
}
BENCHMARK(BM_ToolbarResize)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    tovu::test::ui::prepare_ui();
    QGuiApplication app(argc, argv);
    {
        // Every stored picture decoded once at the toolbar's size.
        QElapsedTimer timer;
        timer.start();
        const QString dir = QStringLiteral(":/qt/qml/Tovu/Editor/qml/toolbar/icons/");
        int decoded = 0;
        for (const QString& file : QDir(dir).entryList({QStringLiteral("*.svg")}, QDir::Files)) {
            QImageReader reader(dir + file);
            reader.setScaledSize(QSize(16, 16));
            decoded += reader.read().isNull() ? 0 : 1;
        }
        std::printf("%d pictures decoded: %.1f ms\n", decoded, timer.nsecsElapsed() / 1e6);
    }
    {
        // The first creation in the process: markup compiled, every picture decoded.
        QElapsedTimer timer;
        timer.start();
        Rows rows;
        delete rows.create();
        std::printf("first toolbar creation (pictures decoded): %.1f ms\n", timer.nsecsElapsed() / 1e6);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
