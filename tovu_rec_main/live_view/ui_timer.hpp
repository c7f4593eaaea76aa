// The UI timer (module "ui_timer"): twenty times a second it turns the shared
// recording state into what the main window shows — the health line, the
// recording length and positions, the detail view and the overview with
// their markers, bands and rulers, and the play head of a running playback.
// It never touches the window: everything goes through a LiveViewSink, whose
// window implementation posts to the UI thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "live_view/view_data.hpp"
#include "run_state/raw_format_guard.hpp"
#include "run_state/shared_state.hpp"
#include "run_state/view_state.hpp"
#include "scans/marker_port.hpp"
#include "tovu/audio/audio_shm.hpp"

namespace tovu::rec::live_view {

// What the timer reads of the capture's shared-memory header, taken under
// the audio_shm lock. For an invalid header: 1 channel, not recording,
// counters 0; the write position is read without that check.
struct ShmSnapshot {
    bool valid = false;
    std::uint16_t channels = 1;     // 0 read as 1
    std::uint32_t sample_rate = 0;  // 0 for an invalid header
    bool recording = false;
    std::uint32_t write_errors = 0;
    std::uint32_t stalls = 0;
    std::uint32_t short_seconds = 0;
    std::uint32_t overruns = 0;
    bool input_missing = false;  // the capture has no input device open
    // What the capture says of its input device, and the milliseconds of
    // recording it delivered nothing in.
    audio::InputFaultView input;
    std::uint32_t gap_ms = 0;
    std::uint64_t write_pos = 0;
    // Where the raw file being recorded begins in the stream (bytes, at most
    // write_pos): what lies before it went to files set aside.
    std::uint64_t file_start = 0;
};
using ShmProbe = std::function<ShmSnapshot()>;

// The snapshot of a mapping (header accessors of the timer).
ShmSnapshot shm_snapshot(const audio::ShmMapping& shm);

// Where the timer's results go. Every call is handed to the UI thread in
// order and does nothing once the window is gone.
class LiveViewSink {
public:
    virtual ~LiveViewSink() = default;
    // Copies the window's wave_a_width and wave_c_lane_height into the view
    // state (view_size_from_window).
    virtual void request_view_size() = 0;
    virtual void apply_health_text(std::string text) = 0;
    // Views B and C as for an empty recording: no lanes, rulers, markers or
    // bands, the positions and the length zeroed.
    virtual void apply_view_reset() = 0;
    // playback_position, running flag and status; follows with the detail view.
    virtual void apply_playback_tick(std::uint64_t position) = 0;
    virtual void apply_playback_end() = 0;
    // The playback failed (the device reported an error, or took the samples
    // faster than it could play them): the play head stops and the text says why.
    virtual void apply_playback_failure(std::string text) {
        (void)text;
        apply_playback_end();
    }
    virtual void apply_detail_view(DetailViewData data) = 0;
    virtual void apply_overview_view(OverviewData data) = 0;
};

struct UiTimerContext {
    std::filesystem::path raw_path;
    std::filesystem::path work_peak_path;
    // The overview's peaks that its store no longer holds are read from here.
    std::filesystem::path overview_peak_path;
    std::shared_ptr<run_state::ViewState> view;
    std::shared_ptr<const std::atomic<bool>> running;
    std::shared_ptr<const std::atomic<std::uint64_t>> cleanup_epoch;
    ShmProbe shm;
    std::shared_ptr<scans::MarkerPort> markers;
    std::shared_ptr<LiveViewSink> sink;
    std::uint64_t work_samples_per_peak = 1;
    std::uint32_t sample_rate = 48000;
    // A live session: the capture records into raw_path's folder, so a folder
    // there that takes no files is named at once.
    bool live = true;
    // Free bytes of the file system holding a folder; none when unknown.
    std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> free_space;
    // When the capture broke off (the local time it was found gone) while no
    // capture is connected again; none otherwise. Unset: no capture to watch.
    std::function<std::optional<std::string>()> capture_broke_off;
    // Whether a capture process runs (started or joined). The header of one
    // that was ended still says what became of its input device. Unset: one
    // runs.
    std::function<bool()> capture_running;
    // The channels the session's raw file is read with (its rate is
    // sample_rate): a capture that records in another format is said. 0: not
    // compared.
    std::uint16_t channels = 0;
    // Whether the raw file is still in the format this run reads (a live
    // session): told where the capture's raw file begins, asked at every
    // health check. Once it refuses, the length of the recording stands.
    std::shared_ptr<run_state::RawFormatGuard> raw_format{};
    // What the capture monitor saw (the state the record button and the
    // status line show); unset: the header's input_missing alone.
    std::shared_ptr<const run_state::CaptureSeen> capture_seen{};
};

class UiTimer {
public:
    using Clock = std::chrono::steady_clock;

