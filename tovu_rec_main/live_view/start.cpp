/*
 * Brings up the worker threads behind the live view from one LiveViewStart. start_live_view fills
 * the peak stores first, so the scroller, the UI timer and the two peak builders it then spawns
 * find them loaded; start_live_block_scan is a separate call that adds the block scan. Each thread
 * body owns its parameters, and these lead to shared objects such as the view, the cleanup epoch
 * and the peak stores. The block scan is handed the pool's stop token, the other threads the
 * running flag.
 */
#include "live_view/start.hpp"

#include "live_view/live_scroller.hpp"
#include "live_view/ui_timer.hpp"
#include "live_view/window_wiring.hpp"
#include "peaks/peak_builder.hpp"
#include "scans/block_scan.hpp"
#include "scans/store_marker_port.hpp"
#include "tovu/core/log.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::live_view {

namespace {

constexpr const char* kTarget = "tovu_rec_main";

// Points at one field of the view but shares ownership of the whole ViewState, so a thread that
// holds only a peak store still keeps the entire view alive.
template <class T>
std::shared_ptr<T> member_of(const std::shared_ptr<run_state::ViewState>& view, T run_state::ViewState::*field) {
    return std::shared_ptr<T>(view, &(view.get()->*field));
}

// The work store's memory limit: none when the session sets no budget.
std::optional<std::uint64_t> work_cache_limit(const run_state::SessionInfo& info) {
    return peaks::work_peak_cache_limit(info.peak_cache_budget);
}

}  // namespace

void load_peak_stores(const run_state::SessionInfo& info, run_state::ViewState& view) {
    const std::uint32_t channels = std::max<std::uint16_t>(info.channels, 1);
    auto work = peaks::read_overview_peaks(info.paths.work_peaks, work_cache_limit(info));
    {
        // The file is read before the lock is taken, so other users of the store wait only for the
        // assignment. If reading gives nothing, an empty store with at least one channel takes its
        // place.
        std::lock_guard lock(view.work_peaks.mutex);
        view.work_peaks.store = work ? std::move(*work) : peaks::empty_peak_store(channels, info.work_samples_per_peak);
    }
    // Serves the log line only. At 48000 Hz it is 48000 * 5 / 800 = 300; the lower bound of 1
    // takes effect below 160 Hz.
    const double live_spp = std::max(static_cast<double>(info.sample_rate) * 5.0 / 800.0, 1.0);
    log::info(kTarget, "Work-Peakdatei: spp={} (live_spp={}), cache_budget={} MB", info.work_samples_per_peak, live_spp,
              info.peak_cache_budget / 1048576);
    auto overview = peaks::read_overview_peaks(info.paths.overview_peaks, peaks::kOverviewPeakCacheBytes);
    std::lock_guard lock(view.overview_peaks.mutex);
    view.overview_peaks.store =
        overview ? std::move(*overview) : peaks::empty_peak_store(channels, peaks::kOverviewSamplesPerPeak);
}

