// The editor's file work on one hour of stereo at 48 kHz, each beside the
// tool that does the same alone: loading the 1.38 GB float WAV (cat), a FLAC
// file (ffmpeg decoding to /dev/null), saving at 44.1 kHz as dithered 16 bit
// (sox -r 44100 -b 16), saving as float (cp and sync), a FLAC export (ffmpeg
// encoding the WAV), and the peak memory of a load and of a save, measured
// in child processes (counters: bytes per sample, MB above the document).
// The source files are made once in $TMPDIR/tovu_bench_editor_io; the
// length can be lowered with TOVU_BENCH_SECONDS.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fileio/document_files.hpp"
#include "fileio/save.hpp"
#include "jobs/jobs.hpp"
#include "tovu/core/files.hpp"

extern char** environ;

using namespace tovu::editor;
namespace fs = std::filesystem;

namespace {

std::uint32_t seconds() {
    const char* s = std::getenv("TOVU_BENCH_SECONDS");
    return s && *s ? static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10)) : 3600;
}

fs::path folder() {
    static const fs::path dir = [] {
        fs::path d = tovu::temp_dir() / "tovu_bench_editor_io";
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Runs a program with its arguments, output discarded; the child's peak RSS
// in bytes through `rss` when asked.
int run(const std::vector<std::string>& argv, long* rss = nullptr) {
    std::vector<char*> args;
    std::vector<std::string> words = argv;
    for (auto& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) return -1;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    if (rss) *rss = ru.ru_maxrss * 1024;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int shell(const std::string& command) {
    return run({"sh", "-c", command});
}

std::string name_for(const std::string& ext) {
    return "hour_" + std::to_string(seconds()) + "s." + ext;
}

const fs::path& float_wav() {
    static const fs::path p = [] {
        fs::path path = folder() / name_for("wav");
        if (!fs::exists(path))
            run({"sox", "-n", "-r", "48000", "-c", "2", "-b", "32", "-e", "float", path.string(), "synth",
                 std::to_string(seconds()), "sine", "220", "sine", "331", "vol", "0.5"});
        return path;
    }();
    return p;
}

const fs::path& flac() {
    static const fs::path p = [] {
        fs::path path = folder() / name_for("flac");
        if (!fs::exists(path)) run({"sox", float_wav().string(), "-b", "16", path.string()});
        return path;
    }();
    return p;
}

const SampleStore& hour() {
    static const SampleStore store = [] {
        auto loaded = read_audio_for_document(float_wav());
        if (!loaded) std::abort();
        return loaded->samples;
    }();
    return store;
}

SaveJob job_to(const fs::path& target) {
    SaveJob job;
    job.target = target;
    job.samples = hour();
    job.source_format = {48000, 2, 32, true};
    job.sample_rate = 48000;
    job.channels = 2;
    return job;
}

// Peak RSS of a child that runs `body`, in bytes.
template <class F>
long child_peak_rss(F&& body) {
    const pid_t pid = ::fork();
    if (pid == 0) std::_Exit(body() ? 0 : 1);
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    return ru.ru_maxrss * 1024;
}

void warm(const fs::path& p) {
    shell("cat '" + p.string() + "' > /dev/null");
}

void BM_LoadWav(benchmark::State& state) {
    warm(float_wav());
    for (auto _ : state) {
        auto loaded = read_audio_for_document(float_wav());
        benchmark::DoNotOptimize(loaded->samples.size());
        state.PauseTiming();  // freeing the samples is no part of a load
        loaded = std::unexpected(tovu::BaseError::io("weg"));
        state.ResumeTiming();
    }
    const double samples = 2.0 * 48000 * seconds();
    const long rss = child_peak_rss([] { return read_audio_for_document(float_wav()).has_value(); });
    state.counters["peak_rss_B_per_sample"] = static_cast<double>(rss) / samples;
    state.counters["rss_above_4B_MB"] = (static_cast<double>(rss) - 4 * samples) / 1e6;
}
BENCHMARK(BM_LoadWav)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The median of five runs of `body`, which gives its own time in seconds
// (so that freeing what it made can be left out).
double median_of_5(const std::function<double()>& body) {
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) t.push_back(body());
    std::sort(t.begin(), t.end());
    return t[2];
}

template <class F>
double seconds_of(F&& body) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// What `cat` does: the file read front to back in blocks of 128 KiB.
void read_plainly(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buf(std::size_t{128} << 10);
    while (::read(fd, buf.data(), buf.size()) > 0) {
    }
    ::close(fd);
}

void put_load_average(benchmark::State& state) {
    double avg[1] = {0};
    if (::getloadavg(avg, 1) == 1) state.counters["load_avg_1min"] = avg[0];
}

// The whole load of a document as the editor's load job does it (samples,
// peak pyramid, lock, disk state) beside plain sequential reading of the
// same file in the same run: medians of five, the ratio as a counter.
void BM_LoadDocumentVsRead(benchmark::State& state) {
    warm(float_wav());
    for (auto _ : state) {
        const double plain = median_of_5([] { return seconds_of([] { read_plainly(float_wav()); }); });
        const double ours = median_of_5([] {
            std::optional<LoadResult> loaded;
            const double t = seconds_of([&] { loaded.emplace(run_load(float_wav(), {})); });
            if (!loaded->document) std::abort();
            return t;  // freeing the document is no part of the load
        });
        state.SetIterationTime(ours);
        state.counters["read_s"] = plain;
        state.counters["load_s"] = ours;
        state.counters["ratio_to_read"] = ours / plain;
    }
    // Peak memory of the whole load (samples and pyramid) in a child.
    const double samples = 2.0 * 48000 * seconds();
    const long rss = child_peak_rss([] { return run_load(float_wav(), {}).document.has_value(); });
    state.counters["rss_above_4B_MB"] = (static_cast<double>(rss) - 4 * samples) / 1e6;
    put_load_average(state);
}
BENCHMARK(BM_LoadDocumentVsRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_CatWav(benchmark::State& state) {
    warm(float_wav());
    for (auto _ : state) shell("cat '" + float_wav().string() + "' > /dev/null");
}
BENCHMARK(BM_CatWav)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LoadFlac(benchmark::State& state) {
    warm(flac());
    for (auto _ : state) {
        auto loaded = read_audio_for_document(flac());
        benchmark::DoNotOptimize(loaded->samples.size());
        state.PauseTiming();
        loaded = std::unexpected(tovu::BaseError::io("weg"));
        state.ResumeTiming();
    }
    const double samples = 2.0 * 48000 * seconds();
    const long rss = child_peak_rss([] { return read_audio_for_document(flac()).has_value(); });
    state.counters["peak_rss_B_per_sample"] = static_cast<double>(rss) / samples;
    state.counters["rss_above_4B_MB"] = (static_cast<double>(rss) - 4 * samples) / 1e6;
}
BENCHMARK(BM_LoadFlac)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegFlacToNull(benchmark::State& state) {
    warm(flac());
    for (auto _ : state) run({"ffmpeg", "-v", "error", "-i", flac().string(), "-f", "f32le", "-y", "/dev/null"});
}
BENCHMARK(BM_FfmpegFlacToNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Args: output rate, dither on; 44100 with dither is the figure beside sox.
void BM_SaveDithered44k(benchmark::State& state) {
    SaveJob job = job_to(folder() / "out16.wav");
    job.save_rate = static_cast<std::uint32_t>(state.range(0));
    job.save_format = SaveFormat::Pcm16;
    job.dither_16bit = state.range(1) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(save_document(job).has_value());
    // Memory above the document while it saves (the document is in the
    // parent already; the child shares its pages until it writes).
    const long rss = child_peak_rss([&] {
        (void)hour();
        return save_document(job).has_value();
    });
    state.counters["rss_with_document_MB"] = static_cast<double>(rss) / 1e6;
}
BENCHMARK(BM_SaveDithered44k)
    ->ArgNames({"rate", "dither"})
    ->Args({44100, 1})
    ->Args({44100, 0})
    ->Args({48000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_Sox44k16(benchmark::State& state) {
    warm(float_wav());
    const std::string out = (folder() / "sox16.wav").string();
    for (auto _ : state) run({"sox", float_wav().string(), "-r", "44100", "-b", "16", out});
}
BENCHMARK(BM_Sox44k16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The dithered 16-bit save at 44.1 kHz beside sox doing the same from the
// file in the same run: medians of five, the ratio as a counter.
void BM_SaveDitheredVsSox(benchmark::State& state) {
    SaveJob job = job_to(folder() / "out16.wav");
    job.save_rate = 44100;
    job.save_format = SaveFormat::Pcm16;
    job.dither_16bit = true;
    warm(float_wav());
    const std::string out = (folder() / "sox16.wav").string();
    for (auto _ : state) {
        const double sox = median_of_5([&] {
            return seconds_of([&] { run({"sox", float_wav().string(), "-r", "44100", "-b", "16", out}); });
        });
        fs::remove(out);
        const double ours = median_of_5([&] {
            return seconds_of([&] {
                if (!save_document(job)) std::abort();
            });
        });
        fs::remove(job.target);
        state.SetIterationTime(ours);
        state.counters["sox_s"] = sox;
        state.counters["save_s"] = ours;
        state.counters["ratio_to_sox"] = ours / sox;
    }
    put_load_average(state);
}
BENCHMARK(BM_SaveDitheredVsSox)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_SaveFloat(benchmark::State& state) {
    SaveJob job = job_to(folder() / "outf.wav");
    job.save_format = SaveFormat::Float32;
    for (auto _ : state) benchmark::DoNotOptimize(save_document(job).has_value());
}
BENCHMARK(BM_SaveFloat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CpAndSync(benchmark::State& state) {
    warm(float_wav());
    const std::string out = (folder() / "copy.wav").string();
    for (auto _ : state) shell("cp '" + float_wav().string() + "' '" + out + "' && sync '" + out + "'");
}
BENCHMARK(BM_CpAndSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExportFlac(benchmark::State& state) {
    ExportJob job{hour(), folder() / "export.flac", std::nullopt, 48000, 2, false, 192};
    for (auto _ : state) benchmark::DoNotOptimize(run_export(job).outcome.has_value());
}
BENCHMARK(BM_ExportFlac)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegFlacEncode(benchmark::State& state) {
    warm(float_wav());
    const std::string out = (folder() / "ffmpeg.flac").string();
    for (auto _ : state) run({"ffmpeg", "-v", "error", "-y", "-i", float_wav().string(), "-codec:a", "flac", out});
}
BENCHMARK(BM_FfmpegFlacEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
