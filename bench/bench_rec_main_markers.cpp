// One marker change of the main program at 50 to 10,000 markers: the undo
// step, the change under the store's lock, the marker folder brought in step
// (on disk, fsync included) and the window's marker lists built. Beside it
// the former way of saving: every marker file written anew per change.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "markers/marker_models.hpp"
#include "markers/marker_store.hpp"
#include "markers/marker_view.hpp"

namespace fs = std::filesystem;
using tovu::settings::Marker;
using tovu::settings::MarkerType;
using namespace tovu::rec;

namespace {

// A folder of its own below the system's temporary folder, removed afterwards.
struct BenchDir {
    fs::path path;
    BenchDir() {
        std::string tmpl = (fs::temp_directory_path() / "bench_markers_XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A window that shows what it is given (the lists are built as for the real
// window); closures wait until the benchmark runs them.
class ListView : public MarkerView {
public:
    void post(std::function<void(MarkerView&)> fn) override { queue.push_back(std::move(fn)); }
    void run() {
        while (!queue.empty()) {
            auto fn = std::move(queue.front());
            queue.pop_front();
            fn(*this);
        }
    }
    bool window_exists() override { return true; }
    void show_markers(const MarkerListModels& m, const MarkerListChange& c) override {
        benchmark::DoNotOptimize(m.ids.data());
        benchmark::DoNotOptimize(c.first);
    }
    double cursor_position() override { return 0; }
    void set_cursor_position(double) override {}
    std::int32_t selected_marker_id() override { return -1; }
    void set_selected_marker_id(std::int32_t) override {}
    double total_samples() override { return 0; }
    bool playback_running() override { return false; }
    double playback_position() override { return 0; }
    bool marker_jump_immediately() override { return false; }
    void set_marker_status_text(const std::string&) override {}
    void ask_confirmation(const std::string&, const std::string&, const std::string&, std::function<void()>) override {}
    void play_from_cursor() override {}
    void refresh_titles() override {}
    void refresh_title_times() override {}
    std::deque<std::function<void(MarkerView&)>> queue;
};

std::vector<Marker> session_markers(std::int64_t n) {
    std::vector<Marker> markers;
    for (std::int64_t i = 0; i < n; ++i) {
        Marker m;
        m.id = static_cast<std::uint64_t>(i + 1);
        m.marker_type = static_cast<MarkerType>(i % 8);
        m.position_samples = static_cast<std::uint64_t>(i) * 48000;
        if (i % 4 == 0) m.label = "Lied " + std::to_string(i);
        if (m.marker_type == MarkerType::Silence) m.end_position_samples = m.position_samples + 24000;
        markers.push_back(std::move(m));
    }
    tovu::settings::next_marker_id.store(static_cast<std::uint64_t>(n) + 1);
    return markers;
}

// The store after its first save (the folder written in full once).
std::shared_ptr<MarkerStore> ready_store(const fs::path& dir, std::int64_t n, const std::shared_ptr<ListView>& view) {
    auto store = std::make_shared<MarkerStore>(dir, session_markers(n), 48000);
    store->set_view(view);
    store->save_now();
    store->flush();
    return store;
}

// One operator's change: the next of the `n` markers moves by 10 ms, and the
// window's lists are built from it.
void move_next_marker(MarkerStore& store, ListView& view, std::int64_t n, std::uint64_t& step) {
    const std::uint64_t id = 1 + step++ % static_cast<std::uint64_t>(n);
    store.change([&](std::vector<Marker>& list) {
        for (Marker& m : list)
            if (m.id == id) m.position_samples += 480;
    });
    view.run();
}

// The whole change: undo step, change, lists built, save landed on disk. As
// in the program, the lists are built (UI thread) while the store's writer
// thread writes the folder.
void BM_MarkerChange(benchmark::State& state) {
    BenchDir dir;
    auto view = std::make_shared<ListView>();
    auto store = ready_store(dir.path / "marker", state.range(0), view);
    std::uint64_t step = 0;
    for (auto _ : state) {
        move_next_marker(*store, *view, state.range(0), step);
        store->flush();
    }
    state.counters["markers"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_MarkerChange)->Arg(50)->Arg(500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// What the calling thread (the UI thread for the operator's actions) spends:
// the folder is written by the store's writer thread meanwhile.
void BM_MarkerChangeCallerThread(benchmark::State& state) {
    BenchDir dir;
    auto view = std::make_shared<ListView>();
    auto store = ready_store(dir.path / "marker", state.range(0), view);
    std::uint64_t step = 0;
    for (auto _ : state) {
        move_next_marker(*store, *view, state.range(0), step);
        state.PauseTiming();
        store->flush();
        state.ResumeTiming();
    }
    state.counters["markers"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_MarkerChangeCallerThread)->Arg(50)->Arg(500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A drag step: the marker moves and is shown, nothing is saved.
void BM_MarkerDragStep(benchmark::State& state) {
    BenchDir dir;
    auto view = std::make_shared<ListView>();
    auto store = ready_store(dir.path / "marker", state.range(0), view);
    for (auto _ : state) {
        store->change([&](std::vector<Marker>& list) { list[list.size() / 2].position_samples += 1; },
                      {.record_undo = false, .save = false});
        view->run();
    }
}
BENCHMARK(BM_MarkerDragStep)->Arg(50)->Arg(500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The former save: every marker file written again on every change.
void BM_FullRewriteReference(benchmark::State& state) {
    BenchDir dir;
    const auto markers = session_markers(state.range(0));
    for (auto _ : state)
        for (const Marker& m : markers)
            benchmark::DoNotOptimize(tovu::settings::save_marker_file(dir.path, m).has_value());
}
BENCHMARK(BM_FullRewriteReference)
    ->Arg(50)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Building the window's marker lists alone (part of every change).
void BM_MarkerListModels(benchmark::State& state) {
    MarkerSnapshot snap{std::make_shared<const std::vector<Marker>>(session_markers(state.range(0))), 48000, 1};
    for (auto _ : state) benchmark::DoNotOptimize(build_marker_models(snap).ids.data());
}
BENCHMARK(BM_MarkerListModels)->Arg(50)->Arg(500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The window's lists brought in step after one marker moved (what a change
// costs the UI thread instead of building them anew).
void BM_MarkerListUpdate(benchmark::State& state) {
    auto markers = session_markers(state.range(0));
    MarkerListBuilder lists;
    lists.update(MarkerSnapshot{std::make_shared<const std::vector<Marker>>(markers), 48000, 1});
    std::uint64_t step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        markers[step++ % markers.size()].position_samples += 1;
        const MarkerSnapshot next{std::make_shared<const std::vector<Marker>>(markers), 48000, step + 1};
        state.ResumeTiming();
        benchmark::DoNotOptimize(lists.update(next).first);
    }
}
BENCHMARK(BM_MarkerListUpdate)->Arg(50)->Arg(500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
