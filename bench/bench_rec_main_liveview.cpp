// Benchmarks of the main program's live view and analysis.
//
// Run without arguments: the in-process benchmarks (Google Benchmark) of one
// UI tick at 1 h and 10 h and 1920 / 3840 px, with the parts it is made of.
//
// Tool modes, for timing whole processes side by side with a reference:
//   make-raw <file> <hours> <channels>     writes a programme (speech-, song- and music-like
//                                          sections with pauses) of 48 kHz float frames
//   catch-up <raw> <peak file> <channels> <spp> [cache MiB]
//                                          one peak builder catching up on an existing raw file
//                                          (compare: cat <raw>)
//   silence-scan <raw> <channels>          the offline silence scan's pass over the file
//                                          (compare: cat, ffmpeg silencedetect at -60 dB, 2 s)
//   live-blocks <dir> [reference 0/1]      live block scan passes at 1, 5 and 10 h, each pass
//                                          adding 10 s, incremental and (unless 0) recomputing
//                                          side by side
//   memory <dir> [hours] [speed] [work cache MiB] [live blocks 0/1]
//                                          resident memory of the live view while a writer
//                                          records a stereo 48 kHz raw file at `speed` × real time
//                                          (work cache: the program's own limit unless given)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "live_view/live_scroller.hpp"
#include "live_view/ui_timer.hpp"
#include "peaks/peak_builder.hpp"
#include "scans/block_scan.hpp"
#include "scans/boundary_conversion.hpp"
#include "scans/silence_marker.hpp"
#include "scans/silence_scan.hpp"
#include "scans/tests/programme_audio.hpp"
#include "tovu/settings/verazed.hpp"

namespace fs = std::filesystem;
using namespace tovu;
using namespace tovu::rec;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t kRate = 48000;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::uint64_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Writes `seconds` of the programme, interleaved over `channels` (every
// channel the same signal, slightly scaled), appending to an open file.
void append_programme(int fd, scans::test_support::ProgrammeAudio& programme, double seconds, std::uint32_t channels) {
    constexpr std::size_t kPiece = kRate;  // one second at a time
    std::vector<float> mono(kPiece), frames(kPiece * channels);
    auto left = static_cast<std::uint64_t>(seconds * kRate);
    while (left > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
        programme.fill(std::span(mono).first(n));
        for (std::size_t f = 0; f < n; ++f)
            for (std::uint32_t c = 0; c < channels; ++c) frames[f * channels + c] = mono[f] * (1.0f - 0.1f * c);
        const std::size_t bytes = n * channels * 4;
        if (::write(fd, frames.data(), bytes) != static_cast<ssize_t>(bytes)) std::abort();
        left -= n;
    }
}

// ---- tool modes -------------------------------------------------------------------------

int make_raw(const fs::path& file, double hours, std::uint32_t channels) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 1;
    scans::test_support::ProgrammeAudio programme(kRate, 7);
    append_programme(fd, programme, hours * 3600.0, channels);
    ::close(fd);
    return 0;
}

int catch_up(const fs::path& raw, const fs::path& peak_file, std::uint32_t channels, std::uint64_t spp,
             std::optional<std::uint64_t> cache_mib) {
    fs::remove(peak_file);
    auto store = std::make_shared<peaks::LockedPeakStore>();
    store->store = peaks::empty_peak_store(channels, spp);
    auto running = std::make_shared<std::atomic<bool>>(true);
    auto epoch = std::make_shared<std::atomic<std::uint64_t>>(0);
    const auto t0 = Clock::now();
    std::optional<std::uint64_t> limit;
    if (cache_mib) limit = *cache_mib << 20;
    auto b = peaks::PeakBuilder::start(
        {peak_file, raw, store, epoch, running, channels, spp, std::chrono::milliseconds(200), limit});
    if (!b) return 1;
    b->cycle();
    std::size_t pairs = 0;
    {
        std::lock_guard lock(store->mutex);
        pairs = store->store.channels[0].size() * store->store.channels.size();
    }
    std::fprintf(stderr, "catch-up: %llu peaks in %.3f s, store %.1f MB, resident %.1f MB\n",
                 static_cast<unsigned long long>(b->written()), seconds_since(t0), pairs * 8 / 1e6,
                 resident_bytes() / 1e6);
    return 0;
}

