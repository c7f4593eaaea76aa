// The analyses of a whole file as the programs run them, from the file to
// the result with the reading included, each next to its floor (`cat` of the
// same file, as a process) and its reference, in the same run and in turn:
// five rounds of floor, ours and reference, the medians reported (page cache
// warm; the load average at the end of the row beside them).
//
//   BM_Loudness     integrated loudness (file_integrated_loudness) against
//                   libebur128 reading the same file; lu_diff their difference
//   BM_TruePeak     true peak (file_true_peak) against libebur128 reading the
//                   file for its speed; the values against the truth: the
//                   largest magnitude after 16-fold soxr very-high-quality
//                   upsampling (db_vs_truth, libebur128_db_vs_truth)
//   BM_Silence      the offline silence scan (find_silences, −60 dB, 2 s, no
//                   lead-in or lead-out) against ffmpeg's silencedetect as a
//                   process; the run fails when the regions differ (count,
//                   or an edge by more than 25 ms)
//   BM_BlockAnalysis  the block scan's analysis of a file (analyse_raw_file
//                   and its series); more threads must give the one-thread
//                   result
//   BM_BlockArithmetic  the same analysis of the file held in memory: its
//                   arithmetic alone, against the same floor
//   BM_BlockFloor   two parts of that arithmetic which no faster code of
//                   ours can avoid, each alone on one thread against the same
//                   floor: the K-weighting of every channel (the loudness
//                   meter the analysis uses) and the 2,048-point transforms of
//                   the frames (the library's FFTW plan, nothing else done
//                   per frame)
//
// Arguments: minutes of material (10, 60, 180), threads where they matter,
// and the material (0 music, 1 dense, 2 tones, 3 high tones, 4 one tone and 5 two that do not repeat, for the true
// peak; see whole_file_material.hpp, made with sox on first use and kept).
// x_cat is ours over cat (the goal: at most 1.6 on one thread, 1.2 on six,
// 1.15 for the silence search), x_reference the reference's time over ours.
// Run on a quiet machine:
//   bench_whole_file --benchmark_filter='minutes:60/'
#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <soxr.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scans/block_analysis.hpp"
#include "scans/block_scan.hpp"
#include "scans/silence_scan.hpp"
#include "tovu/dsp/classify.hpp"
#include "tovu/dsp/fft.hpp"
#include "tovu/dsp/file_slices.hpp"
#include "tovu/dsp/loudness.hpp"
#include "whole_file_material.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tovu;
using namespace tovu::bench;
namespace scans = tovu::rec::scans;

constexpr int kRounds = 5;

Material material_of(const benchmark::State& state, int index) {
    return static_cast<Material>(state.range(index));
}

// The file of the row, in the page cache; empty (the row skipped) when it
// cannot be made.
fs::path file_of(benchmark::State& state, Material m) {
    const fs::path path = material(m, static_cast<int>(state.range(0)));
    if (path.empty())
        state.SkipWithError("sox could not make the material");
    else
        warm(path);
    return path;
}

// Reads the file in blocks of 256 KiB of whole frames, as a plain reader does.
template <class Fn>
void read_blocks(const fs::path& path, Fn&& fn) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return;
    std::vector<float> buf(32768 * kFileChannels);
    for (;;) {
        const std::size_t n = std::fread(buf.data(), sizeof(float) * kFileChannels, 32768, f);
        if (n > 0) fn(buf.data(), n);
        if (n < 32768) break;
    }
    std::fclose(f);
}

double libebur128_of(const fs::path& path, int mode) {
    ebur128_state* st = ebur128_init(kFileChannels, kFileRate, mode);
    for (unsigned c = 0; c < kFileChannels; ++c) ebur128_set_channel(st, c, EBUR128_LEFT);
    read_blocks(path, [&](const float* x, std::size_t frames) { ebur128_add_frames_float(st, x, frames); });
    double value = mode == EBUR128_MODE_I ? 0.0 : -HUGE_VAL;
    if (mode == EBUR128_MODE_I) {
        ebur128_loudness_global(st, &value);
    } else {
        for (unsigned c = 0; c < kFileChannels; ++c) {
            double p = 0.0;
            ebur128_true_peak(st, c, &p);
            value = std::max(value, 20.0 * std::log10(p));
        }
    }
    ebur128_destroy(&st);
    return value;
}