void start_live_view(const LiveViewStart& s, tovu::ui::WorkerPool& workers) {
    const run_state::SessionInfo& info = s.info;
    const auto running = run_state::member(s.state, &run_state::SharedState::running);
    const auto epoch = run_state::member(s.state, &run_state::SharedState::cleanup_epoch);
    const auto buffer = run_state::member(s.state, &run_state::SharedState::chunk_buffer);
    const std::uint32_t channels = std::max<std::uint16_t>(info.channels, 1);
    load_peak_stores(info, *s.view);
    if (!info.live) s.poster.post([channels](LiveViewPort& w) { show_review_channels(w, channels); });

    LiveScrollerParams scroller{buffer, s.view, running, channels, 100, info.sample_rate, std::nullopt, epoch};
    // Only a session that is not live gets review parameters; for a live one the field stays
    // nullopt.
    if (!info.live) scroller.review = LiveScrollerParams::Review{info.paths.work_peaks, info.work_samples_per_peak};
    workers.spawn("live_scroller", [p = std::move(scroller)] { run_live_scroller(p); });

    UiTimerContext c;
    c.raw_path = info.paths.raw;
    c.work_peak_path = info.paths.work_peaks;
    c.overview_peak_path = info.paths.overview_peaks;
    c.view = s.view;
    c.running = running;
    c.cleanup_epoch = epoch;
    // Asks the state at every call instead of keeping a mapping. The captured pointer keeps
    // SharedState alive as long as the timer's context.
    c.shm = [state = s.state] {
        return state->audio_shm.with([](const audio::ShmMapping& m) { return shm_snapshot(m); });
    };
    c.markers = std::make_shared<scans::StoreMarkerPort>(s.markers);
    c.sink = std::make_shared<WindowLiveViewSink>(s.poster, s.view);
    c.work_samples_per_peak = info.work_samples_per_peak;
    c.sample_rate = info.sample_rate;
    c.live = info.live;
    // Everything about the running capture is set for a live session only; otherwise these fields
    // keep their defaults.
    if (info.live) {
        c.capture_broke_off = [state = s.state] { return state->capture_broke_off.get(); };
        c.capture_running = [state = s.state] { return state->verazed_pid.load() >= 0; };
        c.channels = static_cast<std::uint16_t>(std::min<std::uint32_t>(info.channels, 0xffff));
        c.raw_format = run_state::member(s.state, &run_state::SharedState::raw_format);
        c.capture_seen = run_state::member(s.state, &run_state::SharedState::capture_seen);
    }
    workers.spawn("ui_timer", [c] { run_ui_timer(c); });

    // Capturing by reference works because the builder runs only inside this function: the init
    // captures below call it on the calling thread, and each worker receives a finished config.
    // The two configs differ in path, store, samples per peak and cache limit, and share the raw
    // file, epoch and running flag.
    auto builder = [&](fs::path peak_path, std::shared_ptr<peaks::LockedPeakStore> store, std::uint64_t spp,
                       std::optional<std::uint64_t> limit) {
        peaks::PeakBuilderConfig config{
            std::move(peak_path),           info.paths.raw, std::move(store), epoch, running, channels, spp,
            std::chrono::milliseconds(200), limit};
        if (info.live) config.refused = [state = s.state] { return state->raw_format.refused().has_value(); };
        return config;
    };
    workers.spawn("overview_peaks",
                  [cfg = builder(info.paths.overview_peaks, member_of(s.view, &run_state::ViewState::overview_peaks),
                                 peaks::kOverviewSamplesPerPeak, peaks::kOverviewPeakCacheBytes)] {
                      peaks::build_peak_file(cfg);
                  });
    workers.spawn("work_peaks",
                  [cfg = builder(info.paths.work_peaks, member_of(s.view, &run_state::ViewState::work_peaks),
                                 info.work_samples_per_peak, work_cache_limit(info))] { peaks::build_peak_file(cfg); });
}

void start_live_block_scan(const LiveViewStart& s, tovu::ui::WorkerPool& workers) {
    scans::LiveBlockScanContext c;
    c.raw_path = s.info.paths.raw;
    c.markers = std::make_shared<scans::StoreMarkerPort>(s.markers);
    c.status = std::make_shared<WindowScanStatus>(s.poster);
    c.live_block_scan = member_of(s.view, &run_state::ViewState::live_block_scan);
    c.format = s.info.format();
    c.cleanup_epoch = run_state::member(s.state, &run_state::SharedState::cleanup_epoch);
    // Looked up at each call, so a refusal that comes after the start is still seen.
    c.refused = [state = s.state] { return state->raw_format.refused().has_value(); };
    workers.spawn("live_blocks", [c](std::stop_token stop) { scans::run_live_block_scan(c, stop); });
}

}  // namespace tovu::rec::live_view