int silence_scan(const fs::path& raw, std::uint32_t channels) {
    const settings::VerazedConfig c = settings::default_verazed_config();
    std::size_t regions = 0;
    const auto t0 = Clock::now();
    const rec::SessionFormat format{kRate, static_cast<std::uint16_t>(channels)};
    if (!scans::find_silences(raw, scans::silence_settings_from(c, kRate), format,
                              [&](const scans::SilenceRegion&) { ++regions; }))
        return 1;
    const double s = seconds_since(t0);
    std::fprintf(stderr, "silence-scan: %zu regions, %.3f s, %.0f MB/s\n", regions, s,
                 static_cast<double>(fs::file_size(raw)) / s / 1e6);
    return 0;
}

int live_blocks(const fs::path& dir, bool reference) {
    const fs::path raw = dir / "live_blocks.raw";
    const int fd = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 1;
    scans::test_support::ProgrammeAudio programme(kRate, 11);
    settings::VerazedConfig config = settings::default_verazed_config();
    config.active_channels = {0};
    scans::MemoryMarkers inc_markers, full_markers;
    scans::LiveBlockScanner incremental(raw, rec::SessionFormat{kRate, 1}, true);
    scans::LiveBlockScanner full(raw, rec::SessionFormat{kRate, 1}, false);
    double written_h = 0;
    for (double mark_h : {1.0, 5.0, 10.0}) {
        append_programme(fd, programme, (mark_h - written_h) * 3600.0, 1);
        written_h = mark_h;
        // Catch up to the mark (not timed), then time passes of 10 s each
        // (the audio of each made beforehand, so that only the scan is timed).
        incremental.pass(inc_markers, config);
        if (reference) full.pass(full_markers, config);
        constexpr int kPasses = 30;
        std::vector<float> next(static_cast<std::size_t>(kPasses) * 10 * kRate);
        programme.fill(next);
        double inc = 0, rec = 0, read = 0, seg = 0, place = 0;
        std::vector<double> times;
        for (int i = 0; i < kPasses; ++i) {
            const std::size_t bytes = 10 * kRate * sizeof(float);
            if (::write(fd, next.data() + static_cast<std::size_t>(i) * 10 * kRate, bytes) !=
                static_cast<ssize_t>(bytes))
                std::abort();
            written_h += 10.0 / 3600.0;
            auto t0 = Clock::now();
            const auto a = incremental.pass(inc_markers, config);
            times.push_back(seconds_since(t0));
            inc += times.back();
            read += a.read_s;
            seg += a.segment_s;
            place += a.place_s;
            if (!reference) continue;
            t0 = Clock::now();
            const auto b = full.pass(full_markers, config);
            rec += seconds_since(t0);
            if (a.boundaries != b.boundaries)
                std::fprintf(stderr, "live-blocks: proposals differ at %.2f h\n", written_h);
        }
        std::sort(times.begin(), times.end());
        std::fprintf(stderr,
                     "live-blocks at %.0f h: pass of 10 s: incremental mean %.2f ms, median %.2f (read+analyse %.2f, "
                     "series+segments %.2f, boundaries %.2f), recomputing %.1f ms (%zu markers, resident %.0f MB)\n",
                     mark_h, inc / kPasses * 1000, times[times.size() / 2] * 1000, read / kPasses * 1000,
                     seg / kPasses * 1000, place / kPasses * 1000, rec / kPasses * 1000, inc_markers.snapshot()->size(),
                     resident_bytes() / 1e6);
    }
    ::close(fd);
    fs::remove(raw);
    return 0;
}

