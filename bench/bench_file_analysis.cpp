// Whole-file measurements as the programs run them: a raw file of 32-bit
// float frames (like session.raw) read block by block and fed to one
// analysis, so that a whole process can be timed from outside next to its
// reference (libebur128 on the same blocks, `cat` for reading alone).
//
//   bench_file_analysis generate PATH SECONDS [CHANNELS]   music-like test material at 48 kHz
//   bench_file_analysis read PATH                          read only
//   bench_file_analysis slices PATH CHANNELS FRAMES [THREADS]  read by the ring reader in slices, each's peak
//   bench_file_analysis loudness ours|push|libebur128 PATH [CHANNELS] [THREADS]   ours: the whole-file
//   bench_file_analysis truepeak ours|push|libebur128 PATH [CHANNELS] [THREADS]   measurement (file_slices.hpp)
//       with its own reading; push: the meter pushed with the blocks read here
//   bench_file_analysis peaks PATH [CHANNELS] [THREADS]     min/max pairs of every channel, 256 frames each
//       (more than one thread: each reads and summarises its own slices of the file)
//   bench_file_analysis frames PATH [CHANNELS] [THREADS]    frame analysis of the first channel
//   bench_file_analysis pauses PATH [CHANNELS] [DB] [SECONDS]  pauses of the first channel: the 20 ms
//       envelope, every stretch below DB (default −25) of at least SECONDS (default 1) searched with the
//       pause finder; prints each pause like silencedetect does
//
// Each prints its result and the peak resident memory. Blocks are 256 KiB
// (what stays in the processor's cache while it is read); BLOCK_KIB in the
// environment chooses another size (multiples of 2 KiB), e.g. 4096 for the
// threaded runs, whose work per block must outweigh starting the threads.
#include <ebur128.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/dsp/boundary.hpp"
#include "tovu/dsp/classify.hpp"
#include "tovu/dsp/envelope.hpp"
#include "tovu/dsp/file_slices.hpp"
#include "tovu/dsp/loudness.hpp"
#include "tovu/dsp/peak_store.hpp"

namespace {

constexpr unsigned kRate = 48000;
constexpr std::size_t kFramesPerPeak = 256;
constexpr std::size_t kGenerateFrames = kFramesPerPeak * 2048;

// Frames per block: BLOCK_KIB KiB of stereo, rounded to whole peaks.
std::size_t block_frames() {
    const char* kib = std::getenv("BLOCK_KIB");
    const std::size_t bytes = (kib != nullptr ? std::strtoul(kib, nullptr, 10) : 256) * 1024;
    return std::max<std::size_t>(bytes / 8 / kFramesPerPeak, 1) * kFramesPerPeak;
}

// A buffer on page boundaries, as the kernel copies into fastest.
class PageBuffer {
public:
    explicit PageBuffer(std::size_t floats)
        : size_(floats),
          data_(static_cast<float*>(std::aligned_alloc(4096, (floats * sizeof(float) + 4095) / 4096 * 4096))) {
        if (data_ == nullptr) std::abort();
    }
    ~PageBuffer() { std::free(data_); }
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    float* data() { return data_; }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    float* data_;
};

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::exit(2);
}

// Calls fn(span of whole frames) for every block of the file.
template <class Fn>
void for_each_block(const char* path, unsigned channels, Fn&& fn) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) fail(path);
    PageBuffer buf(block_frames() * channels);
    const std::size_t bytes = buf.size() * sizeof(float);
    for (;;) {
        std::size_t have = 0;
        while (have < bytes) {
            const ssize_t n = ::read(fd, reinterpret_cast<char*>(buf.data()) + have, bytes - have);
            if (n < 0) fail("read");
            if (n == 0) break;
            have += static_cast<std::size_t>(n);
        }
        const std::size_t samples = have / sizeof(float) / channels * channels;
        if (samples > 0) fn(std::span<const float>(buf.data(), samples));
        if (have < bytes) break;
    }
    ::close(fd);
}

// Pairs per channel and the smallest and largest value of min/max pairs.
struct PeakSummary {
    std::uint64_t pairs = 0;
    float lo = 0.0f, hi = 0.0f;

    void add(const std::vector<std::vector<tovu::dsp::PeakPair>>& all) {
        for (const auto& list : all)
            for (const auto& p : list) {
                lo = std::min(lo, p.min);
                hi = std::max(hi, p.max);
            }
        pairs += all[0].size();
    }
    void add(const PeakSummary& other) {
        pairs += other.pairs;
        lo = std::min(lo, other.lo);
        hi = std::max(hi, other.hi);
    }
};

void print_memory() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak_rss_kib %ld\n", ru.ru_maxrss);
}

