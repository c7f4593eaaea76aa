// A UI timer without a window: a sink that records what the window would be
// told, a capture header of the test's own, a raw file and a marker store.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "live_view/ui_timer.hpp"
#include "scans/marker_port.hpp"
#include "test_support/shm_test_support.hpp"
#include "test_support/test_env.hpp"

namespace tovu::rec::live_view::test_support {

// Counts the calls that carry no data and keeps the arguments of the others, in call order within
// each kind; the order between different kinds is not recorded. Nothing is locked, so the timer
// has to tick on the thread that reads the results.
class RecordingSink final : public LiveViewSink {
public:
    void request_view_size() override { ++size_requests; }
    void apply_health_text(std::string text) override { health.push_back(std::move(text)); }
    void apply_view_reset() override { ++resets; }
    void apply_playback_tick(std::uint64_t position) override { ticks.push_back(position); }
    void apply_playback_end() override { ++ends; }
    void apply_detail_view(DetailViewData d) override { details.push_back(std::move(d)); }
    void apply_overview_view(OverviewData o) override { overviews.push_back(std::move(o)); }

    int size_requests = 0, resets = 0, ends = 0;
    std::vector<std::string> health;
    std::vector<std::uint64_t> ticks;
    std::vector<DetailViewData> details;
    std::vector<OverviewData> overviews;
};

// A header of the test's own; the timer reads it as it would the capture's.
struct TimerRig {
    tovu::test::TempDir dir;
    tovu::test::TestShm shm;
    std::shared_ptr<run_state::ViewState> view = std::make_shared<run_state::ViewState>();
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::atomic<std::uint64_t>> epoch = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<scans::MemoryMarkers> markers = std::make_shared<scans::MemoryMarkers>();
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    // Read again at each free_space call, so a test can change it while a timer exists.
    std::optional<std::uint64_t> free_bytes;  // what the file system reports
    // The rig's own clock: it starts at the real time and then moves only through advance, so no
    // test has to sleep.
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    std::uint32_t rate;

    explicit TimerRig(std::uint32_t sample_rate = 48000, std::uint16_t channels = 2)
        : shm(audio::AudioShmHeaderValues{sample_rate, channels, 3, 1, 0}), rate(sample_rate) {}

    audio::AudioShmHeader& header() { return shm.mapping->header(); }
    std::filesystem::path raw() const { return dir.path() / "session.raw"; }
    std::filesystem::path work() const { return dir.path() / "session_work.wpk"; }

    // The free_space callback captures this, so the rig must outlive every timer made from the
    // context and must not be moved meanwhile. View, running flag, epoch, markers and sink are
    // shared with the rig, so changes a test makes to them later reach the timer.
    UiTimerContext context() {
        UiTimerContext c;
        c.raw_path = raw();
        c.work_peak_path = work();
        c.view = view;
        c.running = running;
        c.cleanup_epoch = epoch;
        c.shm = [m = shm.mapping] { return shm_snapshot(*m); };
        c.markers = markers;
        c.sink = sink;
        c.work_samples_per_peak = 200;
        c.sample_rate = rate;
        c.free_space = [this](const std::filesystem::path&) { return free_bytes; };
        return c;
    }
    UiTimer timer() { return UiTimer(context(), now); }
    // Moves the clock first and then ticks exactly once, however long the step. Twenty default
    // calls cover 1 s in 20 ticks; one call with 1000 ms covers the same second in a single tick.
    void advance(UiTimer& t, std::chrono::milliseconds step = std::chrono::milliseconds(50)) {
        now += step;
        t.tick(now);
    }
};

}  // namespace tovu::rec::live_view::test_support
