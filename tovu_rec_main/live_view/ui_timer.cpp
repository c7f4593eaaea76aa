#include "live_view/ui_timer.hpp"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <mutex>
#include <thread>

#include "live_view/view_math.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::live_view {

namespace {

constexpr const char* kTarget = "tovu_rec_main::ui_timer";
constexpr auto kTick = std::chrono::milliseconds(50);
constexpr auto kDetailEvery = std::chrono::milliseconds(50);
constexpr auto kOverviewEvery = std::chrono::seconds(1);
constexpr auto kHealthEvery = std::chrono::seconds(2);
constexpr std::uint32_t kStuckTicks = 30;
// How much faster than real time a device may take samples, and how far
// ahead (in seconds) its buffer may be, before it counts as playing nothing.
constexpr double kPlayRateTolerance = 1.25;
constexpr double kPlayLeadSecs = 1.0;

// Stores min(current, limit) unless a newer value written meanwhile is
// already smaller.
std::uint64_t clamp_start(std::atomic<std::uint64_t>& start, std::uint64_t limit) {
    std::uint64_t v = start.load();
    while (v > limit && !start.compare_exchange_weak(v, limit)) {
    }
    return std::min(v, limit);
}

// How many of the work peaks the view [start, start + span) needs the store
// holds or held (the builder appends them in order, so this only grows while
// the view stays): a review's peaks are built after its first picture.
std::uint64_t peaks_in_view(const peaks::LockedPeakStore& store, std::uint64_t spp, std::uint64_t start,
                            std::uint64_t span) {
    const std::uint64_t m = std::max<std::uint64_t>(spp, 1);
    const std::uint64_t first = start / m;
    const std::uint64_t last = (start + span) / m + ((start + span) % m != 0);
    std::lock_guard lock(store.mutex);
    const dsp::PeakStore& s = store.store;
    const std::uint64_t built = s.channels.empty() ? 0 : s.cache_start + s.channels[0].size();
    return std::min(built, last) > first ? std::min(built, last) - first : 0;
}

}  // namespace

ShmSnapshot shm_snapshot(const audio::ShmMapping& shm) {
    ShmSnapshot s;
    if (shm.length() < audio::kAudioShmHeaderSize) return s;
    const audio::AudioShmStatus st = audio::read_audio_shm_status(shm);
    s.valid = st.valid;
    s.channels = st.channels == 0 ? 1 : st.channels;
    s.sample_rate = st.sample_rate;
    s.recording = st.recording;
    s.write_errors = st.write_error_count;
    s.stalls = st.gap_count;
    s.short_seconds = st.short_seconds;
    s.overruns = st.overrun_count;
    s.input_missing = st.input_missing;
    s.gap_ms = st.gap_ms;
    s.input = audio::read_input_fault(shm);
    const audio::ShmStreamPosition pos = audio::read_stream_position(shm.header());
    s.write_pos = pos.write_pos;
    s.file_start = pos.file_start;
    return s;
}

namespace {

struct FolderProblem {
    fs::path folder;
    std::string cause;
};

// Why no new files can be made in `folder` (a file system mounted read-only,
// a folder without write permission) or, while it does not exist yet, in the
// nearest folder above it that exists and would have to hold it; none when
// files can be made there.
std::optional<FolderProblem> folder_write_problem(fs::path folder) {
    std::error_code ec;
    while (!fs::exists(folder, ec) && folder.has_parent_path() && folder.parent_path() != folder)
        folder = folder.parent_path();
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0)
        return FolderProblem{folder, "schreibgeschützt eingehängt"};
    if (::access(folder.c_str(), W_OK) == 0) return std::nullopt;
    const int err = errno;
    if (err == EACCES || err == EPERM) return FolderProblem{folder, "keine Schreibrechte"};
    if (err == EROFS) return FolderProblem{folder, "schreibgeschützt eingehängt"};
    return std::nullopt;
}

}  // namespace

