// Body of a window benchmark program's main(): the platform set-up, one
// application for all benchmarks, then the registered benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "qt_test_support/ui_setup.hpp"

namespace tovu::test::ui {

inline int run_ui_benchmarks(int argc, char** argv, const UiTestSetup& setup = {}) {
    prepare_ui(setup);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tovu::test::ui