    UiTimer(UiTimerContext context, Clock::time_point start);

    // One tick at `now`, without the sleep.
    void tick(Clock::time_point now);

    std::uint64_t posted_details() const { return posted_details_; }
    const OverviewColumns& overview() const { return overview_; }

private:
    void check_health(Clock::time_point now, const ShmSnapshot& s, const std::optional<std::string>& broke_off);
    void follow_recording_start(const ShmSnapshot& s, bool capture_gone);
    void cleanup_reset(std::uint64_t epoch);
    void follow_playback_state(Clock::time_point now);

    UiTimerContext c_;
    OverviewColumns overview_;
    std::string last_health_text_;
    std::optional<std::uint32_t> overrun_baseline_;
    std::optional<std::uint32_t> last_write_errors_;  // write errors seen at the last check
    std::optional<std::uint32_t> resumed_at_errors_;  // the count at which writing was seen working again
    // What the capture's memory had counted of losses when the recording was
    // deleted: they were the deleted recording's and are not shown.
    struct LossCounts {
        std::uint32_t write_errors = 0, stalls = 0, short_seconds = 0, gap_ms = 0;
    } loss_baseline_;
    bool take_loss_baseline_ = false;
    // The previous tick's header, while it said that nothing was recorded:
    // its counts belong to the recordings before the next start.
    std::optional<ShmSnapshot> stopped_snapshot_;
    // The break-off a deleted recording ended with: not said any more.
    std::optional<std::string> dismissed_broke_off_;
    Clock::time_point last_detail_post_;
    Clock::time_point last_overview_post_;
    Clock::time_point last_health_check_;
    struct DetailKey {
        std::uint64_t view_start = 0, total = 0, frames_per_pixel = 0, channels = 0, marker_hash = 0;
        std::uint64_t peaks_in_view = 0;  // work peaks built so far inside the view
        std::uint32_t width = 0, lane_height = 0;
        std::uint8_t db = 2;  // 2: nothing posted yet
        bool operator==(const DetailKey&) const = default;
    } detail_key_;
    std::uint64_t seen_epoch_ = 0;
    std::uint64_t reset_write_pos_ = 0;
    bool reset_pending_ = false;
    // The raw file's start in the stream at the last tick, and the length
    // last followed (kept while the capture records at another rate).
    std::optional<std::uint64_t> seen_file_start_;
    std::uint64_t known_total_ = 0;
    std::optional<std::uint64_t> misaligned_logged_;
    std::optional<Clock::time_point> play_started_;  // first tick that followed the current playback
    std::uint64_t last_play_pos_ = 0;
    std::uint32_t play_stall_ticks_ = 0;
    std::shared_ptr<const std::vector<settings::Marker>> hashed_snapshot_;
    std::uint64_t hash_ = 0;
    std::uint64_t posted_details_ = 0;
};

// Thread body: a tick every 50 ms until `running` is cleared.
void run_ui_timer(UiTimerContext context);

// ---- the window side of the sink (pure rules, used by the window adapter)

// wave_a_width and wave_c_lane_height as the view state keeps them: the
// width rounded, at least 200; the lane height rounded, 40 … 4000.
std::pair<std::uint32_t, std::uint32_t> view_size_from_window(double wave_a_width, double wave_c_lane_height);

// Where the overview's pieces go at the window's overview width.
struct OverviewPlacement {
    std::uint32_t width = 200;  // the overview width (also for the next pass)
    float viewport_x = 0.0f, viewport_width = 2.0f;
    std::vector<float> mark_x;
    std::vector<float> band_x, band_end_x;
};
OverviewPlacement place_overview(const OverviewData& data, double wave_b_width);

}  // namespace tovu::rec::live_view
