// Title export from a session's raw file: WAV in each format with and
// without normalisation, beside dd copying the same bytes, and MP3 beside
// ffmpeg alone on the same WAV. Each run happens in a child process, so its
// peak resident memory (getrusage of the child) is the export's own.
//
// Lengths: 10 min, 1 h and 3 h of stereo 48 kHz. The raw files lie in
// TOVU_BENCH_DIR (default: the temporary folder) and are removed at the end.
//
// BM_TitleWavMaterial: a 1-hour float title of the whole-file benchmarks'
// material (music, dense noise; whole_file_material.hpp, kept for later
// runs) exported plainly and normalised, each beside dd+fsync of the same
// bytes, in interleaved rounds (TOVU_BENCH_ROUNDS, default 5): the medians
// and their ratio to dd's, with the load average at the start and the end.
// Each run starts from the same state (settle): the raw file in the page
// cache, a file of the same size just written and removed, nothing left to
// write.
// Run it under `taskset` to keep it on cores of its own.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "export/title_mp3.hpp"
#include "export/title_wav.hpp"
#include "markers/marker_store.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/process.hpp"
#include "tovu/settings/shared.hpp"
#include "whole_file_material.hpp"

namespace fs = std::filesystem;
using namespace tovu;
using namespace tovu::rec;

namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::uint64_t kChannels = 2;

fs::path bench_dir() {
    const char* d = std::getenv("TOVU_BENCH_DIR");
    static const fs::path dir =
        fs::path(d && *d ? d : temp_dir().c_str()) / ("tovu_bench_export_" + std::to_string(::getpid()));
    return dir;
}

// The settings files go to a home folder of the benchmark's own.
struct Cleanup {
    Cleanup() {
        fs::create_directories(bench_dir() / "home");
        ::setenv("HOME", (bench_dir() / "home").c_str(), 1);
    }
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(bench_dir(), ec);
    }
} cleanup;

// A session folder with `minutes` of raw audio (a tone with a slow sweep).
fs::path session_with(std::uint64_t minutes) {
    const fs::path dir = bench_dir() / ("s" + std::to_string(minutes));
    const fs::path raw = dir / "session.raw";
    if (fs::exists(raw)) return dir;
    fs::create_directories(dir);
    const int fd = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<float> block(kRate * kChannels);
    for (std::uint64_t s = 0; s < minutes * 60; ++s) {
        for (std::uint64_t f = 0; f < kRate; ++f) {
            const double t = static_cast<double>(s * kRate + f) / kRate;
            const float x = static_cast<float>(0.4 * std::sin(2 * M_PI * (220.0 + 0.01 * t) * t));
            block[f * 2] = x;
            block[f * 2 + 1] = -x;
        }
        (void)write_all_fd(fd, std::as_bytes(std::span(block)));
    }
    ::close(fd);
    return dir;
}

struct ChildRun {
    double seconds = 0;
    double peak_mb = 0;
    bool ok = false;
};

// Runs `fn` in a forked child; its wall time and peak RSS.
template <class F>
ChildRun in_child(F&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) _exit(fn() ? 0 : 1);
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    ChildRun r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peak_mb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

ChildRun run_program(const std::vector<std::string>& argv) {
    return in_child([&] {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::execvp(args[0], args.data());
        return false;
    });
}

ExportSession session_for(const fs::path& dir) {
    ExportSession s;
    s.raw_path = dir / "session.raw";
    s.session_dir = dir;
    s.export_dir = dir / "export";
    s.channels = kChannels;
    s.sample_rate = kRate;
    s.naming_time = std::chrono::local_days(std::chrono::year{2025} / 3 / 2) + std::chrono::hours(10);
    return s;
}

settings::TrackEntry whole_title(std::uint64_t minutes) {
    settings::TrackEntry t;
    t.title = "Titel";
    t.parts = {"", "", "Titel"};
    t.track_number = 1;
    t.end_sample = minutes * 60 * kRate;
    return t;
}

// The baseline: a child that does nothing (what fork alone leaves resident).
double baseline_mb() {
    static const double mb = in_child([] { return true; }).peak_mb;
    return mb;
}