// The largest magnitude of the file after 16-fold upsampling by soxr at very
// high quality (linear phase), in dB; kept beside the file (it takes long).
double true_peak_truth(const fs::path& path) {
    const fs::path kept = path.string() + ".truepeak16";
    if (std::ifstream in(kept); in) {
        double db = 0.0;
        if (in >> db) return db;
    }
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(4);
    soxr_error_t err = nullptr;
    soxr_t up = soxr_create(kFileRate, 16.0 * kFileRate, kFileChannels, &err, &io, &quality, &runtime);
    if (err != nullptr) return NAN;
    std::vector<float> out(16 * 32768 * kFileChannels + 4096 * kFileChannels);
    float peak = 0.0f;
    const auto take = [&](std::size_t made) {
        for (std::size_t i = 0; i < made * kFileChannels; ++i) peak = std::max(peak, std::fabs(out[i]));
    };
    const auto feed = [&](const float* in, std::size_t frames) {
        while (frames > 0) {
            std::size_t used = 0, made = 0;
            soxr_process(up, in, frames, &used, out.data(), out.size() / kFileChannels, &made);
            take(made);
            in += used * kFileChannels;
            frames -= used;
        }
    };
    read_blocks(path, feed);
    for (std::size_t made = 1; made > 0;) {  // what the filter still holds
        std::size_t used = 0;
        soxr_process(up, nullptr, 0, &used, out.data(), out.size() / kFileChannels, &made);
        take(made);
    }
    soxr_delete(up);
    const double db = 20.0 * std::log10(static_cast<double>(peak));
    std::ofstream(kept) << db << "\n";
    return db;
}

// Five rounds of floor, ours and reference (when given), in turn.
struct Rounds {
    std::vector<double> floor, ours, reference;
};
template <class Ours, class Reference>
Rounds rounds(const fs::path& file, Ours&& ours, Reference&& reference) {
    Rounds r;
    for (int i = 0; i < kRounds; ++i) {
        r.floor.push_back(cat_seconds(file));
        r.ours.push_back(seconds_of(ours));
        if (const double s = reference(); s >= 0.0) r.reference.push_back(s);
    }
    return r;
}

void report(benchmark::State& state, const Rounds& r, double goal_x_cat) {
    const double ours = median(r.ours), floor = median(r.floor);
    state.SetIterationTime(ours);
    state.counters["ours_s"] = ours;
    state.counters["cat_s"] = floor;
    state.counters["x_cat"] = ours / floor;
    state.counters["goal_x_cat"] = goal_x_cat;
    if (!r.reference.empty()) {
        state.counters["reference_s"] = median(r.reference);
        state.counters["x_reference"] = median(r.reference) / ours;
    }
    state.counters["load_avg"] = load_average();
}

double goal_for(unsigned threads) {
    return threads <= 1 ? 1.6 : 1.2;
}

void BM_Loudness(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(1));
    const fs::path file = file_of(state, material_of(state, 2));
    if (file.empty()) return;
    for (auto _ : state) {
        float lufs = 0.0f;
        double reference = 0.0;
        const Rounds r = rounds(
            file, [&] { lufs = *dsp::file_integrated_loudness(file, kFileChannels, kFileRate, threads); },
            [&] { return seconds_of([&] { reference = libebur128_of(file, EBUR128_MODE_I); }); });
        report(state, r, goal_for(threads));
        state.counters["lufs"] = lufs;
        state.counters["lu_diff"] = static_cast<double>(lufs) - reference;
    }
}

void BM_TruePeak(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(1));
    const fs::path file = file_of(state, material_of(state, 2));
    if (file.empty()) return;
    const double truth = true_peak_truth(file);
    for (auto _ : state) {
        float peak = 0.0f;
        double reference = 0.0;
        const Rounds r = rounds(
            file, [&] { peak = *dsp::file_true_peak(file, kFileChannels, threads); },
            [&] { return seconds_of([&] { reference = libebur128_of(file, EBUR128_MODE_TRUE_PEAK); }); });
        report(state, r, goal_for(threads));
        const double db = 20.0 * std::log10(static_cast<double>(peak));
        state.counters["dbtp"] = db;
        state.counters["truth_db"] = truth;
        state.counters["db_vs_truth"] = db - truth;
        state.counters["libebur128_db_vs_truth"] = reference - truth;
    }
}

struct Edges {
    double start = 0.0, end = 0.0;
};