// A UI timer sink that keeps nothing.
struct NullSink final : live_view::LiveViewSink {
    void request_view_size() override {}
    void apply_health_text(std::string) override {}
    void apply_view_reset() override {}
    void apply_playback_tick(std::uint64_t) override {}
    void apply_playback_end() override {}
    void apply_detail_view(live_view::DetailViewData d) override { benchmark::DoNotOptimize(d.lane0.pixels.data()); }
    void apply_overview_view(live_view::OverviewData o) override { benchmark::DoNotOptimize(o.lane0.pixels.data()); }
};

// One reading of the memory run: hours recorded and resident bytes.
struct MemorySample {
    double hours;
    double resident_mb;
};

// `work_cache` is the work store's limit in bytes (the program's own limit
// unless given). Prints a line every `every` seconds of wall time and gives
// the readings.
int memory(const fs::path& dir, double hours, double speed, std::optional<std::uint64_t> work_cache, bool live_blocks,
           double every = 10.0, std::vector<MemorySample>* readings = nullptr) {
    fs::create_directories(dir);
    const fs::path raw = dir / "session.raw";
    fs::remove(raw);
    fs::remove(dir / "session_work.wpk");
    fs::remove(dir / "session_overview.opk");
    const int fd = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 1;
    auto running = std::make_shared<std::atomic<bool>>(true);
    auto epoch = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto buffer = std::make_shared<dsp::ChunkBuffer>();
    auto view = std::make_shared<run_state::ViewState>();
    view->wave_width.store(1920);
    view->overview_width.store(1920);
    view->live_block_scan.store(live_blocks);
    auto markers = std::make_shared<scans::MemoryMarkers>();
    const std::uint64_t spp = peaks::work_samples_per_peak(kRate);
    {
        std::lock_guard l1(view->work_peaks.mutex);
        view->work_peaks.store = peaks::empty_peak_store(2, spp);
    }
    {
        std::lock_guard l2(view->overview_peaks.mutex);
        view->overview_peaks.store = peaks::empty_peak_store(2, peaks::kOverviewSamplesPerPeak);
    }
    std::atomic<std::uint64_t> write_pos{0};

    std::vector<std::thread> threads;
    // The writer: the capture's raw file and, as the reader would, the chunk buffer.
    threads.emplace_back([&] {
        scans::test_support::ProgrammeAudio programme(kRate, 3);
        const double step = 0.1;  // seconds of audio per write
        const auto t0 = Clock::now();
        std::vector<float> mono(static_cast<std::size_t>(step * kRate)), frames(mono.size() * 2);
        for (double done = 0; done < hours * 3600 && running->load(); done += step) {
            programme.fill(mono);
            for (std::size_t f = 0; f < mono.size(); ++f) frames[2 * f] = frames[2 * f + 1] = mono[f];
            if (::write(fd, frames.data(), frames.size() * 4) != static_cast<ssize_t>(frames.size() * 4)) std::abort();
            dsp::chunk_buffer_push(*buffer, frames);
            write_pos += frames.size() * 4;
            std::this_thread::sleep_until(t0 + std::chrono::duration<double>((done + step) / speed));
        }
    });
    threads.emplace_back([&] {
        live_view::UiTimerContext c;
        c.raw_path = raw;
        c.work_peak_path = dir / "session_work.wpk";
        c.overview_peak_path = dir / "session_overview.opk";
        c.view = view;
        c.running = running;
        c.cleanup_epoch = epoch;
        c.shm = [&] {
            live_view::ShmSnapshot s;
            s.valid = true;
            s.channels = 2;
            s.recording = true;
            s.write_pos = write_pos.load();
            return s;
        };
        c.markers = markers;
        c.sink = std::make_shared<NullSink>();
        c.work_samples_per_peak = spp;
        c.sample_rate = kRate;
        live_view::run_ui_timer(c);
    });
    threads.emplace_back([&] {
        live_view::run_live_scroller({buffer, view, running, 2, 100, kRate, std::nullopt, nullptr});
    });
    // The render worker's side: frames are taken as they come.
    threads.emplace_back([&] {
        while (running->load()) (void)view->scroller_frames.receive_for(std::chrono::milliseconds(100));
    });
    auto builder = [&](const char* name, std::shared_ptr<peaks::LockedPeakStore> store, std::uint64_t s,
                       std::optional<std::uint64_t> limit) {
        threads.emplace_back([=] {
            peaks::build_peak_file(
                {dir / name, raw, store, epoch, running, 2, s, std::chrono::milliseconds(200), limit});
        });
    };
    builder("session_overview.opk", std::shared_ptr<peaks::LockedPeakStore>(view, &view->overview_peaks),
            peaks::kOverviewSamplesPerPeak, peaks::kOverviewPeakCacheBytes);
    builder("session_work.wpk", std::shared_ptr<peaks::LockedPeakStore>(view, &view->work_peaks), spp,
            work_cache ? *work_cache : peaks::work_peak_cache_limit(std::uint64_t{128} << 20));
    std::stop_source scans_stop;
    threads.emplace_back([&, stop = scans_stop.get_token()] {
        auto state = scans::new_silence_marker_state(
            buffer, std::shared_ptr<std::atomic<std::uint64_t>>(view, &view->total_frames), markers, {kRate, 2});
        scans::run_silence_marker(std::move(state), stop);
    });
    threads.emplace_back([&, stop = scans_stop.get_token()] {
        scans::run_live_block_scan({raw,
                                    markers,
                                    nullptr,
                                    std::shared_ptr<std::atomic<bool>>(view, &view->live_block_scan),
                                    {kRate, 2},
                                    std::chrono::milliseconds(10000),
                                    nullptr},
                                   stop);
    });

    const auto t0 = Clock::now();
    const double wall = hours * 3600 / speed;
    std::fprintf(stderr, "memory: recorded h, resident MB (heap in use MB; work store MB, overview store MB)\n");
    auto store_mb = [](peaks::LockedPeakStore& s) {
        std::lock_guard lock(s.mutex);
        std::size_t pairs = 0;
        for (const auto& lane : s.store.channels) pairs += lane.size();
        return static_cast<double>(pairs * sizeof(dsp::PeakPair)) / 1e6;
    };
    for (double t = 0; t < wall + every / 2; t += every) {
        std::this_thread::sleep_until(t0 + std::chrono::duration<double>(t));
        const double recorded = static_cast<double>(write_pos.load()) / (8.0 * kRate * 3600);
        if (readings) readings->push_back({recorded, resident_bytes() / 1e6});
        const struct mallinfo2 heap = ::mallinfo2();
        std::fprintf(stderr, "memory: %.3f h, %.1f MB (%.1f; %.1f, %.2f)\n",
                     static_cast<double>(write_pos.load()) / (8.0 * kRate * 3600), resident_bytes() / 1e6,
                     static_cast<double>(heap.uordblks + heap.hblkhd) / 1e6, store_mb(view->work_peaks),
                     store_mb(view->overview_peaks));
    }
    running->store(false);
    scans_stop.request_stop();
    for (auto& t : threads) t.join();
    ::close(fd);
    std::fprintf(stderr, "memory: %zu markers at the end\n", markers->snapshot()->size());
    fs::remove(raw);
    fs::remove(dir / "session_work.wpk");
    fs::remove(dir / "session_overview.opk");
    return 0;
}