void set_settings(settings::WavExportFormat format, bool normalise) {
    auto s = settings::default_main_to_all();
    s.wav_export_format = format;
    s.normalize_on_export = normalise;
    s.normalize_peak_db = -1.0f;
    s.marker_export_format_recording = settings::MarkerExportFormat::None;
    (void)settings::save_main_to_all(s);
}

void BM_TitleWav(benchmark::State& state) {
    const auto minutes = static_cast<std::uint64_t>(state.range(0));
    const auto format = static_cast<settings::WavExportFormat>(state.range(1));
    const bool normalise = state.range(2) != 0;
    const fs::path dir = session_with(minutes);
    set_settings(format, normalise);
    const ExportSession session = session_for(dir);
    const settings::TrackEntry title = whole_title(minutes);
    const double bytes = static_cast<double>(fs::file_size(session.raw_path));
    ChildRun run, dd;
    for (auto _ : state) {
        run = in_child([&] { return title_export::write_title_wav(session, title, 1).has_value(); });
        state.SetIterationTime(run.seconds);
        std::error_code ec;
        fs::remove(dir / "01 Titel.wav", ec);  // room for dd's copy
        // dd of the same bytes to the same disk, synced like the export.
        dd = run_program(
            {"dd", "if=" + session.raw_path.string(), "of=" + (dir / "dd.out").string(), "bs=4M", "conv=fsync"});
    }
    if (!run.ok) state.SkipWithError("export failed");
    if (!dd.ok) state.SkipWithError("dd failed");
    state.counters["MB_s"] = bytes / 1e6 / run.seconds;
    state.counters["dd_MB_s"] = bytes / 1e6 / dd.seconds;
    state.counters["x_dd"] = run.seconds / dd.seconds;
    state.counters["peak_MB_over_base"] = run.peak_mb - baseline_mb();
    std::error_code ec;
    fs::remove(dir / "dd.out", ec);
    fs::remove(dir / "01 Titel.wav", ec);
}

// A session folder whose session.raw is the material's file (a hard link,
// else a copy).
fs::path session_of(bench::Material m, int minutes) {
    const fs::path file = bench::material(m, minutes);
    if (file.empty()) return {};
    const fs::path dir = bench_dir() / (std::string(bench::material_name(m)) + std::to_string(minutes));
    const fs::path raw = dir / "session.raw";
    if (fs::exists(raw)) return dir;
    fs::create_directories(dir);
    std::error_code ec;
    fs::create_hard_link(file, raw, ec);
    if (ec) fs::copy_file(file, raw, ec);
    return ec ? fs::path{} : dir;
}

// Leaves the machine as a run of either side finds it: a file of `bytes`
// written through the page cache and removed again, and nothing left to
// write. How fast dd's buffered writes are depends on the memory the page
// cache is given: pages freed just before by removing a file of the same
// kind are quick to take up, others may cost several times as much (on a
// virtual machine whose host has taken its unused memory back). Without this
// each side would find what the other left: dd the export's removed file,
// the export dd's.
void settle(const fs::path& source, const fs::path& dir) {
    const fs::path file = dir / "settle.out";
    (void)run_program({"dd", "if=" + source.string(), "of=" + file.string(), "bs=4M"});
    std::error_code ec;
    fs::remove(file, ec);
    ::sync();
}