// ffmpeg's silencedetect as a process; its regions through `regions`.
double ffmpeg_silences(const fs::path& file, std::vector<Edges>* regions) {
    const fs::path log = material_dir() / "silencedetect.log";
    double s = 0.0;
    run_program(
        {"ffmpeg", "-nostdin", "-hide_banner", "-f", "f32le", "-ar", std::to_string(kFileRate), "-ac",
         std::to_string(kFileChannels), "-i", file.string(), "-af", "silencedetect=n=-60dB:d=2", "-f", "null", "-"},
        &s, "/dev/null", regions ? log.c_str() : "/dev/null");
    if (regions) {
        std::ifstream in(log);
        std::string line;
        double start = -1.0;
        while (std::getline(in, line)) {
            if (auto p = line.find("silence_start: "); p != std::string::npos) start = std::stod(line.substr(p + 15));
            if (auto p = line.find("silence_end: "); p != std::string::npos && start >= 0.0) {
                regions->push_back({start, std::stod(line.substr(p + 13))});
                start = -1.0;
            }
        }
    }
    return s;
}

std::vector<Edges> our_silences(const fs::path& file) {
    scans::SilenceSettings s;
    s.threshold_db = -60.0f;
    s.threshold = std::pow(10.0f, -60.0f / 20.0f);
    s.min_samples = 2 * kFileRate;
    std::vector<Edges> out;
    scans::find_silences(file, s, scans::SessionFormat{kFileRate, kFileChannels}, [&](const scans::SilenceRegion& r) {
        out.push_back({static_cast<double>(r.start) / kFileRate, static_cast<double>(r.end) / kFileRate});
    });
    return out;
}

void BM_Silence(benchmark::State& state) {
    const fs::path file = file_of(state, Material::Music);
    if (file.empty()) return;
    std::vector<Edges> theirs;
    ffmpeg_silences(file, &theirs);
    // ffmpeg closes a silence that runs into the end of the file; the scan
    // leaves it unmarked.
    const double length = static_cast<double>(fs::file_size(file)) / (4.0 * kFileChannels * kFileRate);
    if (!theirs.empty() && theirs.back().end > length - 0.001) theirs.pop_back();
    const std::vector<Edges> ours = our_silences(file);
    double worst = 0.0;
    for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
        worst = std::max({worst, std::fabs(ours[i].start - theirs[i].start), std::fabs(ours[i].end - theirs[i].end)});
    if (theirs.empty() || ours.size() != theirs.size() || worst > 0.025) {
        state.SkipWithError(("regions: ffmpeg " + std::to_string(theirs.size()) + ", ours " +
                             std::to_string(ours.size()) + ", edges apart by up to " + std::to_string(worst * 1e3) +
                             " ms")
                                .c_str());
        return;
    }
    for (auto _ : state) {
        std::size_t found = 0;
        const Rounds r = rounds(
            file, [&] { found = our_silences(file).size(); }, [&] { return ffmpeg_silences(file, nullptr); });
        report(state, r, 1.15);
        state.counters["regions"] = static_cast<double>(found);
        state.counters["worst_edge_ms"] = worst * 1e3;
    }
}

// What the block scan goes on with: the loudness series and the frames.
struct BlockSeries {
    std::vector<float> loudness;
    std::uint64_t frames = 0;
    bool operator==(const BlockSeries&) const = default;
};

BlockSeries block_series(const fs::path& file, unsigned threads) {
    scans::BlockAnalysis a = scans::analyse_raw_file(file, scans::SessionFormat{kFileRate, kFileChannels}, threads);
    a.update_series();
    return {std::vector<float>(a.loudness().begin(), a.loudness().end()), a.feature_frames()};
}

void BM_BlockAnalysis(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(1));
    const fs::path file = file_of(state, Material::Music);
    if (file.empty()) return;
    static std::map<fs::path, BlockSeries> one_thread;
    if (!one_thread.contains(file)) one_thread[file] = block_series(file, 1);
    for (auto _ : state) {
        BlockSeries got;
        const Rounds r = rounds(
            file, [&] { got = block_series(file, threads); }, [] { return -1.0; });
        if (!(got == one_thread[file])) state.SkipWithError("the result differs from the one-thread result");
        report(state, r, goal_for(threads));
    }
}

// The samples of a raw file, read into memory.
std::vector<float> floats_of(const fs::path& file) {
    std::vector<float> x(fs::file_size(file) / sizeof(float));
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        x.resize(std::fread(x.data(), sizeof(float), x.size(), f));
        std::fclose(f);
    }
    return x;
}

