#include "capture/capture_monitor.hpp"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <thread>

#include "capture/placeholder_ring.hpp"
#include "capture/process.hpp"
#include "tovu/core/log.hpp"

namespace tovu::rec::capture {

namespace {

constexpr std::string_view kTarget = "tovu_rec_main::monitor";
// How long a recording writes nothing before it counts as standing: longer
// than the gaps between the capture's blocks under load.
constexpr auto kStalledAfter = std::chrono::seconds(1);

// The local time of day, "14:03:12".
std::string local_clock_time() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

float larger_ignoring_nan(float a, float b) {
    if (std::isnan(a)) return std::isnan(b) ? 0.0f : b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

}  // namespace

CaptureMonitor::CaptureMonitor(Context ctx, ShmReader& reader) : ctx_(std::move(ctx)), reader_(reader) {}

void CaptureMonitor::run() {
    run_state::SharedState& st = *ctx_.state;
    while (st.running.load()) {
        const bool requested = ctx_.link->reopen_requested.exchange(false);
        const bool reopen = requested || counter_ >= ctx_.reopen_every - 1;
        MonitorUpdate update = cycle(reopen);
        if (ctx_.report) ctx_.report(update);
        // Sleep in slices so a reopen request and the end are noticed early.
        const auto end = std::chrono::steady_clock::now() + ctx_.period;
        while (st.running.load() && !ctx_.link->reopen_requested.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

MonitorUpdate CaptureMonitor::cycle(bool reopen) {
    run_state::SharedState& st = *ctx_.state;

    // Liveness of the known capture; without a known process, of the one
    // holding the work folder's instance lock. A header left by a capture
    // that died still says "recording": it never counts alone.
    const std::int32_t pid = st.verazed_pid.load();
    const bool alive = pid > 0 ? verazed_is_alive(pid) : running_capture_pid().has_value();

    // A capture that has gone: forget it and remove its memory's name.
    // Skipped while the capture control is changing the process; it will see
    // the dead process itself. One that ended in order cleared its header's
    // recording flag first; one whose header still says so broke off.
    std::optional<std::string> broke_off_at;
    if (pid > 0 && !alive) {
        std::unique_lock lock(ctx_.link->process_mutex, std::try_to_lock);
        std::int32_t expected = pid;
        if (lock.owns_lock() && st.verazed_pid.compare_exchange_strong(expected, -1)) {
            const bool was_recording = st.audio_shm.with([](const audio::ShmMapping& shm) {
                return audio::is_capture_audio_shm(shm) && audio::shm_load(shm.header().recording) != 0;
            });
            if (was_recording) {
                broke_off_at = local_clock_time();
                st.capture_broke_off.set(*broke_off_at);
                log::error(kTarget, "Verazed (PID {}) während der Aufnahme beendet – Aufnahme abgebrochen um {}", pid,
                           *broke_off_at);
            } else {
                log::info(kTarget, "Verazed (PID {}) nicht mehr aktiv", pid);
            }
            (void)audio::unlink_own_shm(ctx_.shm_name);
        }
    }

    // A live capture whose memory is not the one followed (a just-started
    // capture, or the stand-by ring still followed): follow it before its
    // header is read, so that no state is taken from a memory left behind.
    if (alive && shm_identity(ctx_.shm_name) != shm_identity(*st.audio_shm.current())) reopen = true;

    // Every few cycles, and whenever the followed memory is not the live
    // capture's: look whether a new capture memory replaced the followed one.
    if (reopen) {
        reopen_check();
        counter_ = 0;
    } else {
        ++counter_;
    }

    // What the current mapping's header says.
    struct HeaderView {
        bool valid;
        bool recording;
        std::uint16_t channels;
        std::uint32_t sample_rate;
        audio::InputFaultView input;
        bool input_missing;
        std::uint64_t write_pos;
        std::uint32_t write_errors;
    };
    HeaderView hv = st.audio_shm.with([](const audio::ShmMapping& shm) {
        if (!audio::is_capture_audio_shm(shm))
            return HeaderView{false, false, std::uint16_t{0}, 0u, {}, false, std::uint64_t{0}, 0u};
        const audio::AudioShmHeader& h = shm.header();
        return HeaderView{true,
                          audio::shm_load(h.recording) != 0,
                          audio::shm_load(h.channels),
                          audio::shm_load(h.sample_rate),
                          audio::read_input_fault(shm),
                          audio::shm_load(h.input_missing) != 0,
                          audio::shm_load(h.write_pos, std::memory_order_acquire),
                          audio::shm_load(h.write_error_count)};
    });
    MonitorUpdate out;
    out.connected = hv.valid && alive;
    out.recording = out.connected && hv.recording;
    out.stereo = hv.channels >= 2;
    out.broke_off_at = std::move(broke_off_at);
    // A capture is there again: what broke off before is no longer the news.
    if (out.connected) st.capture_broke_off.clear();
    if (out.connected) {
        out.input_fault = hv.input.fault;
        out.input_device = std::move(hv.input.device);
        out.input_missing = hv.input_missing;
    }
    // A recording writes while it has a device open that is not at fault and
    // the ring's write position moves (the capture writes every block it
    // gets to its file and the ring alike).
    const auto now = std::chrono::steady_clock::now();
    const bool moved = last_write_pos_ != hv.write_pos;
    last_write_pos_ = hv.write_pos;
    const bool writes_now = !out.input_missing && out.input_fault == audio::InputFault::None && moved;
    if (!out.recording || writes_now)
        not_writing_since_.reset();
    else if (!not_writing_since_)
        not_writing_since_ = now;
    const bool no_input = not_writing_since_ && now - *not_writing_since_ >= kStalledAfter;
    // A raw file that cannot be written counts a failed write with every
    // block it is given; a count that stands means it takes data again.
    // A count first seen is of the past (this window may have been started
    // after the errors).
    if (hv.valid && last_write_errors_ && hv.write_errors > *last_write_errors_) write_errors_rose_at_ = now;
    last_write_errors_ = hv.valid ? std::optional<std::uint32_t>(hv.write_errors) : std::nullopt;
    out.writes_failing =
        out.recording && !no_input && write_errors_rose_at_ && now - *write_errors_rose_at_ < kWritesFailingFor;
    out.stalled = no_input || out.writes_failing;
    st.capture_seen.input_missing.store(out.input_missing);
    // The banner names failed writes itself; this says that nothing arrives.
    st.capture_seen.stalled.store(no_input);
    st.capture_seen.input_fault.store(out.input_fault);
    const std::size_t meter_channels = std::max<std::uint16_t>(hv.channels, 1);

    // Meters from the newest samples: the short-term window and the frames
    // that warm its filters up. They fall back when no samples arrive: the
    // capture says its device delivers nothing, or the ring stands still.
    const std::uint64_t written_now = st.chunk_buffer.written_bytes.load();
    if (written_now != meter_written_) {
        meter_written_ = written_now;
        meter_moved_at_ = now;
    }
    const bool input_silent = out.input_fault == audio::InputFault::Silent ||
                              out.input_fault == audio::InputFault::Ended || now - meter_moved_at_ > kMeterStandstill;
    if (out.recording && !input_silent) {
        meter_.sample_rate = hv.sample_rate > 0 ? hv.sample_rate : 48000;
        const auto meter_frames = static_cast<std::uint64_t>(
            std::ceil((dsp::kShortTermSeconds + dsp::kMeterWarmUpSeconds) * static_cast<double>(meter_.sample_rate)));
        const dsp::ChunkBuffer& buf = st.chunk_buffer;
        const std::uint64_t written = buf.written_bytes.load();
        // Only the current recording's samples: what came before the origin
        // is a deleted recording's or an earlier capture's.
        const std::uint64_t origin = std::min(buf.origin_bytes.load(), written);
        const std::uint64_t n =
            std::min({(written - origin) / 4, meter_frames * meter_channels, buf.capacity_samples()});
        const std::vector<float> samples = dsp::chunk_buffer_latest(buf, written - 4 * n, n);
        dsp::level_meter_update(meter_, samples, meter_channels);
    } else {
        meter_.recent_peak = {0.0f, 0.0f};
        meter_.peak = {0.0f, 0.0f};
        meter_.momentary_lufs = {dsp::kMeterSilentDb, dsp::kMeterSilentDb};
        meter_.short_term_lufs = {dsp::kMeterSilentDb, dsp::kMeterSilentDb};
    }
    out.overall_peak = out.recording ? larger_ignoring_nan(meter_.recent_peak[0], meter_.recent_peak[1]) : 0.0f;
    out.left_recent_peak = meter_.recent_peak[0];
    out.left_peak = meter_.peak[0];
    out.left_momentary = meter_.momentary_lufs[0];
    out.left_short_term = meter_.short_term_lufs[0];
    out.right_recent_peak = meter_.recent_peak[1];
    out.right_peak = meter_.peak[1];
    out.right_momentary = meter_.momentary_lufs[1];
    out.right_short_term = meter_.short_term_lufs[1];

    return out;
}

void CaptureMonitor::reopen_check() {
    auto opened = audio::open_shm(ctx_.shm_name);
    if (!opened) return;
    if (opened->ring_capacity() <= 4096 || !audio::audio_shm_header_valid(*opened)) return;
    // A new object is one this program does not follow yet; the same object
    // opened again (also after the capture restarted recording in it) is not.
    const auto fresh = shm_identity(*opened);
    const auto current = shm_identity(*ctx_.state->audio_shm.current());
    if (fresh == current && fresh.second != 0) return;
    log::info(kTarget, "Verazed-SHM erkannt ({} Bytes) – starte Reader neu", opened->ring_capacity());
    reader_.stop();
    auto mapping = std::make_shared<const audio::ShmMapping>(std::move(*opened));
    ctx_.state->audio_shm.replace(mapping);
    reader_.start(mapping);
    log::info(kTarget, "SHM-Reader neu gestartet");
}

}  // namespace tovu::rec::capture