// A stereo programme of about a minute, repeated: passages of partials over
// noise, a loud passage with near-Nyquist content for the true peak, and a
// quiet pause every minute for the gates.
void generate(const char* path, double seconds, unsigned channels) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) fail(path);
    std::mt19937 rng(42);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> buf(kGenerateFrames * channels);
    double ph1 = 0.0, ph2 = 0.0, ph3 = 0.0;
    for (std::size_t f0 = 0; f0 < frames; f0 += kGenerateFrames) {
        const std::size_t n = std::min(kGenerateFrames, frames - f0);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(f0 + i) / kRate;
            const double minute = std::fmod(t, 60.0);
            const double swell = (minute < 4.0 ? 0.003 : 0.3) * (0.7 + 0.3 * std::sin(0.5 * t));
            ph1 += 2 * std::numbers::pi * (220.0 + 30.0 * std::sin(0.05 * t)) / kRate;
            ph2 += 2 * std::numbers::pi * 331.0 / kRate;
            ph3 += 2 * std::numbers::pi * (minute > 50.0 ? 11990.0 : 1760.0) / kRate;
            const double tone = std::sin(ph1) + 0.5 * std::sin(ph2) + 0.25 * std::sin(ph3);
            for (unsigned c = 0; c < channels; ++c)
                buf[i * channels + c] = static_cast<float>(swell * tone * (1.0 - 0.2 * c)) + noise(rng);
        }
        const std::size_t bytes = n * channels * sizeof(float);
        if (::write(fd, buf.data(), bytes) != static_cast<ssize_t>(bytes)) fail("write");
    }
    ::close(fd);
}

unsigned arg_or(int argc, char** argv, int i, unsigned fallback) {
    return argc > i ? static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10)) : fallback;
}