// ---- in-process benchmark: resident memory while recording ----------------------------------

// Two hours of a stereo 48 kHz recording at 240 times real time (half a
// minute of wall time), with everything that follows a recording in the
// main program: UI timer, live scroller, both peak builders (the work store
// within the program's own limit), live silence markers and the live block
// scan. Counters: resident MB after the first and after the second hour, and
// the growth over the second hour, when every cache has reached its size.
// The raw file (about 2.8 GB) lies in the temporary folder while it runs.
void BM_ResidentMemoryWhileRecording(benchmark::State& state) {
    for (auto _ : state) {
        const fs::path dir = fs::temp_directory_path() / ("bench_memory_" + std::to_string(::getpid()));
        std::vector<MemorySample> readings;
        const auto t0 = Clock::now();
        if (memory(dir, 2.0, 240.0, std::nullopt, true, 1.0, &readings) != 0 || readings.empty()) {
            state.SkipWithError("memory run");
            fs::remove_all(dir);
            return;
        }
        state.SetIterationTime(seconds_since(t0));
        fs::remove_all(dir);
        auto at = [&](double h) {
            for (const MemorySample& r : readings)
                if (r.hours >= h) return r.resident_mb;
            return readings.back().resident_mb;
        };
        state.counters["rss_1h_mb"] = at(1.0);
        state.counters["rss_2h_mb"] = readings.back().resident_mb;
        state.counters["growth_2nd_hour_mb"] = readings.back().resident_mb - at(1.0);
        state.counters["work_cache_mb"] = static_cast<double>(peaks::kWorkPeakCacheBytes) / 1e6;
    }
}
BENCHMARK(BM_ResidentMemoryWhileRecording)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---- in-process benchmarks: one UI tick ---------------------------------------------------

