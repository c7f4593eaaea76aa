// The past-session search below the recording folder, and the open-session
// dialog from the request to its list shown filled in (offscreen), over
// generated trees of 100, 1,000 and 10,000 sessions.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQuickWindow>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "qt_test_support/ui_test.hpp"
#include "review/past_sessions.hpp"
#include "review_ui/open_session_dialog.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace fs = std::filesystem;
using namespace tovu::rec;

namespace {

// A tree of `n` sessions in day folders of ten, each with a raw file and a
// title list of three titles; made once per size, removed at exit.
const fs::path& tree(int n) {
    static std::map<int, fs::path> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    std::string tmpl = (fs::temp_directory_path() / "bench_past_XXXXXX").string();
    const fs::path root = mkdtemp(tmpl.data());
    for (int i = 0; i < n; ++i) {
        const fs::path folder = root / ("Tag_" + std::to_string(i / 10)) / ("Session_" + std::to_string(i));
        fs::create_directories(folder);
        std::ofstream(folder / "session.raw") << std::string(64, '\0');
        std::ofstream(folder / "tracklist.json")
            << R"({"sample_rate":48000,"tracks":[{"title":"Eins"},{"title":"Zwei"},{"title":"Drei"}]})";
    }
    std::atexit([] {
        for (auto& [k, p] : made) {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    });
    return made.emplace(n, root).first->second;
}

void BM_ScanSortRows(benchmark::State& state) {
    const fs::path& root = tree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<review::PastSessionInfo> found;
        review::scan_past_sessions(root, 0, found);
        review::sort_past_sessions(found);
        auto rows = review::build_session_rows(std::move(found));
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ScanSortRows)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The dialogs over a generated tree, searching on a pool of their own.
struct Dialogs {
    explicit Dialogs(int sessions) : dialogs(setup(sessions, workers)) {}
    ~Dialogs() { workers.wait_idle(); }
    static review_ui::OpenSessionSetup setup(int sessions, tovu::ui::WorkerPool& pool) {
        review_ui::OpenSessionSetup s;
        s.workers = &pool;
        s.root = tree(sessions);
        return s;
    }
    void wait_for_list() {
        tovu::test::ui::process_until([&] { return dialogs.list_ready(); });
    }
    tovu::ui::WorkerPool workers{"bench-pool", 2};
    review_ui::OpenSessionDialogs dialogs;
};

// From "Session öffnen…" to the window shown (the search still running).
void BM_DialogShown(benchmark::State& state) {
    Dialogs d(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        d.dialogs.open();
        (void)d.dialogs.window()->grabWindow();
        state.PauseTiming();
        d.wait_for_list();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DialogShown)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// From the request to the list filled in and drawn.
void BM_DialogListFilled(benchmark::State& state) {
    Dialogs d(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        d.dialogs.open();
        d.wait_for_list();
        (void)d.dialogs.window()->grabWindow();
    }
}
BENCHMARK(BM_DialogListFilled)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    tovu::test::ui::prepare_ui({.offscreen = true});
    std::string home_tmpl = (fs::temp_directory_path() / "bench_past_home_XXXXXX").string();
    const fs::path home = mkdtemp(home_tmpl.data());
    ::setenv("HOME", home.c_str(), 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