UiTimer::UiTimer(UiTimerContext context, Clock::time_point start)
    : c_(std::move(context)),
      last_detail_post_(start - std::chrono::milliseconds(63)),
      last_overview_post_(start - std::chrono::milliseconds(50)),
      last_health_check_(start) {
    if (!c_.free_space) c_.free_space = [](const fs::path& p) { return free_disk_space(p); };
}

void UiTimer::follow_recording_start(const ShmSnapshot& s, bool capture_gone) {
    const bool recording = s.recording && !capture_gone;
    // A new recording starts: what the capture counted before it belongs to
    // the recordings before (said while they were the last), not to this one.
    if (recording && stopped_snapshot_) {
        loss_baseline_ = {stopped_snapshot_->write_errors, stopped_snapshot_->stalls, stopped_snapshot_->short_seconds,
                          stopped_snapshot_->gap_ms};
        take_loss_baseline_ = false;
        overrun_baseline_ = stopped_snapshot_->overruns;
        last_write_errors_.reset();
        resumed_at_errors_.reset();
    }
    if (recording)
        stopped_snapshot_.reset();
    else
        stopped_snapshot_ = s;
}

void UiTimer::check_health(Clock::time_point now, const ShmSnapshot& s, const std::optional<std::string>& broke_off) {
    last_health_check_ = now;
    // A counter below the baseline belongs to another capture's memory: its
    // count starts there.
    if (!overrun_baseline_ || s.overruns < *overrun_baseline_) overrun_baseline_ = s.overruns;
    // Losses count from the deleted recording's on; a count below that
    // belongs to another capture's memory, which counts from 0.
    if (take_loss_baseline_) {
        loss_baseline_ = {s.write_errors, s.stalls, s.short_seconds, s.gap_ms};
        take_loss_baseline_ = false;
    }
    const auto since_baseline = [](std::uint32_t count, std::uint32_t& baseline) {
        if (count < baseline) baseline = 0;
        return count - baseline;
    };
    const std::uint32_t write_errors = since_baseline(s.write_errors, loss_baseline_.write_errors);
    HealthCounters h;
    h.write_errors = write_errors;
    // While recording, a failing raw file counts errors with every block it
    // cannot take: a count that stood still since the last check means the
    // file takes data again. Another capture's memory starts its own count.
    // That stays true after a stop, until the count moves again. Without a
    // recording nothing is written: a count that stands is of the past
    // (this window may have been started after the errors).
    if (resumed_at_errors_ != write_errors) resumed_at_errors_.reset();
    if (!broke_off && write_errors != 0 && last_write_errors_ == write_errors) resumed_at_errors_ = write_errors;
    h.writing_resumed = write_errors != 0 && resumed_at_errors_ == write_errors;
    last_write_errors_ = write_errors;
    h.stalls = since_baseline(s.stalls, loss_baseline_.stalls);
    h.short_seconds = since_baseline(s.short_seconds, loss_baseline_.short_seconds);
    // A capture that broke off left its header saying that it records and
    // what became of its input device: neither is true any more. Nor is the
    // input device's of a capture that was ended.
    const bool capture_runs = !broke_off && (!c_.capture_running || c_.capture_running());
    h.input_missing = (c_.capture_seen ? c_.capture_seen->input_missing.load() : s.input_missing) && capture_runs;
    h.nothing_arrives = c_.capture_seen && capture_runs && !h.input_missing && c_.capture_seen->stalled.load() &&
                        c_.capture_seen->input_fault.load() == audio::InputFault::None;
    if (capture_runs && (s.input.fault == audio::InputFault::Silent || s.input.fault == audio::InputFault::Ended)) {
        h.input_silent = true;
        h.input_device = s.input.device;
    }
    // The capture counts the missing time of the current (or last) recording.
    h.gap_ms = since_baseline(s.gap_ms, loss_baseline_.gap_ms);
    // A capture whose channels were changed records a new raw file in its new
    // format; this run goes on reading it in the format it started with.
    if (c_.channels != 0 && s.valid && s.sample_rate != 0 && capture_runs &&
        (s.channels != c_.channels || s.sample_rate != c_.sample_rate))
        h.format_change = HealthCounters::FormatChange{s.channels, s.sample_rate, c_.channels, c_.sample_rate};
    // Once the raw file holds another format, nothing reads it any more; the
    // banner says so for as long as this run lasts.
    if (c_.raw_format && c_.raw_format->refusal()) {
        const auto m = c_.raw_format->mismatch();
        if (!h.format_change) {
            // What the capture records in now, where it is known: once it is
            // back at this window's format (in a file still not this
            // window's), only that it records into a new file.
            SessionFormat now = m && m->capture ? *m->capture : SessionFormat{0, 0};
            if (capture_runs && s.valid && s.channels != 0 && s.sample_rate != 0) {
                now.sample_rate = s.sample_rate;
                now.channels = static_cast<std::uint16_t>(s.channels);
            }
            if (now.channels == c_.channels && now.sample_rate == c_.sample_rate) now = {0, 0};
            h.format_change = HealthCounters::FormatChange{now.channels, now.sample_rate, c_.channels, c_.sample_rate};
        }
        h.format_change->refused = true;
    }
    h.overrun_delta = s.overruns - *overrun_baseline_;
    h.recording = s.recording && !broke_off;
    if (broke_off != dismissed_broke_off_) h.broke_off_at = broke_off;
    std::error_code ec;
    const fs::path folder = fs::is_directory(c_.raw_path, ec) ? c_.raw_path : c_.raw_path.parent_path();
    if (!folder.empty()) h.free_bytes = c_.free_space(folder);
    // The folder a live session records into, and the folders it would be
    // made in, must take files; a reviewed folder may well be read-only.
    if ((c_.live || h.write_errors != 0) && !folder.empty()) {
        if (auto problem = folder_write_problem(folder)) {
            h.folder = problem->folder.string();
            h.folder_cause = std::move(problem->cause);
            h.folder_read_only = true;
        }
    }
    h.bytes_per_second = std::uint64_t{s.channels} * c_.sample_rate * 4;
    std::string text = health_text(h);
    if (text == last_health_text_) return;
    if (!text.empty()) log::warn(kTarget, "[health] {}", text);
    last_health_text_ = text;
    c_.sink->apply_health_text(std::move(text));
}

