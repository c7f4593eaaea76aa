// Opening recordings for review: a foreign I24 raw file and a WAV file
// converted into a work folder, beside `cat` of the same file, and a
// compressed file decoded through ffmpeg, beside ffmpeg decoding it alone.
// The WAV file's conversion is also measured against writing its output
// alone: the same number of bytes written into the same folder and synced
// to disk in this process (`write_s`, `ratio_to_write`), in turns with the
// conversion, once on an idle machine and once with every core kept busy
// by other threads meanwhile.
// Sizes: TOVU_BENCH_RAW_MB (default 2048) and TOVU_BENCH_MINUTES (default 60).
// Peak memory of the conversion is reported as the process's maximum RSS.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "review/open_review.hpp"

namespace fs = std::filesystem;
using namespace tovu::rec::review;

namespace {

long env_or(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v ? std::atol(v) : fallback;
}

// The folder lives until after the exit handler that removes it (a static
// object would be destroyed first).
const fs::path& folder() {
    static const fs::path* dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "bench_review_XXXXXX").string();
        auto* d = new fs::path(mkdtemp(tmpl.data()));
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(folder(), ec);
        });
        return d;
    }();
    return *dir;
}

bool sh(const std::string& cmd) {
    return std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()) == 0;
}

double seconds_of(const std::string& cmd) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!sh(cmd)) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double max_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Seconds to write `bytes` into a new file in `dir` in 8 MiB writes and
// sync it to disk; the file is removed again (-1 when writing failed).
double write_seconds(const fs::path& dir, std::uint64_t bytes) {
    const fs::path file = dir / "write_reference.bin";
    std::vector<char> block(std::size_t{8} << 20, '\x5a');
    const auto t0 = std::chrono::steady_clock::now();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    for (std::uint64_t left = bytes; ok && left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        const ssize_t w = ::write(fd, block.data(), n);
        ok = w > 0;
        if (ok) left -= static_cast<std::uint64_t>(w);
    }
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::error_code ec;
    fs::remove(file, ec);
    return ok ? secs : -1;
}

// Every core kept busy by a thread of its own while it lives.
class Load {
public:
    explicit Load(bool on) {
        if (!on) return;
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
            threads_.emplace_back([this] {
                volatile std::uint64_t x = 0;
                while (!stop_.load(std::memory_order_relaxed)) x = x * 6364136223846793005ull + 1;
            });
    }
    ~Load() {
        stop_.store(true);
        for (auto& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Converts `source` into its work folder again (the converted file is
// removed first): the seconds it took, or the error.
tovu::Result<double> convert_again(const fs::path& source, const RawImportAsker& ask) {
    fs::remove(review_work_folder(source) / "session.raw");
    const auto t0 = std::chrono::steady_clock::now();
    auto opened = open_for_review(source, ask);
    if (!opened) return std::unexpected(opened.error());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The conversion's time `ours` beside the reference's and the run's memory.
void report_open(benchmark::State& state, const fs::path& source, double ref, double ours) {
    state.counters["reference_s"] = ref;
    state.counters["ours_s"] = ours;
    state.counters["ratio"] = ref > 0 ? ours / ref : 0;
    state.counters["max_rss_mb"] = max_rss_mb();
    state.counters["source_mb"] = static_cast<double>(fs::file_size(source)) / 1e6;
}

// Converts `source` once per iteration and reports the time beside `reference`.
void run_open(benchmark::State& state, const fs::path& source, const std::string& reference,
              const RawImportAsker& ask) {
    const double ref = seconds_of(reference);
    double ours = 0;
    for (auto _ : state) {
        auto took = convert_again(source, ask);
        if (!took) state.SkipWithError(took.error().message().c_str());
        ours = took.value_or(0);
    }
    report_open(state, source, ref, ours);
}

void BM_ForeignRawI24(benchmark::State& state) {
    const fs::path src = folder() / "dump.i24";
    if (!fs::exists(src)) {
        const long mb = env_or("TOVU_BENCH_RAW_MB", 2048);
        sh("head -c " + std::to_string(mb) + "M /dev/urandom > '" + src.string() + "'");
    }
    run_open(state, src, "cat '" + src.string() + "' > /dev/null", [](const fs::path&) {
        return RawImportParams{48000, 2, RawImportFormat::I24};
    });
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Arg 1: with every core busy meanwhile. The conversion and the write of
// its bytes take turns three times (a disk's speed drifts from one second
// to the next); each figure is the median of its three, `ratio_to_write`
// the median of the three pairs' ratios.
void BM_WavFile(benchmark::State& state) {
    const fs::path src = folder() / "hour.wav";
    if (!fs::exists(src))
        sh("sox -n -r 48000 -c 2 -e floating-point -b 32 '" + src.string() + "' synth " +
           std::to_string(env_or("TOVU_BENCH_MINUTES", 60) * 60) + " pinknoise vol 0.3");
    const fs::path work = review_work_folder(src);
    Load load(state.range(0) != 0);
    const double ref = seconds_of("cat '" + src.string() + "' > /dev/null");
    std::vector<double> ours, writes, ratios;
    std::uint64_t out_bytes = 0;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            auto took = convert_again(src, {});
            if (!took) {
                state.SkipWithError(took.error().message().c_str());
                return;
            }
            ours.push_back(*took);
            // The same bytes as the converted file, written after it is gone.
            std::error_code ec;
            out_bytes = fs::file_size(work / "session.raw", ec);
            fs::remove(work / "session.raw", ec);
            writes.push_back(ec ? -1 : write_seconds(work, out_bytes));
            if (writes.back() <= 0) {
                state.SkipWithError("writing the reference failed");
                return;
            }
            ratios.push_back(ours.back() / writes.back());
        }
    }
    report_open(state, src, ref, median(ours));
    state.counters["write_s"] = median(writes);
    state.counters["ratio_to_write"] = median(ratios);
    state.counters["output_mb"] = static_cast<double>(out_bytes) / 1e6;
}

void BM_Mp3File(benchmark::State& state) {
    const fs::path wav = folder() / "hour.wav";
    const fs::path src = folder() / "hour.mp3";
    if (!fs::exists(wav))
        sh("sox -n -r 48000 -c 2 -e floating-point -b 32 '" + wav.string() + "' synth " +
           std::to_string(env_or("TOVU_BENCH_MINUTES", 60) * 60) + " pinknoise vol 0.3");
    if (!fs::exists(src))
        sh("ffmpeg -nostdin -y -i '" + wav.string() + "' -c:a libmp3lame -b:a 192k '" + src.string() + "'");
    run_open(state, src, "ffmpeg -nostdin -i '" + src.string() + "' -f f32le -y /dev/null", {});
}

}  // namespace

BENCHMARK(BM_ForeignRawI24)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_WavFile)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Mp3File)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_MAIN();