// The block analysis's arithmetic alone: the file read into memory first,
// then analysed in the slices analyse_raw_file takes from the file. Where
// BM_BlockAnalysis misses its goal, this row shows how much of its time is
// computing.
void BM_BlockArithmetic(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(1));
    const fs::path file = file_of(state, Material::Music);
    if (file.empty()) return;
    const std::vector<float> x = floats_of(file);
    dsp::SliceOptions options;
    options.threads = threads;
    for (auto _ : state) {
        std::size_t values = 0;
        const Rounds r = rounds(
            file,
            [&] {
                scans::BlockAnalysis a(kFileRate, kFileChannels, true, threads);
                (void)a.push_slices(
                    [&](const dsp::SliceOptions& o, const std::function<void(const dsp::FileSlice&)>& fn) {
                        return Result<std::size_t>(dsp::for_each_slice(x, o, fn));
                    },
                    options);
                a.finish();
                a.update_series();
                values = a.loudness().size();
            },
            [] { return -1.0; });
        report(state, r, goal_for(threads));
        state.counters["loudness_values"] = static_cast<double>(values);
    }
}

void BM_BlockFloor(benchmark::State& state) {
    const fs::path file = file_of(state, Material::Music);
    if (file.empty()) return;
    const std::vector<float> x = floats_of(file);
    const std::size_t frames = x.size() / kFileChannels;
    std::vector<float> mean(frames);
    for (std::size_t i = 0; i < frames; ++i) mean[i] = 0.5f * (x[2 * i] + x[2 * i + 1]);
    const std::size_t transforms = frames >= dsp::kFrameLen ? (frames - dsp::kFrameLen) / dsp::kFrameHop + 1 : 0;
    double checksum = 0.0;
    for (auto _ : state) {
        std::vector<double> floor, weighting, fft;
        for (int i = 0; i < kRounds; ++i) {
            floor.push_back(cat_seconds(file));
            weighting.push_back(seconds_of([&] {
                dsp::IntegratedLoudnessMeter meter(kFileChannels, kFileRate, 1, true);
                meter.push(x);
                meter.finish();
                checksum += static_cast<double>(meter.step_mean_squares().size());
            }));
            fft.push_back(seconds_of([&] {
                dsp::FftPlan plan(dsp::kFrameLen);
                for (std::size_t j = 0; j < transforms; ++j) {
                    std::copy_n(mean.data() + j * dsp::kFrameHop, dsp::kFrameLen, plan.input());
                    plan.execute();
                    checksum += static_cast<double>(plan.output()[2]);
                }
            }));
        }
        const double cat = median(floor), k = median(weighting), t = median(fft);
        state.SetIterationTime(k + t);
        state.counters["cat_s"] = cat;
        state.counters["k_weighting_s"] = k;
        state.counters["transforms_s"] = t;
        state.counters["k_weighting_x_cat"] = k / cat;
        state.counters["transforms_x_cat"] = t / cat;
        state.counters["both_x_cat"] = (k + t) / cat;
        state.counters["goal_x_cat"] = goal_for(1);
        state.counters["load_avg"] = load_average();
    }
    benchmark::DoNotOptimize(checksum);
}

void minutes_threads_material(benchmark::internal::Benchmark* b) {
    b->ArgNames({"minutes", "threads", "material"});
    for (int minutes : {10, 60, 180})
        for (int material : {0, 1})
            for (int threads : {1, 6}) b->Args({minutes, threads, material});
}

// The true peak also of steady tones, where nearly every crest comes near
// the largest value, low (2), high (3), one that does not repeat (4) and two
// (5).
void minutes_threads_material_tones(benchmark::internal::Benchmark* b) {
    b->ArgNames({"minutes", "threads", "material"});
    for (int minutes : {10, 60, 180})
        for (int material : {0, 1, 2, 3, 4, 5})
            for (int threads : {1, 6}) b->Args({minutes, threads, material});
}

void minutes_only(benchmark::internal::Benchmark* b) {
    b->ArgName("minutes");
    for (int minutes : {10, 60, 180}) b->Arg(minutes);
}

void minutes_threads(benchmark::internal::Benchmark* b) {
    b->ArgNames({"minutes", "threads"});
    for (int minutes : {10, 60, 180})
        for (int threads : {1, 6}) b->Args({minutes, threads});
}

BENCHMARK(BM_Loudness)->Apply(minutes_threads_material)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TruePeak)
    ->Apply(minutes_threads_material_tones)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Silence)->Apply(minutes_only)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockAnalysis)->Apply(minutes_threads)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockArithmetic)->Apply(minutes_threads)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockFloor)->Apply(minutes_only)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