void UiTimer::cleanup_reset(std::uint64_t epoch) {
    seen_epoch_ = epoch;
    overview_.reset();
    // A new capture or a deleted recording: overruns and losses count from
    // the next check.
    overrun_baseline_.reset();
    take_loss_baseline_ = true;
    last_write_errors_.reset();
    resumed_at_errors_.reset();
    // A deleted recording takes its break-off along; a new capture clears it.
    dismissed_broke_off_ = c_.capture_broke_off ? c_.capture_broke_off() : std::nullopt;
    reset_pending_ = true;
    reset_write_pos_ = c_.shm().write_pos;
    known_total_ = 0;
    detail_key_ = DetailKey{};  // drawn anew once there is a length again
    c_.view->total_frames.store(0);
    c_.view->view_limit_frames.store(0);
    c_.view->view_start_frame.store(0);
    c_.sink->apply_view_reset();
    log::info(kTarget, "[ui_timer] Cleanup-Epoch {} – Anzeigen zurückgesetzt", epoch);
}

void UiTimer::tick(Clock::time_point now) {
    run_state::ViewState& v = *c_.view;
    c_.sink->request_view_size();
    if (const std::uint64_t epoch = c_.cleanup_epoch->load(); epoch != seen_epoch_) cleanup_reset(epoch);
    const ShmSnapshot shm = c_.shm();
    const std::optional<std::string> broke_off = c_.capture_broke_off ? c_.capture_broke_off() : std::nullopt;
    if (!broke_off) dismissed_broke_off_.reset();
    follow_recording_start(shm, broke_off.has_value());
    if (now - last_health_check_ >= kHealthEvery) check_health(now, shm, broke_off);

    // Positions.
    const std::uint64_t channels = std::max<std::uint16_t>(shm.channels, 1);
    const std::uint64_t write_pos = shm.write_pos;
    if (reset_pending_) {
        if (write_pos == reset_write_pos_) return;
        reset_pending_ = false;
    }
    if (write_pos % 4 != 0) {
        // Logged once per misaligned position, not twenty times a second.
        if (misaligned_logged_ != write_pos) {
            log::error(kTarget, "[position] SHM write_pos {} not aligned to f32 boundary — data corruption likely",
                       write_pos);
            misaligned_logged_ = write_pos;
        }
    } else {
        misaligned_logged_.reset();
    }
    // The current raw file's audio: the stream before its start went to the
    // files set aside for another format.
    std::uint64_t total = (write_pos - std::min(shm.file_start, write_pos)) / 4 / channels;
    std::error_code ec;
    const std::uintmax_t raw_size = fs::file_size(c_.raw_path, ec);
    if (!ec) total = std::max<std::uint64_t>(total, raw_size / (channels * 4));
    // The capture publishes a new file's start before its channels and rate:
    // in the tick that sees the start move, those may still be the old
    // file's, so the length known stays for that tick.
    const bool file_begun = seen_file_start_ && *seen_file_start_ != shm.file_start;
    seen_file_start_ = shm.file_start;
    if (c_.raw_format && shm.valid) c_.raw_format->note_capture(shm.file_start, shm.channels, shm.sample_rate);
    const bool refused = c_.raw_format && c_.raw_format->refused();
    // A capture recording at another rate than this run reads the session
    // with: its frames are not this run's. The recording this run knows keeps
    // its length (the banner asks for the restart) instead of growing by
    // frames of another length.
    const bool other_rate = c_.channels != 0 && shm.valid && shm.sample_rate != 0 && shm.sample_rate != c_.sample_rate;
    if (file_begun || other_rate || refused)
        total = known_total_;
    else
        known_total_ = total;
    v.total_frames.store(total);
    if (total == 0) return;
    v.view_limit_frames.store(total);

    const std::uint32_t width = effective_width(v.wave_width.load());
    const std::uint64_t fpp =
        detail_frames_per_column(c_.sample_rate, width, v.detail_zoom.load(), c_.work_samples_per_peak);
    const std::uint64_t span = width * fpp;
    const std::uint64_t view_start = clamp_start(v.view_start_frame, total > span ? total - span : 0);

    const auto markers = c_.markers->snapshot();
    if (markers != hashed_snapshot_) {
        hash_ = marker_hash(*markers);
        hashed_snapshot_ = markers;
    }

    // Detail view.
    const bool db = v.db_scale.load();
    const DetailKey key{view_start,
                        total,
                        fpp,
                        channels,
                        hash_,
                        peaks_in_view(v.work_peaks, c_.work_samples_per_peak, view_start, span),
                        width,
                        v.detail_lane_height.load(),
                        static_cast<std::uint8_t>(db)};
    if (now - last_detail_post_ >= kDetailEvery && key != detail_key_) {
        DetailRequest r;
        r.view_start = view_start;
        r.total = total;
        r.frames_per_pixel = fpp;
        r.span = span;
        r.width = width;
        r.lane_height = key.lane_height;
        r.channels = channels;
        r.sample_rate = c_.sample_rate;
        r.db_scale = db;
        c_.sink->apply_detail_view(
            build_detail_view(r, v.work_peaks, c_.work_peak_path, c_.work_samples_per_peak, *markers));
        last_detail_post_ = now;
        detail_key_ = key;
        ++posted_details_;
    }

    // Overview.
    if (now - last_overview_post_ >= kOverviewEvery) {
        if (v.overview_enabled.load()) {
            OverviewColumns::Pass p;
            p.width = v.overview_width.load();
            p.total = total;
            p.channels = channels;
            p.sample_rate = c_.sample_rate;
            p.detail_start = view_start;
            p.detail_span = span;
            p.db_scale = db;
            if (auto o = overview_.pass(p, v.overview_peaks, c_.overview_peak_path, *markers))
                c_.sink->apply_overview_view(std::move(*o));
        }
        last_overview_post_ = now;
    }

    if (v.playback_active.load())
        follow_playback_state(now);
    else
        play_started_.reset();
}