int usage() {
    std::fprintf(stderr, "usage: see the comment at the top of bench_file_analysis.cpp\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string_view mode = argv[1];

    if (mode == "generate" && argc >= 4) {
        generate(argv[2], std::strtod(argv[3], nullptr), arg_or(argc, argv, 4, 2));
    } else if (mode == "slices" && argc >= 5) {
        // The ring reader alone: slices of FRAMES frames, their sample peak taken.
        const unsigned channels = arg_or(argc, argv, 3, 2);
        const auto frames = static_cast<std::uint64_t>(std::strtoull(argv[4], nullptr, 10));
        const unsigned threads = arg_or(argc, argv, 5, 1);
        std::mutex m;
        float peak = 0.0f;
        const auto n = tovu::dsp::for_each_file_slice(argv[2], {channels, frames, 0, 0, threads},
                                                      [&](const tovu::dsp::FileSlice& s) {
                                                          const float p = tovu::dsp::sample_peak(s.samples);
                                                          std::lock_guard lock(m);
                                                          peak = std::max(peak, p);
                                                      });
        if (!n) return 2;
        std::printf("slices %zu peak %.6f\n", *n, static_cast<double>(peak));
    } else if (mode == "read") {
        std::uint64_t n = 0;
        for_each_block(argv[2], 1, [&](std::span<const float> b) { n += b.size(); });
        std::printf("samples %llu\n", static_cast<unsigned long long>(n));
    } else if ((mode == "loudness" || mode == "truepeak") && argc >= 4) {
        const std::string_view who = argv[2];
        const char* path = argv[3];
        const unsigned channels = arg_or(argc, argv, 4, 2);
        const unsigned threads = arg_or(argc, argv, 5, 1);
        const bool loudness = mode == "loudness";
        if (who == "ours" && loudness) {
            const auto lufs = tovu::dsp::file_integrated_loudness(path, channels, kRate, threads);
            if (!lufs) return 2;
            std::printf("integrated_lufs %.4f\n", static_cast<double>(*lufs));
        } else if (who == "ours") {
            const auto peak = tovu::dsp::file_true_peak(path, channels, threads);
            if (!peak) return 2;
            std::printf("true_peak_dbtp %.4f\n", 20.0 * std::log10(static_cast<double>(*peak)));
        } else if (who == "push" && loudness) {
            tovu::dsp::IntegratedLoudnessMeter meter(channels, kRate, threads);
            for_each_block(path, channels, [&](std::span<const float> b) { meter.push(b); });
            std::printf("integrated_lufs %.4f\n", static_cast<double>(meter.lufs()));
        } else if (who == "push") {
            tovu::dsp::ExactTruePeakMeter meter(channels, threads);
            for_each_block(path, channels, [&](std::span<const float> b) { meter.push(b); });
            std::printf("true_peak_dbtp %.4f\n", 20.0 * std::log10(static_cast<double>(meter.peak())));
        } else if (who == "libebur128") {
            ebur128_state* st = ebur128_init(channels, kRate, loudness ? EBUR128_MODE_I : EBUR128_MODE_TRUE_PEAK);
            for (unsigned c = 0; c < channels; ++c) ebur128_set_channel(st, c, EBUR128_LEFT);
            for_each_block(path, channels, [&](std::span<const float> b) {
                ebur128_add_frames_float(st, b.data(), b.size() / channels);
            });
            if (loudness) {
                double l = 0.0;
                ebur128_loudness_global(st, &l);
                std::printf("integrated_lufs %.4f\n", l);
            } else {
                double peak = 0.0;
                for (unsigned c = 0; c < channels; ++c) {
                    double p = 0.0;
                    ebur128_true_peak(st, c, &p);
                    peak = std::max(peak, p);
                }
                std::printf("true_peak_dbtp %.4f\n", 20.0 * std::log10(peak));
            }
            ebur128_destroy(&st);
        } else {
            return usage();
        }
    } else if (mode == "peaks") {
        const unsigned channels = arg_or(argc, argv, 3, 2);
        const unsigned threads = arg_or(argc, argv, 4, 1);
        PeakSummary sum;
        if (threads > 1) {
            // Slices of whole peaks, each read and summarised by its own thread.
            std::mutex m;
            const auto n = tovu::dsp::for_each_file_slice(
                argv[2], {channels, block_frames(), 0, 0, threads}, [&](const tovu::dsp::FileSlice& s) {
                    PeakSummary part;
                    part.add(tovu::dsp::compute_peaks_all(s.samples, channels, kFramesPerPeak, 1));
                    std::lock_guard lock(m);
                    sum.add(part);
                });
            if (!n) {
                std::fprintf(stderr, "%s\n", n.error().to_string().c_str());
                return 2;
            }
        } else {
            for_each_block(argv[2], channels, [&](std::span<const float> b) {
                sum.add(tovu::dsp::compute_peaks_all(b, channels, kFramesPerPeak, 1));
            });
        }
        std::printf("pairs_per_channel %llu min %.6f max %.6f\n", static_cast<unsigned long long>(sum.pairs),
                    static_cast<double>(sum.lo), static_cast<double>(sum.hi));
    } else if (mode == "frames") {
        const unsigned channels = arg_or(argc, argv, 3, 2);
        const unsigned threads = arg_or(argc, argv, 4, 1);
        tovu::dsp::FrameAnalyzer analyzer(kRate, threads);
        std::vector<float> first;
        for_each_block(argv[2], channels, [&](std::span<const float> b) {
            first.resize(b.size() / channels);
            for (std::size_t i = 0; i < first.size(); ++i) first[i] = b[i * channels];
            analyzer.push(first);
        });
        const auto f = std::move(analyzer).finish();
        double flux = 0.0;
        for (float v : f.spectral_flux) flux += v;
        std::printf("frames %zu mean_flux %.6f\n", f.size(),
                    flux / static_cast<double>(std::max<std::size_t>(f.size(), 1)));
    } else if (mode == "pauses") {
        const unsigned channels = arg_or(argc, argv, 3, 2);
        const double db = argc > 4 ? std::strtod(argv[4], nullptr) : -25.0;
        const double seconds = argc > 5 ? std::strtod(argv[5], nullptr) : 1.0;
        tovu::dsp::MeanSquareBlocks blocks(kRate);
        std::vector<float> first;
        for_each_block(argv[2], channels, [&](std::span<const float> b) {
            first.resize(b.size() / channels);
            for (std::size_t i = 0; i < first.size(); ++i) first[i] = b[i * channels];
            blocks.push(first);
        });
        const auto ms = blocks.mean_squares();
        const std::vector<float> env =
            ms.size() >= 2 ? tovu::dsp::envelope_db(ms, 0, ms.size() - 2) : std::vector<float>{};
        const tovu::dsp::PauseFinder finder(env);
        const auto min_frames = static_cast<std::size_t>(seconds / 0.02);
        std::size_t found = 0;
        for (std::size_t j = 0; j < env.size();) {
            if (!(env[j] < db)) {
                ++j;
                continue;
            }
            const std::size_t j0 = j;
            while (j < env.size() && env[j] < db) ++j;
            if (j - j0 < min_frames) continue;
            const auto span = finder.find(tovu::dsp::envelope_time_s((j0 + j) / 2));
            if (!span) continue;
            ++found;
            std::printf("pause_start %.3f pause_end %.3f\n", span->start_s ? static_cast<double>(*span->start_s) : 0.0,
                        span->end_s ? static_cast<double>(*span->end_s) : -1.0);
        }
        std::printf("pauses %zu\n", found);
    } else {
        return usage();
    }
    print_memory();
    return 0;
}
