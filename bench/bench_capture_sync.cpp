// What it costs the capture program to bring session.raw to the disk while
// it records: the real audio thread records its test tone (2 channels,
// 48 kHz, 32-bit float) into a real session.raw on the disk of the temporary
// folder, once without syncs and once with the syncer at the period given
// (in seconds of the recording). The recording runs `speed` times faster
// than real time on a clock of its own, the syncer's period shortened by the
// same factor, so every second of audio brings the same writes and syncs as
// in real time; the file is cut back to nothing every 256 MB so the disk
// never fills.
//
// Counters:
//   cpu_pct        the process's processor time per second of audio, in
//                  percent of one processor (what the recording costs in
//                  real time)
//   cycle_max_us   the longest cycle of the audio thread (from its wake-up
//                  to its next sleep), against its budget of 5000 us
//   cycle_p999_us  the cycle that 99.9 % of the cycles stay below
//   over_budget    cycles longer than 5000 us
//   syncs          syncs of the raw file
//   load_avg       the machine's load average over the last minute at the end
//
// Environment: TOVU_BENCH_HOURS (hours of audio, default 3) and
// TOVU_BENCH_SPEED (default 60).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_thread.hpp"
#include "audio/capture_state.hpp"
#include "audio/raw_file.hpp"
#include "audio/raw_sync.hpp"
#include "common/clock.hpp"
#include "tovu/audio/audio_shm.hpp"

using namespace tovu;
using namespace std::chrono_literals;

namespace {

using RealClock = std::chrono::steady_clock;

double env_or(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : fallback;
}

// Time `speed` times faster than the monotonic clock; it notes how long the
// audio thread worked between its sleeps.
class FastClock final : public verazed::Clock {
public:
    FastClock(double speed, std::size_t cycles) : speed_(speed) { work_us.reserve(cycles + 16); }
    verazed::SteadyTime now() override {
        return start_ + std::chrono::duration_cast<RealClock::duration>((RealClock::now() - start_) * speed_);
    }
    void sleep_until(verazed::SteadyTime t) override {
        const auto real_now = RealClock::now();
        if (awake_ && work_us.size() < work_us.capacity())
            work_us.push_back(float(std::chrono::duration<double, std::micro>(real_now - woke_).count()));
        std::this_thread::sleep_until(start_ + std::chrono::duration_cast<RealClock::duration>((t - start_) / speed_));
        woke_ = RealClock::now();
        awake_ = true;
    }
    std::vector<float> work_us;

private:
    const RealClock::time_point start_ = RealClock::now();
    const double speed_;
    RealClock::time_point woke_{};
    bool awake_ = false;
};

double cpu_seconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return secs(u.ru_utime) + secs(u.ru_stime);
}

// state.range(0): the sync period in ms of the recording, 0 for none.
void BM_RecordingWithSyncs(benchmark::State& state) {
    const double hours = env_or("TOVU_BENCH_HOURS", 3.0);
    const double speed = env_or("TOVU_BENCH_SPEED", 60.0);
    const auto period_ms = state.range(0);
    const auto secs = std::uint64_t(hours * 3600.0);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tovu_bench_sync_" + std::to_string(::getpid()));
    const std::string shm_name = "tovu_bench_sync_" + std::to_string(::getpid());

    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        auto shm = audio::recreate_audio_shm(audio::kCaptureShmSize, shm_name);
        if (!shm) {
            state.SkipWithError("shared memory");
            return;
        }
        auto mapping = std::make_shared<audio::ShmMapping>(std::move(*shm));
        audio::write_audio_shm_header(*mapping, audio::AudioShmHeaderValues{.sample_rate = 48000, .recording = 1});
        auto prepared = verazed::prepare_raw_file(dir, settings::RawSessionFormat{2, 48000}, mapping->header());
        auto raw = std::make_shared<verazed::RawRecorder>(std::move(prepared.recorder));
        std::shared_ptr<verazed::RawSyncer> syncer;
        if (period_ms > 0) {
            syncer = std::make_shared<verazed::RawSyncer>(dir, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                                   std::chrono::milliseconds(period_ms) / speed));
            syncer->start();
            raw->sync_through(syncer);
        }
        auto clock = std::make_shared<FastClock>(speed, std::size_t(secs * 200));
        auto shared = std::make_shared<verazed::CaptureShared>();

        // Keeps the file small: cut back to nothing every 256 MB.
        std::atomic<bool> done{false};
        std::thread trimmer([&] {
            const auto path = raw->path();
            while (!done.load()) {
                std::error_code ec;
                if (std::filesystem::file_size(path, ec) > (256u << 20)) std::filesystem::resize_file(path, 0, ec);
                std::this_thread::sleep_for(100ms);
            }
        });

        const double cpu_before = cpu_seconds();
        std::thread audio([&] {
            verazed::run_audio_thread(verazed::AudioThreadContext{
                .shared = shared,
                .shm = mapping,
                .device = nullptr,
                .raw = raw,
                .selection = {0, 1},
                .clock = clock,
                .recording = true,
                .test_mode = true,
                .test_secs = secs,
            });
        });
        audio.join();
        if (syncer) (void)syncer->stop_for(60s);
        const double cpu = cpu_seconds() - cpu_before;
        done = true;
        trimmer.join();

        std::vector<float> work = clock->work_us;
        std::sort(work.begin(), work.end());
        state.counters["cpu_pct"] = 100.0 * cpu / double(secs);
        state.counters["cycle_max_us"] = work.empty() ? 0.0 : work.back();
        state.counters["cycle_p999_us"] = work.empty() ? 0.0 : work[work.size() * 999 / 1000];
        state.counters["over_budget"] = double(work.end() - std::upper_bound(work.begin(), work.end(), 5000.0f));
        state.counters["syncs"] = syncer ? double(syncer->syncs()) : 0.0;
        state.counters["sync_failures"] = syncer ? double(syncer->failures()) : 0.0;
        state.counters["audio_h"] = hours;
        double load[1] = {0.0};
        if (::getloadavg(load, 1) == 1) state.counters["load_avg"] = load[0];

        syncer.reset();
        raw.reset();
        audio::unlink_shm(shm_name);
        std::filesystem::remove_all(dir);
    }
}

}  // namespace

BENCHMARK(BM_RecordingWithSyncs)->Arg(0)->Arg(1000)->Arg(500)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
