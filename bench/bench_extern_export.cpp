// "Extern Export" copying 1 GB of MP3s: the longest stall of the UI thread
// from the click until the result is shown. A 1 ms timer runs on the UI
// thread meanwhile; the largest gap between its ticks is the stall.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "export/title_actions.hpp"
#include "qt_test_support/ui_setup.hpp"
#include "tovu/core/files.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/ui/worker_pool.hpp"
#include "ui_bench_main.hpp"
#include "window/main_window.hpp"

namespace fs = std::filesystem;
using namespace tovu;
using namespace tovu::rec;

namespace {

constexpr int kTitles = 20;
// The cast comes before the shift, so the product is computed as size_t: 50 << 20 is 52,428,800
// bytes per file.
constexpr std::size_t kMp3Bytes = std::size_t{50} << 20;  // 20 × 50 MiB ≈ 1 GB

void BM_ExternExportUiStall(benchmark::State& state) {
    // The process id in the name keeps two runs at the same time out of each other's files.
    const fs::path dir = fs::path(temp_dir()) / ("tovu_bench_extern_" + std::to_string(::getpid()));
    fs::create_directories(dir / "home");
    ::setenv("HOME", (dir / "home").c_str(), 1);
    auto cfg = settings::default_main_config();
    // The export target lies below dir too, so the remove_all at the end also takes the copies.
    cfg.external_export_full_dir = (dir / "komplett").string();
    (void)settings::save_main_config(cfg);

    ExportSession session;
    session.session_dir = dir / "session";
    session.export_dir = dir / "export";
    session.naming_time = std::chrono::local_days(std::chrono::year{2025} / 3 / 2) + std::chrono::hours(10);
    // The MP3s are the session's own exports.
    session.exports = std::make_shared<ExportRecord>();
    settings::TrackList list;
    fs::create_directories(session.export_dir);
    // One 50 MiB buffer serves all titles, so memory use does not grow with kTitles.
    const std::string payload(kMp3Bytes, 'x');
    for (int i = 1; i <= kTitles; ++i) {
        settings::TrackEntry t;
        t.title = "Titel " + std::to_string(i);
        t.parts = {"", "", t.title};
        t.track_number = static_cast<std::uint32_t>(i);
        t.start_marker_id = static_cast<std::uint64_t>(i);
        list.tracks.push_back(t);
        char name[64];
        std::snprintf(name, sizeof name, "%02d Titel %d.mp3", i, i);
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before it is noted as an export.
        std::ofstream(session.export_dir / name, std::ios::binary)
            .write(payload.data(), static_cast<std::streamsize>(payload.size()));
        session.exports->note(ExportKind::Mp3, t, session.export_dir / name);
    }

    auto created = window::MainWindow::create();
    if (!created) {
        state.SkipWithError("no window");
        return;
    }
    std::unique_ptr<window::MainWindow> w = std::move(*created);
    w->window()->resize(1300, 900);
    w->show();
    tovu::ui::WorkerPool workers("tovu-bench", 2);
    // The lambdas hold copies of list and session, so both must be filled before this point. The
    // copied session still shares the one ExportRecord through its pointer.
    title_export::TitleActions actions(
        title_export::TitleActionsPort(w->title_model()), workers,
        {[list] { return list; }, [list] { return list; }, {}, [session] { return session; }, {}, {}, {}, {}});
    double longest_ms = 0, total_s = 0;
    for (auto _ : state) {
        // The wait below ends on a text starting with "Export: ". Left over from the previous
        // iteration, that text would end it at once.
        w->title_model().set_title_status_text(QString());
        QElapsedTimer since_tick, total;
        double longest = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            // Timeouts are delivered only while this thread runs its event loop, so a handler
            // blocking it for 40 ms shows up as a gap of at least 40. An idle loop still reads
            // about 1.
            longest = std::max(longest, static_cast<double>(since_tick.nsecsElapsed()) / 1e6);
            since_tick.restart();
        });
        total.start();
        // Started before the click, so time spent inside externalExport() itself counts towards
        // the first gap.
        since_tick.start();
        tick.start();
        w->title_model().externalExport();
        while (!w->title_model().title_status_text().startsWith(QStringLiteral("Export: ")))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        tick.stop();
        // The stretch from the last tick to the end has no timeout to record it, so it is compared
        // here.
        longest_ms = std::max(longest, static_cast<double>(since_tick.nsecsElapsed()) / 1e6);
        total_s = static_cast<double>(total.nsecsElapsed()) / 1e9;
        state.SetIterationTime(total_s);
    }
    state.counters["longest_ui_stall_ms"] = longest_ms;
    state.counters["copy_s"] = total_s;
    state.counters["ok"] = w->title_model().external_export_ok() ? 1 : 0;
    // Workers are joined, for up to 30 s, before the window is destroyed.
    workers.stop_and_join(std::chrono::seconds(30));
    w.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

// Only the time passed to SetIterationTime counts, which leaves out writing the files. The fixed
// count stops the library from repeating the costly setup to find its own.
BENCHMARK(BM_ExternExportUiStall)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_benchmarks(argc, argv);
}
