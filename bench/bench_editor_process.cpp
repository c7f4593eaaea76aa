// The editor as a user starts it: a new process with a WAV of stereo 48 kHz
// 32-bit float on its command line, on a display of its own (Xvfb with a
// window manager), beside `cat` of the same file, in turn: five rounds, the
// medians (page cache warm; the load average at the end of the row):
//   first_view_s     from the start to the first frame on the X server whose
//                    first lane shows the waveform (goal: at most 0.4 s, while
//                    a long file still loads)
//   first_view_max_s the slowest of the five (goal: at most 0.5 s)
//   loaded_s         from the start to the whole document loaded (its log
//                    line "Geladen: …"); x_cat = loaded_s / cat_s (goal: at
//                    most 2 at a load below 4)
//   rss_above_4B_MB  resident memory once loaded, above that of the editor
//                    without a file and 4 bytes per sample (goal: at most 64)
//   hwm_above_4B_MB  the same for the process's peak
// Argument: minutes of audio (10, 60, 180). The files (220 Hz left, 331 Hz
// right at half scale, made with sox) go to TOVU_BENCH_DIR (default
// tovu_bench_files in the temporary folder) and stay for later runs.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qt_test_support/x_screen.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/process.hpp"
#include "views/lane_image.hpp"
#include "whole_file_material.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tovu;
using namespace tovu::bench;
using Clock = std::chrono::steady_clock;

// A stereo float WAV of `minutes` minutes, made when missing.
fs::path wav_of(int minutes) {
    const fs::path path = material_dir() / ("tones_" + std::to_string(minutes) + "min.wav");
    const std::uint64_t frames = std::uint64_t{kFileRate} * 60 * static_cast<std::uint64_t>(minutes);
    std::error_code ec;
    if (const auto size = fs::file_size(path, ec); !ec && size > frames * 8) return path;
    const fs::path part = path.string() + ".part.wav";
    if (run_program({"sox", "-n", "-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point", part.string(), "synth",
                     std::to_string(minutes * 60), "sine", "220", "sine", "331", "vol", "0.5"}) != 0)
        return {};
    fs::rename(part, path, ec);
    return ec ? fs::path{} : path;
}

// VmRSS or VmHWM of a process, in bytes.
double memory_of(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return 1024.0 * std::stod(line.substr(std::string(field).size()));
    return 0.0;
}

bool file_contains(const fs::path& file, const std::string& text) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

struct Run {
    double first_view_s = -1.0;
    double loaded_s = -1.0;
    double rss = 0.0, hwm = 0.0;
    std::optional<QRect> lane;  // the first lane in the window (from its scene dump)
};

class Stage {
public:
    Stage() = default;
    bool ok() const { return screen_.ok(); }

    // One start of the editor with `file` (none: without a file), until it
    // has loaded and shown it; with `lane` the first lane is watched on the
    // server's pixels.
    Run start(const std::optional<fs::path>& file, const std::optional<QRect>& lane) {
        Run run;
        test::TempHome home;
        test::TempDir dumps;
        test::EnvOverride dump_env("TOVU_SCENE_DUMP", dumps.path().string());
        const fs::path out = dumps.path() / "stdout.txt";
        std::vector<std::string> args = {TOVU_EDITOR_PROGRAM};
        if (file) args.push_back(file->string());
        // The log goes to the console: both outputs into one file.
        pid_t pid = -1;
        const auto t0 = Clock::now();
        {
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
            if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
            posix_spawn_file_actions_destroy(&actions);
        }
        if (pid <= 0) return run;
        const auto since = [&] { return std::chrono::duration<double>(Clock::now() - t0).count(); };
        const auto colour = editor::editor_wave_style().wave;
        const QRgb wave = qRgb(colour[0], colour[1], colour[2]) & 0xffffffu;
        while (since() < 300.0) {
            if (lane && run.first_view_s < 0.0) {
                for (const auto& w : screen_.windows()) {
                    if (w.pid != pid) continue;
                    // Above the zero line, inside the swing of the tones.
                    const int row = lane->top() + lane->height() * 3 / 8;
                    const QImage line =
                        screen_.grab(QRect(w.rect.topLeft() + QPoint(lane->left(), row), QSize(lane->width(), 1)));
                    int hits = 0;
                    for (int x = 0; x < line.width(); ++x) hits += (line.pixel(x, 0) & 0xffffffu) == wave;
                    if (line.width() > 0 && hits * 2 > line.width()) run.first_view_s = since();
                }
            }
            if (file && run.loaded_s < 0.0 && file_contains(out, "Geladen: ")) run.loaded_s = since();
            const bool done = file ? run.loaded_s >= 0.0 && (!lane || run.first_view_s >= 0.0)
                                   : !screen_.windows().empty() && since() > 2.0;
            if (done) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The document taken over and drawn.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        run.rss = memory_of(pid, "VmRSS:");
        run.hwm = memory_of(pid, "VmHWM:");
        if (const auto dump = test::ui::read_scene_dump(dumps.path() / "Editorfenster.json"))
            if (const auto* item = dump->named("FirstChannelLane")) run.lane = item->rect;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return run;
    }

private:
    test::ui::XScreen screen_;
};

void BM_EditorStart(benchmark::State& state) {
    const int minutes = static_cast<int>(state.range(0));
    const fs::path file = wav_of(minutes);
    if (file.empty()) {
        state.SkipWithError("sox could not make the file");
        return;
    }
    Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("Xvfb or the window manager did not start");
        return;
    }
    warm(file);
    const double empty = stage.start(std::nullopt, std::nullopt).rss;
    // The lane's place in the window, from a first start.
    const Run first = stage.start(file, std::nullopt);
    if (!first.lane || first.loaded_s < 0.0) {
        state.SkipWithError("the editor did not show the file");
        return;
    }
    const double samples = 2.0 * kFileRate * 60.0 * minutes;
    for (auto _ : state) {
        std::vector<double> cat, view, loaded, rss, hwm;
        for (int i = 0; i < 5; ++i) {
            cat.push_back(cat_seconds(file));
            const Run r = stage.start(file, first.lane);
            view.push_back(r.first_view_s);
            loaded.push_back(r.loaded_s);
            rss.push_back(r.rss);
            hwm.push_back(r.hwm);
        }
        state.SetIterationTime(median(loaded));
        state.counters["cat_s"] = median(cat);
        state.counters["loaded_s"] = median(loaded);
        state.counters["x_cat"] = median(loaded) / median(cat);
        state.counters["first_view_s"] = median(view);
        state.counters["first_view_max_s"] = *std::max_element(view.begin(), view.end());
        state.counters["rss_above_4B_MB"] = (median(rss) - empty - 4.0 * samples) / 1e6;
        state.counters["hwm_above_4B_MB"] = (median(hwm) - empty - 4.0 * samples) / 1e6;
        state.counters["load_avg"] = load_average();
    }
}
BENCHMARK(BM_EditorStart)
    ->ArgName("minutes")
    ->Arg(10)
    ->Arg(60)
    ->Arg(180)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
