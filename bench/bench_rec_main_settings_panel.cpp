// The settings panel in the main window: opening a section to its laid-out,
// drawn frame, and a thousand open/close cycles (item count and resident
// memory before and after).
#include "window/main_window.hpp"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include "qt_test_support/ui_setup.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

using tovu::rec::window::MainWindow;

// Resident memory of this process in KiB, or 0 if the status file or its VmRSS line can't be read.
// The prefix test finds the line; atol skips the blanks after the colon and stops at the unit, so
// "VmRSS:   20480 kB" gives 20480.
long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Counts the item itself plus everything below it through the visual children, so a leaf gives 1
// and an item with two leaves gives 3. The item must not be null.
int item_count(QQuickItem* item) {
    int n = 1;
    for (QQuickItem* child : item->childItems()) n += item_count(child);
    return n;
}

// The window at its starting size on the "Einstellungen" tab, with values in every page.
std::unique_ptr<MainWindow> settings_window() {
    auto created = MainWindow::create();
    // Without a window there is nothing to measure, so a failed creation prints its error and ends
    // the process.
    if (!created) {
        std::fprintf(stderr, "%s\n", created.error().to_string().c_str());
        std::abort();
    }
    std::unique_ptr<MainWindow> w = std::move(*created);
    w->window()->resize(1300, 760);
    w->show();
    auto& g = w->settings();
    g.playback_settings()->set_backend_names_model({QStringLiteral("Default"), QStringLiteral("tovu_verazed")});
    g.playback_settings()->set_output_devices_model({QStringLiteral("Lautsprecher"), QStringLiteral("Kopfhörer")});
    g.title_scheme_settings()->set_list_names({QStringLiteral("(keine)"), QStringLiteral("Prediger")});
    QList<tovu::rec::view_kit::DaytimeSegmentRowData> days;
    // Six rows, four hours apart: i = 0 gives "0:00" and i = 5 gives "20:00".
    for (int i = 0; i < 6; ++i)
        days.push_back({QStringLiteral("Teil %1").arg(i), QString::number(i), QStringLiteral("%1:00").arg(i * 4)});
    g.daytime_settings()->segments()->set_rows(days);
    QList<tovu::rec::view_kit::TitlePartRowData> parts;
    for (int i = 0; i < 4; ++i)
        parts.push_back({QStringLiteral("Teil %1").arg(i), QString(), QString(), false, i == 0});
    g.title_scheme_settings()->title_parts()->set_rows(parts);
    QCoreApplication::processEvents();
    // The "Einstellungen" tab.
    std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* it) -> QQuickItem* {
        // Depth-first search that stops at the first item with this object name. The lambda is
        // held in a std::function because it calls itself for the children.
        if (it->objectName() == QLatin1String("right_pages")) return it;
        for (QQuickItem* c : it->childItems())
            if (QQuickItem* f = find(c)) return f;
        return nullptr;
    };
    // If no such item is found, the current page stays as it is and the run goes on without a
    // message.
    if (QQuickItem* pages = find(w->window()->contentItem())) pages->setProperty("currentIndex", 2);
    // The page change is processed and one frame drawn here, so that the callers' measurements
    // don't include the window's first frame.
    QCoreApplication::processEvents();
    (void)w->window()->grabWindow();
    return w;
}

// The setters take the collapsed state, hence the negated flag. Sections 0 to 4 have their own
// case; 5, and any other number, falls to the daytime section.
void set_open(MainWindow& w, int section, bool open) {
    auto& g = w.settings();
    switch (section) {
        case 0:
            g.set_playback_collapsed(!open);
            break;
        case 1:
            g.set_paths_collapsed(!open);
            break;
        case 2:
            g.set_export_collapsed(!open);
            break;
        case 3:
            g.set_marker_creation_collapsed(!open);
            break;
        case 4:
            g.set_title_schema_collapsed(!open);
            break;
        default:
            g.set_daytime_collapsed(!open);
            break;
    }
}

// From the click's change of the open flag to the drawn frame with the page laid out.
void BM_OpenSectionToFrame(benchmark::State& state) {
    auto w = settings_window();
    const int section = static_cast<int>(state.range(0));
    for (auto _ : state) {
        set_open(*w, section, true);
        // Events posted by the change are delivered before the grab, so the drawn frame shows
        // their effect.
        QCoreApplication::processEvents();
        (void)w->window()->grabWindow();
        // Closing and its frame are left out of the time. They must still run, because otherwise
        // the next iteration would open a section that is already open.
        state.PauseTiming();
        set_open(*w, section, false);
        QCoreApplication::processEvents();
        (void)w->window()->grabWindow();
        state.ResumeTiming();
    }
}
// One run for each of the sections 0 to 5, matching the cases in set_open.
BENCHMARK(BM_OpenSectionToFrame)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// A thousand open/close cycles of every section: items and memory stay flat.
void BM_ThousandOpenCloseCycles(benchmark::State& state) {
    for (auto _ : state) {
        auto w = settings_window();
        long rss_before = 0;
        int items_before = 0;
        for (int cycle = 0; cycle < 1000; ++cycle) {
            // The sections take turns, so the thousand cycles are shared among them: 0 to 3 get
            // 167 each, 4 and 5 get 166.
            const int section = cycle % 6;
            set_open(*w, section, true);
            QCoreApplication::processEvents();
            // Only every fiftieth cycle draws while the section is open, 20 frames in all; the
            // others just process events.
            if (cycle % 50 == 0) (void)w->window()->grabWindow();
            set_open(*w, section, false);
            QCoreApplication::processEvents();
            // Pages that closed go now (deleteLater is not run by processEvents
            // outside an event loop).
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Cycle 59 is the sixtieth, when each section has been opened and closed ten times.
            // The baseline is taken only now, so what the first openings create and keep doesn't
            // count as growth.
            if (cycle == 59) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                items_before = item_count(w->window()->contentItem());
                rss_before = resident_kib();
            }
        }
        (void)w->window()->grabWindow();
        state.counters["items_after_60"] = items_before;
        // Counted with all sections closed again, as at the baseline, so the two item counts can
        // be compared directly.
        state.counters["items_after_1000"] = item_count(w->window()->contentItem());
        state.counters["rss_after_60_kib"] = static_cast<double>(rss_before);
        // Can be negative if the process holds less resident memory at the end than at the
        // baseline.
        state.counters["rss_growth_kib"] = static_cast<double>(resident_kib() - rss_before);
    }
}
// One iteration already holds all thousand cycles, so the library is kept from repeating it.
BENCHMARK(BM_ThousandOpenCloseCycles)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    tovu::test::ui::prepare_ui();
    // The application object must exist before a benchmark creates a window. It keeps references
    // to argc and argv, which stay valid because both live until main returns.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