// The view state of a stereo recording of `hours` at 48 kHz: both stores
// hold every peak, as the builders leave them, and 500 markers.
struct TickRig {
    std::shared_ptr<run_state::ViewState> view = std::make_shared<run_state::ViewState>();
    std::shared_ptr<scans::MemoryMarkers> markers;
    std::uint64_t total;
    fs::path dir = fs::temp_directory_path() / ("bench_ui_tick_" + std::to_string(::getpid()));

    TickRig(double hours, std::uint32_t width) : total(static_cast<std::uint64_t>(hours * 3600 * kRate)) {
        fs::create_directories(dir);
        const std::uint64_t spp = peaks::work_samples_per_peak(kRate);
        auto fill = [&](peaks::LockedPeakStore& s, std::uint64_t per_peak) {
            std::lock_guard lock(s.mutex);
            s.store = peaks::empty_peak_store(2, per_peak);
            const std::uint64_t n = total / per_peak;
            for (auto& lane : s.store.channels) {
                lane.resize(n);
                for (std::uint64_t i = 0; i < n; ++i) {
                    const float v = 0.1f + 0.8f * static_cast<float>((i * 2654435761u) % 1000) / 1000.0f;
                    lane[i] = {-v, v};
                }
            }
        };
        fill(view->work_peaks, spp);
        fill(view->overview_peaks, peaks::kOverviewSamplesPerPeak);
        std::vector<settings::Marker> m;
        for (std::uint64_t i = 0; i < 500; ++i)
            m.push_back({i + 1, static_cast<settings::MarkerType>(i % 8), total / 500 * i, std::nullopt, std::nullopt,
                         std::nullopt});
        markers = std::make_shared<scans::MemoryMarkers>(m);
        view->wave_width.store(width);
        view->overview_width.store(width);
        view->detail_lane_height.store(140);
    }
    ~TickRig() { fs::remove_all(dir); }

    // An overview pass over the whole recording at the overview's width.
    live_view::OverviewColumns::Pass overview_pass() const {
        live_view::OverviewColumns::Pass p;
        p.width = view->overview_width.load();
        p.total = total;
        p.channels = 2;
        return p;
    }

    live_view::UiTimerContext context() {
        live_view::UiTimerContext c;
        c.raw_path = dir / "session.raw";
        c.work_peak_path = dir / "session_work.wpk";
        c.overview_peak_path = dir / "session_overview.opk";
        c.view = view;
        c.running = std::make_shared<std::atomic<bool>>(true);
        c.cleanup_epoch = std::make_shared<std::atomic<std::uint64_t>>(0);
        c.shm = [t = total] {
            live_view::ShmSnapshot s;
            s.valid = true;
            s.channels = 2;
            s.write_pos = t * 8;
            return s;
        };
        c.markers = markers;
        c.sink = std::make_shared<NullSink>();
        c.work_samples_per_peak = peaks::work_samples_per_peak(kRate);
        c.sample_rate = kRate;
        c.free_space = [](const fs::path&) { return std::optional<std::uint64_t>(1ull << 40); };
        return c;
    }
};

