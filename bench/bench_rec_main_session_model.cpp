// The session model at 50 to 10,000 markers: what one marker change costs
// the thread that asks for it (the UI thread: the change and the window's
// marker lists), the time until the change is on disk (the model's strand,
// the titles' reaction and the writer, fsync included), an undo of "Alle
// löschen", and the first change after a session is opened again.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "markers/marker_models.hpp"
#include "session_model/session_model.hpp"

namespace fs = std::filesystem;
using tovu::settings::Marker;
using tovu::settings::MarkerType;
using namespace tovu::rec;

namespace {

// A session folder of its own below the system's temporary folder, with a
// home of its own for the settings, removed afterwards.
struct BenchSession {
    fs::path path;
    std::string old_home;
    BenchSession() {
        std::string tmpl = (fs::temp_directory_path() / "bench_session_XXXXXX").string();
        path = mkdtemp(tmpl.data());
        if (const char* h = std::getenv("HOME")) old_home = h;
        ::setenv("HOME", path.c_str(), 1);
    }
    ~BenchSession() {
        ::setenv("HOME", old_home.c_str(), 1);
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::shared_ptr<SessionModel> open() const {
        return SessionModel::open({path / "marker", path / "tracklist.json", SessionFormat{48000, 2}});
    }
};

// A session of n markers of every kind, Start and End among them (titles).
void fill(const BenchSession& session, std::int64_t n) {
    auto model = session.open();
    model->markers()->change(
        [&](std::vector<Marker>& list) {
            for (std::int64_t i = 0; i < n; ++i) {
                Marker m;
                m.id = tovu::settings::next_marker_id.fetch_add(1);
                m.marker_type = static_cast<MarkerType>(i % 8);
                m.position_samples = static_cast<std::uint64_t>(i) * 48000;
                if (i % 4 == 0) m.label = "Lied " + std::to_string(i);
                list.push_back(std::move(m));
            }
        },
        {.record_undo = false});
    model->flush();
}

// One operator's change: the next marker moves by 10 ms; the window's lists
// are brought in step with the new state as the UI thread does it.
void move_next(SessionModel& model, MarkerListBuilder& lists, std::uint64_t& step) {
    const MarkerSnapshot now =
        model.markers()->change([&](std::vector<Marker>& list) { list[step++ % list.size()].position_samples += 480; });
    benchmark::DoNotOptimize(lists.update(now).first);
}

void BM_SessionMarkerChangeUiThread(benchmark::State& state) {
    BenchSession session;
    fill(session, state.range(0));
    auto model = session.open();
    MarkerListBuilder lists;
    lists.update(model->markers()->snapshot());
    std::uint64_t step = 0;
    for (auto _ : state) {
        move_next(*model, lists, step);
        state.PauseTiming();
        model->flush();
        state.ResumeTiming();
    }
    state.counters["markers"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SessionMarkerChangeUiThread)->Arg(50)->Arg(500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// From the change until the marker file (and the title list, when titles
// followed) is on disk.
void BM_SessionMarkerChangeUntilDurable(benchmark::State& state) {
    BenchSession session;
    fill(session, state.range(0));
    auto model = session.open();
    std::uint64_t step = 0;
    for (auto _ : state) {
        model->markers()->change(
            [&](std::vector<Marker>& list) { list[step++ % list.size()].position_samples += 480; });
        model->flush();
    }
    state.counters["markers"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SessionMarkerChangeUntilDurable)->Arg(50)->Arg(500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// "Alle löschen" done and saved, then its undo until every file is back.
void BM_SessionUndoDeleteAll(benchmark::State& state) {
    BenchSession session;
    fill(session, state.range(0));
    auto model = session.open();
    for (auto _ : state) {
        state.PauseTiming();
        model->markers()->change([](std::vector<Marker>& list) { list.clear(); });
        model->flush();
        state.ResumeTiming();
        model->markers()->undo();
        model->flush();
    }
    state.counters["markers"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SessionUndoDeleteAll)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The session opened again (not timed), then its first change until it is
// on disk: only that marker's file is written.
void BM_SessionFirstChangeAfterReopen(benchmark::State& state) {
    BenchSession session;
    fill(session, state.range(0));
    std::uint64_t step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = session.open();
        state.ResumeTiming();
        model->markers()->change(
            [&](std::vector<Marker>& list) { list[step++ % list.size()].position_samples += 480; });
        model->flush();
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["markers"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SessionFirstChangeAfterReopen)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