void UiTimer::follow_playback_state(Clock::time_point now) {
    run_state::ViewState& v = *c_.view;
    std::unique_lock lock(v.playback.mutex);
    audio::AudioPlayer& player = v.playback.player;
    const std::uint64_t ch = std::max<std::uint64_t>(player.state->channels.load(), 1);
    const std::uint64_t played = player.state->position.load() / ch;
    const std::uint64_t length = player.state->total.load() / ch;
    const bool playing = player.playing && player.playing->load();
    if (!play_started_) play_started_ = now;
    bool stuck = false;
    if (played == last_play_pos_) {
        stuck = ++play_stall_ticks_ >= kStuckTicks;
    } else {
        last_play_pos_ = played;
        play_stall_ticks_ = 0;
    }
    // A device that takes the samples much faster than they last plays
    // nothing that can be heard (ALSA's null device, a file): with its
    // buffer filled at the start it is never more than a second ahead.
    const double elapsed = std::chrono::duration<double>(now - *play_started_).count();
    const double rate = static_cast<double>(std::max<std::uint64_t>(player.state->sample_rate.load(), 1));
    const bool racing = static_cast<double>(played) > rate * (elapsed * kPlayRateTolerance + kPlayLeadSecs);
    std::optional<std::string> failure = player.state->error();
    if (failure) {
        failure = "Wiedergabe-Fehler: " + *failure;
    } else if (racing) {
        failure = std::string(
            "Wiedergabe-Fehler: Das Ausgabegerät nimmt den Ton schneller an, als er abläuft – es gibt nichts "
            "hörbar aus. Ausgabegerät in den Einstellungen prüfen.");
    }
    if (failure || !playing || stuck || (length >= 1 && played >= length)) {
        if (failure && player.stream) {
            player.playing->store(false);
            player.stream.reset();
        }
        v.playback_active.store(false);
        play_stall_ticks_ = 0;
        last_play_pos_ = 0;
        play_started_.reset();
        lock.unlock();
        if (failure) {
            log::error(kTarget, "[playback] {}", *failure);
            c_.sink->apply_playback_failure(std::move(*failure));
        } else {
            c_.sink->apply_playback_end();
        }
        return;
    }
    std::uint64_t position;
    {
        std::lock_guard skips(v.skip_mutex);
        position = playback_recording_position(v.playback_start_frame.load(), played, v.skip_ranges);
    }
    lock.unlock();
    c_.sink->apply_playback_tick(position);
}