// One tick that draws both the detail view (near the live end, moved by a
// little each time so it is drawn anew) and the overview (one second later
// each time).
void BM_UiTick(benchmark::State& state) {
    TickRig rig(static_cast<double>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    auto now = Clock::now();
    live_view::UiTimer timer(rig.context(), now);
    std::uint64_t shift = 0;
    for (auto _ : state) {
        rig.view->view_start_frame.store(rig.total - 4'000'000 - (shift++ % 2) * 1000);
        now += std::chrono::seconds(1);
        timer.tick(now);
    }
    state.counters["details"] = static_cast<double>(timer.posted_details());
}
BENCHMARK(BM_UiTick)->ArgsProduct({{1, 10}, {1920, 3840}})->Unit(benchmark::kMillisecond);

// The overview part alone, as in every second of a running recording: the
// stores grow by one second of peaks between passes.
void BM_OverviewPass(benchmark::State& state) {
    TickRig rig(static_cast<double>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    live_view::OverviewColumns columns;
    live_view::OverviewColumns::Pass p = rig.overview_pass();
    const auto markers = rig.markers->snapshot();
    columns.pass(p, rig.view->overview_peaks, {}, *markers);
    for (auto _ : state) {
        {
            std::lock_guard lock(rig.view->overview_peaks.mutex);
            for (auto& lane : rig.view->overview_peaks.store.channels) lane.push_back({-0.5f, 0.5f});
        }
        p.total += peaks::kOverviewSamplesPerPeak;
        benchmark::DoNotOptimize(columns.pass(p, rig.view->overview_peaks, {}, *markers));
    }
}
BENCHMARK(BM_OverviewPass)->ArgsProduct({{1, 10}, {1920, 3840}})->Unit(benchmark::kMillisecond);

// Reference: the overview folded from every peak on every pass, as it is
// after a change of level (and as every pass would cost without the kept columns).
void BM_OverviewRebuild(benchmark::State& state) {
    TickRig rig(static_cast<double>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    live_view::OverviewColumns columns;
    live_view::OverviewColumns::Pass p = rig.overview_pass();
    const auto markers = rig.markers->snapshot();
    for (auto _ : state) {
        columns.reset();
        benchmark::DoNotOptimize(columns.pass(p, rig.view->overview_peaks, {}, *markers));
    }
}
BENCHMARK(BM_OverviewRebuild)->ArgsProduct({{1, 10}, {1920, 3840}})->Unit(benchmark::kMillisecond);

// How long a scan of a 3 h session (stereo, 48 kHz) takes to end once it is
// asked to stop (the window closing): arg 0 the silence scan, 1 the block
// scan, 2 the conversion of 2,000 block markers. The file is sparse (silence)
// with a tone every 10 s in its first half hour, so the silence scan has
// markers to add before it is stopped; the stop comes after the second
// argument's milliseconds of work (0: no stop, the whole scan is timed).
struct Sparse3h {
    Sparse3h() {
        path = fs::temp_directory_path() / ("tovu_bench_stop_" + std::to_string(::getpid()) + ".raw");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) std::abort();
        const std::uint64_t frames = 3ull * 3600 * kRate;
        if (::ftruncate(fd, static_cast<off_t>(frames * 8)) != 0) std::abort();
        std::vector<float> tone(2 * kRate);
        for (std::size_t f = 0; f < kRate; ++f) tone[2 * f] = tone[2 * f + 1] = 0.5f * std::sin(0.05f * f);
        for (std::uint64_t s = 5; s < 1800; s += 10)
            if (::pwrite(fd, tone.data(), tone.size() * 4, static_cast<off_t>(s * kRate * 8)) < 0) std::abort();
        ::close(fd);
    }
    ~Sparse3h() { fs::remove(path); }
    fs::path path;
};

struct NoTitles final : scans::TitleHooks {
    void add_title_for_start_marker(std::uint64_t, std::uint64_t) override {}
    void sync_titles_with_markers(std::optional<std::pair<std::uint64_t, std::uint64_t>>) override {}
};

struct NoStatus final : scans::ScanStatusSink {
    void silence_scan_busy() override {}
    void silence_scan_result(std::string) override {}
    void block_scan_busy() override {}
    void block_scan_result(std::string) override {}
    void conversion_busy(bool) override {}
    void marker_status(std::string) override {}
    void deselect_marker() override {}
    void refresh_titles() override {}
    bool accepts_tasks() const override { return true; }
};

void BM_ScanStopLatency(benchmark::State& state) {
    static Sparse3h raw;
    const rec::SessionFormat format{kRate, 2};
    for (auto _ : state) {
        auto markers = std::make_shared<scans::MemoryMarkers>();
        if (state.range(0) == 2) {
            std::vector<settings::Marker> blocks;
            for (int i = 0; i < 2000; ++i) {
                settings::Marker m;
                m.id = 1'000'000 + static_cast<std::uint64_t>(i);
                m.marker_type = settings::MarkerType::Block;
                m.position_samples = static_cast<std::uint64_t>(i) * 5 * kRate + kRate;
                blocks.push_back(m);
            }
            markers = std::make_shared<scans::MemoryMarkers>(blocks);
        }
        std::atomic<bool> ended{false};
        std::jthread job([&](std::stop_token stop) {
            NoTitles titles;
            NoStatus status;
            switch (state.range(0)) {
                case 0:
                    scans::scan_raw_for_silence(raw.path, *markers, format, stop);
                    break;
                case 1:
                    scans::scan_blocks(raw.path, *markers, format, stop);
                    break;
                default:
                    scans::convert_block_boundaries(scans::boundary_marker_ids(*markers->snapshot()), raw.path,
                                                    *markers, format, titles, status, stop);
            }
            ended = true;
        });
        const auto started = Clock::now();
        if (state.range(1) == 0) {  // the whole scan, for comparison
            job.join();
            state.SetIterationTime(seconds_since(started));
            state.counters["markers_kept"] = static_cast<double>(markers->snapshot()->size());
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(1)));
        const bool early = ended.load();
        const auto asked = Clock::now();
        job.request_stop();
        job.join();
        state.SetIterationTime(seconds_since(asked));
        state.counters["ended_before_stop"] = early ? 1 : 0;
        state.counters["markers_kept"] = static_cast<double>(markers->snapshot()->size());
        state.counters["ran_s"] = seconds_since(started);
    }
}
BENCHMARK(BM_ScanStopLatency)
    ->ArgsProduct({{0, 1, 2}, {1500}})
    ->Args({1, 0})
    ->Args({1, 159000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make-raw" && argc == 5) return make_raw(argv[2], std::stod(argv[3]), std::stoul(argv[4]));
    if (mode == "catch-up" && argc >= 6)
        return catch_up(argv[2], argv[3], std::stoul(argv[4]), std::stoull(argv[5]),
                        argc > 6 ? std::optional<std::uint64_t>(std::stoull(argv[6])) : std::nullopt);
    if (mode == "silence-scan" && argc == 4) return silence_scan(argv[2], std::stoul(argv[3]));
    if (mode == "live-blocks" && argc >= 3) return live_blocks(argv[2], argc < 4 || std::string(argv[3]) != "0");
    if (mode == "memory" && argc >= 3)
        return memory(argv[2], argc > 3 ? std::stod(argv[3]) : 3.0, argc > 4 ? std::stod(argv[4]) : 10.0,
                      argc > 5 ? std::optional<std::uint64_t>(std::stoull(argv[5]) << 20) : std::nullopt,
                      argc > 6 ? std::string(argv[6]) != "0" : true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