void BM_TitleWavMaterial(benchmark::State& state) {
    const auto material = static_cast<bench::Material>(state.range(0));
    constexpr int kMinutes = 60;
    const fs::path dir = session_of(material, kMinutes);
    if (dir.empty()) {
        state.SkipWithError("no material (sox failed)");
        return;
    }
    const char* rounds_env = std::getenv("TOVU_BENCH_ROUNDS");
    const int rounds = rounds_env != nullptr ? std::max(1, std::atoi(rounds_env)) : 5;
    const ExportSession session = session_for(dir);
    const settings::TrackEntry title = whole_title(kMinutes);
    const fs::path wav = dir / "01 Titel.wav";
    bench::warm(session.raw_path);
    const double load_before = bench::load_average();
    std::vector<double> plain, normalised, dd_plain, dd_normalised, ratio_plain, ratio_normalised;
    bool ok = true;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            for (const bool normalise : {false, true}) {
                set_settings(settings::WavExportFormat::Float32, normalise);
                settle(session.raw_path, dir);
                const ChildRun run =
                    in_child([&] { return title_export::write_title_wav(session, title, 1).has_value(); });
                std::error_code ec;
                fs::remove(wav, ec);  // room for dd's copy
                settle(session.raw_path, dir);
                const ChildRun dd = run_program({"dd", "if=" + session.raw_path.string(),
                                                 "of=" + (dir / "dd.out").string(), "bs=4M", "conv=fsync"});
                fs::remove(dir / "dd.out", ec);
                ok = ok && run.ok && dd.ok;
                (normalise ? normalised : plain).push_back(run.seconds);
                (normalise ? dd_normalised : dd_plain).push_back(dd.seconds);
                (normalise ? ratio_normalised : ratio_plain).push_back(run.seconds / dd.seconds);
            }
        }
        state.SetIterationTime(bench::median(normalised));
    }
    if (!ok) state.SkipWithError("export or dd failed");
    state.counters["plain_s"] = bench::median(plain);
    state.counters["normalised_s"] = bench::median(normalised);
    state.counters["dd_s"] = bench::median(dd_plain);
    state.counters["plain_x_dd"] = bench::median(ratio_plain);
    state.counters["normalised_x_dd"] = bench::median(ratio_normalised);
    state.counters["normalised_x_dd_max"] = *std::max_element(ratio_normalised.begin(), ratio_normalised.end());
    state.counters["load_before"] = load_before;
    state.counters["load_after"] = bench::load_average();
    state.SetLabel(bench::material_name(material));
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void BM_TitleMp3(benchmark::State& state) {
    const auto minutes = static_cast<std::uint64_t>(state.range(0));
    const fs::path dir = session_with(minutes);
    set_settings(settings::WavExportFormat::Float32, false);
    const ExportSession session = session_for(dir);
    const settings::TrackEntry title = whole_title(minutes);
    // The title WAV exists already, as after "WAV-Datei speichern".
    if (!title_export::write_title_wav(session, title, 1)) state.SkipWithError("WAV failed");
    const fs::path wav = dir / "01 Titel.wav";
    ChildRun run, alone;
    for (auto _ : state) {
        run = in_child([&] { return title_export::export_title_mp3(session, title, 1).has_value(); });
        state.SetIterationTime(run.seconds);
        alone = run_program({"ffmpeg", "-y", "-v", "error", "-i", wav.string(), "-codec:a", "libmp3lame", "-b:a",
                             "192k", (dir / "alone.mp3").string()});
    }
    if (!run.ok || !alone.ok) state.SkipWithError("export or ffmpeg failed");
    state.counters["s"] = run.seconds;
    state.counters["ffmpeg_alone_s"] = alone.seconds;
    state.counters["x_ffmpeg"] = run.seconds / alone.seconds;
    state.counters["peak_MB_over_base"] = run.peak_mb - baseline_mb();
    std::error_code ec;
    fs::remove(wav, ec);
    fs::remove_all(dir / "export", ec);
    fs::remove(dir / "alone.mp3", ec);
}

void wav_args(benchmark::internal::Benchmark* b) {
    for (std::int64_t minutes : {10, 60})
        for (std::int64_t format : {0, 1, 2})
            for (std::int64_t normalise : {0, 1}) b->Args({minutes, format, normalise});
    b->Args({180, 2, 0});  // 3 h float, the largest that still fits a RIFF file
    b->Args({180, 0, 1});  // 3 h 16-bit normalised
}

}  // namespace

BENCHMARK(BM_TitleWav)
    ->Apply(wav_args)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->ArgNames({"min", "fmt", "norm"});
BENCHMARK(BM_TitleWavMaterial)
    ->Arg(static_cast<int>(bench::Material::Music))
    ->Arg(static_cast<int>(bench::Material::Dense))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->ArgNames({"material"});
BENCHMARK(BM_TitleMp3)->Arg(10)->Arg(60)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond)->ArgNames({"min"});