void run_ui_timer(UiTimerContext context) {
    const auto running = context.running;
    auto next = UiTimer::Clock::now();
    UiTimer timer(std::move(context), next);
    while (running->load()) {
        next += kTick;
        std::this_thread::sleep_until(next);
        const auto now = UiTimer::Clock::now();
        if (now > next + kTick) next = now;  // a late tick is not made up
        timer.tick(now);
    }
}

std::pair<std::uint32_t, std::uint32_t> view_size_from_window(double wave_a_width, double wave_c_lane_height) {
    return {effective_width(round_px(wave_a_width)), std::clamp<std::uint32_t>(round_px(wave_c_lane_height), 40, 4000)};
}

OverviewPlacement place_overview(const OverviewData& d, double wave_b_width) {
    OverviewPlacement p;
    p.width = effective_width(round_px(wave_b_width));
    const double owf = p.width;
    const double s = static_cast<double>(std::max<std::uint64_t>(d.overview_span, 1));
    auto x = [&](std::uint64_t f) { return static_cast<float>(static_cast<double>(f) / s * owf); };
    p.viewport_x = x(d.detail_start);
    p.viewport_width = std::max(x(d.detail_span), 2.0f);
    for (const auto& m : d.marks) p.mark_x.push_back(x(m.position));
    for (const auto& b : d.bands) {
        p.band_x.push_back(x(b.start));
        p.band_end_x.push_back(x(b.end));
    }
    return p;
}

}  // namespace tovu::rec::live_view
