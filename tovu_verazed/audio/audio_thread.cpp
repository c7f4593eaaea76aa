#include "audio/audio_thread.hpp"

#include "audio/device_reopener.hpp"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "tovu/audio/channel_selection.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/core/log.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kTarget = "tovu_verazed::audio_thread";

using namespace std::chrono_literals;
using Duration = std::chrono::steady_clock::duration;

constexpr auto kCycle = 5ms;
constexpr auto kLevelPeriod = 50ms;
constexpr auto kStatsPeriod = 1s;
constexpr auto kErrorRestartPause = 500ms;
constexpr auto kIdleRestart = 2s;
// A device that is open and has delivered nothing for this long is named as
// delivering nothing (the windows say so).
constexpr auto kSilentAfter = 1s;
// A stream that kept to real time for this long after its start and then
// runs far ahead of it no longer delivers audio: its source ended. A device
// whose reading thread was held up catches up by no more than its buffer
// held (half a second); the lead leaves room for that and for no more, as
// all an ended source returns within the lead would be recorded.
constexpr double kRealTimeProofSecs = 0.2;
constexpr double kEndedLeadSecs = 0.5;
constexpr double kGapSecs = 0.3;
// Blocks a device handed over without a wait are recorded once it waits
// again, or once it delivered nothing for this long (it stalled, or its
// source paused: the blocks before were real).
constexpr auto kQuietProof = 250ms;
// A stream that has delivered more than this many times the audio of its
// running time, plus a second, is no real-time device (ALSA's unpaced
// `null` under another name): none of it is recorded.
constexpr double kTooFastRate = 1.25;
constexpr double kTooFastLeadSecs = 1.0;
// A device refused as too fast is opened again after this long: a pipe
// whose writer was gone for a moment delivers in real time again.
constexpr auto kTooFastRetry = 10s;
// A second in which the stream fell further behind its running time than
// this, compared with the second before, is a short second: the device
// delivered fewer frames than its rate (less than a 10 ms period is noise
// of when the periods arrive).
constexpr double kShortSecondSecs = 0.0075;
// Samples taken from a ring per step (the batch buffer is made once).
constexpr std::size_t kBatchSamples = 16384;
constexpr std::uint64_t kTestBlockFrames = 1024;
// Device channels the channel picker has room for from the start.
constexpr std::size_t kReservedDeviceChannels = 256;

double seconds(Duration d) {
    return std::chrono::duration<double>(d).count();
}

// The test tone's 440 Hz sine at frame j.
float tone_sine(std::uint64_t j) {
    return float(std::sin(double(j) / double(kTestSampleRate) * 2764.6016));
}

// The samples kept while armed: a ring of the newest `capacity` samples,
// made when the wait begins.
class Preroll {
public:
    void reset(std::size_t capacity) {
        if (buffer_.size() != capacity) buffer_.assign(capacity, 0.0f);
        start_ = size_ = 0;
    }
    void clear() { start_ = size_ = 0; }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    void push(std::span<const float> samples) {
        const std::size_t cap = buffer_.size();
        if (cap == 0) return;
        if (samples.size() >= cap) {
            std::copy(samples.end() - std::ptrdiff_t(cap), samples.end(), buffer_.begin());
            start_ = 0;
            size_ = cap;
            return;
        }
        for (float v : samples) {
            buffer_[(start_ + size_) % cap] = v;
            if (size_ < cap)
                ++size_;
            else
                start_ = (start_ + 1) % cap;
        }
    }
    // The kept samples, oldest first, as (up to) two pieces.
    std::pair<std::span<const float>, std::span<const float>> pieces() const {
        const std::size_t cap = buffer_.size();
        const std::size_t first = std::min(size_, cap - start_);
        return {std::span(buffer_.data() + start_, first), std::span(buffer_.data(), size_ - first)};
    }

private:
    std::vector<float> buffer_;
    std::size_t start_ = 0;
    std::size_t size_ = 0;
};

class AudioLoop {
public:
    explicit AudioLoop(AudioThreadContext ctx)
        : ctx_(std::move(ctx)),
          header_(ctx_.shm->header()),
          commands_(ctx_.commands_seen),
          ring_writer_(*ctx_.shm),
          clock_(*ctx_.clock),
          selection_(ctx_.selection),
          recording_(ctx_.recording) {
        // Everything the loop needs is made here: it never allocates after.
        batch_.resize(kBatchSamples);
        selection_.reserve(kMaxSelectionEntries);
        picker_.reserve(kMaxSelectionEntries, kReservedDeviceChannels);
        // A block is at most one batch, and picking never gives more samples
        // than the block holds plus one frame: the loop then never allocates.
        output_.reserve((kBatchSamples + 1) * std::max<std::size_t>(selection_.size(), 1) + kMaxSelectionEntries);
        const auto now = clock_.now();
        start_ = next_cycle_ = last_block_ = last_activity_ = level_instant_ = stats_instant_ = now;
        rate_ = ctx_.raw->format().sample_rate;
        if (ctx_.preroll_secs > 0.0f) preroll_.reset(preroll_capacity());
        if (!ctx_.test_mode) {
            {
                std::lock_guard lock(ctx_.device->audio_lock);
                rings_ = ctx_.device->state.rings;
            }
            reopener_ = std::make_unique<DeviceReopener>(ctx_.device, ctx_.shared);
        }
        gap_counted_to_ = now;
        publish_mode();
    }

    void run() {
        ctx_.raw->report_to(&ctx_.shared->events);
        while (ctx_.shared->running.load()) {
            if (!cycle()) break;
        }
        if (reopener_) reopener_->stop(DeviceReopener::kStopWait);
        ctx_.raw->finish();
        ctx_.raw->report_to(nullptr);
    }

private:
    template <class... Args>
    void say(log::Level level, fmt::format_string<Args...> f, Args&&... args) {
        ctx_.shared->events.post(level, kTarget, f, std::forward<Args>(args)...);
    }

    // One cycle; false when the thread is to end.
    bool cycle() {
        ++iterations_;
        ++loops_1s_;
        next_cycle_ += kCycle;
        const auto now_before = clock_.now();
        if (next_cycle_ < now_before) next_cycle_ = now_before + kCycle;
        clock_.sleep_until(next_cycle_);
        now_ = clock_.now();

        obey_command();
        take_requests();
        batch_samples_ = 0;
        if (ctx_.test_mode) {
            if (!generate_test_tone()) return false;
        } else {
            take_reopen_outcome();
            read_device();
            report_device_counters();
            check_short_second();
            close_refused_stream();
            restart_when_due();
        }
        end_of_cycle();
        return true;
    }

    // ---- commands and requests ------------------------------------------------------

    void publish_mode() {
        const CaptureMode mode = recording_ ? CaptureMode::Recording : armed_ ? CaptureMode::Armed : CaptureMode::Idle;
        audio::shm_store(header_.recording, recording_ ? 1 : 0);
        ctx_.shared->mode.store(mode);
    }

    void obey_command() {
        auto command = commands_.poll(*ctx_.shm);
        if (!command) return;
        // What the device failed to deliver counts only while recording: a
        // gap still open is counted up to here, and the rest of it belongs
        // to what follows.
        if (recording_) count_open_gap();
        gap_counted_to_ = now_;
        switch (*command) {
            case audio::ShmCommand::Start:
                if (!recording_) begin_recording();
                recording_ = true;
                armed_ = false;
                say(log::Level::Info, "[capture] Kommando: START");
                break;
            case audio::ShmCommand::ArmThreshold:
                recording_ = false;
                armed_ = true;
                preroll_.reset(preroll_capacity());
                say(log::Level::Info, "[capture] Kommando: ARM-THRESHOLD (auf Signal warten)");
                break;
            case audio::ShmCommand::Stop:
                recording_ = false;
                armed_ = false;
                preroll_.clear();
                say(log::Level::Info, "[capture] Kommando: STOP");
                break;
        }
        publish_mode();
    }

    void take_requests() {
        auto pending = ctx_.shared->requests.take();
        if (!pending) return;
        if (pending->output_format) audio::shm_store(header_.output_format, *pending->output_format);
        if (pending->selection && !std::ranges::equal(*pending->selection, selection_)) {
            if (pending->selection->size() != selection_.size() && !preroll_.empty()) {
                say(log::Level::Info, "Kanalauswahl geändert – Preroll ({} Samples) verworfen", preroll_.size());
                preroll_.clear();
            }
            selection_.assign(pending->selection->begin(), pending->selection->end());
            settings::RawSessionFormat next = ctx_.raw->format();
            next.channels = static_cast<std::uint16_t>(selection_.size());
            if (ctx_.raw->change_format(next)) ring_writer_.begin_file(*ctx_.shm);
            audio::shm_store(header_.channel_mask, channel_mask_of(selection_));
            audio::shm_store(header_.channels, static_cast<std::uint16_t>(selection_.size()),
                             std::memory_order_release);
            if (armed_) preroll_.reset(preroll_capacity());
        }
    }

    // ---- test tone -----------------------------------------------------------------

    // Generates the frames the clock says are due since the start; false
    // when the tone is complete.
    bool generate_test_tone() {
        const std::uint64_t total = ctx_.test_secs * kTestSampleRate;
        if (test_position_ >= total) {
            say(log::Level::Info, "Testsignal beendet ({} Frames)", total);
            return false;
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now_ - start_).count();
        const std::uint64_t due = std::min<std::uint64_t>(
            total, std::uint64_t(std::max<std::int64_t>(elapsed, 0)) * kTestSampleRate / 1000000);
        while (test_position_ < due) {
            const std::uint64_t n = std::min(kTestBlockFrames, due - test_position_);
            for (std::uint64_t i = 0; i < n; ++i) {
                const std::uint64_t j = test_position_ + i;
                batch_[2 * i] = test_tone_left(j, ctx_.test_secs);
                batch_[2 * i + 1] = test_tone_right(j);
            }
            test_position_ += n;
            process(std::span<const float>(batch_.data(), std::size_t(2 * n)), 2);
        }
        last_block_ = last_activity_ = now_;
        return true;
    }

    // ---- the device ----------------------------------------------------------------

    void read_device() {
        auto& rings = *rings_;
        std::size_t taken = 0;
        for (;;) {
            // The ring being read stays the oldest until it is closed and
            // read empty; only then the list of rings (and its lock) is
            // asked, and again only when the device thread added one since.
            std::shared_ptr<audio::CaptureRing> ring = current_ring_;
            if (ring) take_stream_error(*ring);
            // What a closed stream held back was never proven real time.
            if (ring && ring->closed() && ring->proven_available() == 0) ring->discard();
            if (!ring || (ring->closed() && ring->available() == 0)) {
                const std::uint64_t added = rings.added();
                if (looked_ && added == seen_added_) break;
                ring = rings.oldest();
                seen_added_ = added;
                looked_ = true;
                if (!ring || ring == current_ring_) break;
            }
            if (ring.get() != current_ring_.get()) {
                follow_ring(ring);
                take_stream_error(*ring);
            }
            if (refused_ || refuse_when_too_fast(*ring)) {
                // Thrown away unseen: nothing of such a stream is audio.
                ring->discard();
                if (ring->closed()) continue;
                break;
            }
            ring->prove_if_quiet(now_, kQuietProof);
            const std::size_t n = ring->pop_proven(batch_);
            if (n == 0) {
                // A closed ring that is read empty gives way to the next one.
                if (ring->closed()) continue;
                break;
            }
            if (taken == 0) check_gap(ring->proven_available() + n, *ring);
            taken += n;
            process(std::span<const float>(batch_.data(), n), ring->channels());
        }
        if (taken == 0) {
            count_empty_cycle();
            name_silent_device();
        } else {
            samples_1s_ += taken;
            empty_cycles_ = 0;
            resumed_ = false;
            last_block_ = last_activity_ = now_;
            if (current_ring_ && ring_kept_time_) real_audio_device_ = device_key(*current_ring_);
            if (fault_ == audio::InputFault::Silent) set_fault(audio::InputFault::None, {});
        }
    }

    // The device of a stream, told apart without a copy of its name.
    static std::size_t device_key(const audio::CaptureRing& ring) {
        return std::hash<std::string_view>{}(ring.device()) | 1u;
    }

    void set_fault(audio::InputFault fault, std::string_view device) {
        fault_ = fault;
        audio::write_input_fault(header_, fault, device);
        ctx_.shared->input_fault.store(fault);
    }

    // An open device that has delivered nothing for a while (its stream
    // stalled, or it cannot be opened again) is named: nothing reaches the
    // raw file. A device that was refused keeps its own cause.
    void name_silent_device() {
        if (fault_ != audio::InputFault::None || !current_ring_) return;
        if (!ctx_.shared->input_open.load(std::memory_order_relaxed)) return;
        if (now_ - last_block_ < kSilentAfter) return;
        say(log::Level::Warn, "Eingabegerät '{}' liefert seit {:.1f}s nichts{}", current_ring_->device(),
            seconds(now_ - last_block_), recording_ ? " – es wird nichts aufgenommen" : "");
        set_fault(audio::InputFault::Silent, current_ring_->device());
    }

    // A stream that delivers far more than its running time: refused, its
    // device named in the header and closed (the next cycles try until the
    // device is free), and opened again after kTooFastRetry. Another stream
    // (the retry, a device chosen in the window) is looked at afresh.
    bool refuse_when_too_fast(const audio::CaptureRing& ring) {
        const double elapsed = std::max(seconds(now_ - ring.started()), 0.0);
        const double delivered = double(ring.delivered_samples()) /
                                 double(std::max<std::uint16_t>(ring.channels(), 1)) /
                                 double(std::max<std::uint32_t>(ring.sample_rate(), 1));
        // Its pace in the last second as well: a stream that ran in real time
        // (or stalled) and then races (its source ended) is caught before
        // the burst is taken.
        if (now_ - pace_start_ >= kStatsPeriod) {
            pace_start_ = now_;
            pace_delivered_ = delivered;
        }
        const double recent = delivered - pace_delivered_;
        const double window = seconds(now_ - pace_start_);
        const bool races_now = ring.unpaced() || recent > kTooFastRate * window + kEndedLeadSecs;
        if (!races_now && delivered <= kTooFastRate * elapsed + kTooFastLeadSecs) {
            if (elapsed >= kRealTimeProofSecs) ring_kept_time_ = true;
            return false;
        }
        refused_ = true;
        // Only a burst ends a source. A stream that got ahead of its running
        // time a little every second never delivered in real time, however
        // long its lead took to run out (a `file` PCM that counts a short
        // read of its pipe as a whole period).
        if (races_now && (ring_kept_time_ || device_key(ring) == real_audio_device_)) {
            // It kept to real time first: its source ended (a pipe whose
            // writer went away), and what it returns now is no audio. It is
            // opened again until it delivers in real time once more.
            say(log::Level::Error,
                "Eingabegerät '{}' liefert keine Aufnahme mehr (beendet: {:.1f} s Audio in {:.1f} s) – es wird nichts "
                "davon aufgenommen, der Stream wird neu geöffnet",
                ring.device(), delivered, elapsed);
            restart_at_ = now_;
            restart_after_error_ = true;
            set_fault(audio::InputFault::Ended, ring.device());
            return true;
        }
        say(log::Level::Error,
            "Eingabegerät '{}' liefert schneller als in Echtzeit ({:.1f} s Audio in {:.1f} s) – es wird nichts davon "
            "aufgenommen, der Stream wird geschlossen und in {} s erneut geöffnet",
            ring.device(), delivered, elapsed, std::chrono::duration_cast<std::chrono::seconds>(kTooFastRetry).count());
        close_refused_ = true;
        restart_at_ = now_ + kTooFastRetry;
        restart_after_error_ = false;
        set_fault(audio::InputFault::TooFast, ring.device());
        return true;
    }

    // How far the stream is behind its running time, in frames, is noted
    // every cycle; its lowest value in a second is where the stream stood
    // (the periods' arrival times are noise above it). A second whose
    // lowest value lies more than kShortSecondSecs above the second
    // before's fell behind; when the next second has not made up for it,
    // it is a short second: the device delivered fewer frames than its
    // rate. A device whose clock runs a little slow never falls that much
    // behind in a second; one that was only late catches up.
    void check_short_second() {
        if (!current_ring_ || refused_ || current_ring_->closed()) return;
        const audio::CaptureRing& ring = *current_ring_;
        const double rate = double(std::max<std::uint32_t>(ring.sample_rate(), 1));
        const double behind = std::max(seconds(now_ - ring.started()), 0.0) * rate -
                              double(ring.delivered_samples()) / double(std::max<std::uint16_t>(ring.channels(), 1));
        lowest_behind_ = std::min(lowest_behind_, behind);
        if (now_ - short_second_start_ < kStatsPeriod) return;
        const double limit = kShortSecondSecs * rate;
        if (behind_before_short_) {
            const double missing = lowest_behind_ - *behind_before_short_;
            if (missing > limit && recording_) {
                const std::uint32_t n = audio::shm_load(header_.short_seconds) + 1;
                audio::shm_store(header_.short_seconds, n);
                ctx_.shared->short_seconds.store(n);
                say(log::Level::Warn,
                    "Eingabegerät lieferte zu wenig: {:.0f} Frames weniger als die Abtastrate (kurze Sekunde {})",
                    missing, n);
            }
            behind_before_short_.reset();
        }
        if (last_lowest_behind_ && lowest_behind_ - *last_lowest_behind_ > limit)
            behind_before_short_ = last_lowest_behind_;
        last_lowest_behind_ = lowest_behind_;
        lowest_behind_ = std::numeric_limits<double>::infinity();
        short_second_start_ = now_;
    }

    // The short seconds are judged from now on, without a second before.
    void restart_short_seconds() {
        last_lowest_behind_.reset();
        behind_before_short_.reset();
        lowest_behind_ = std::numeric_limits<double>::infinity();
        short_second_start_ = now_;
    }

    // Has the refused stream closed (by the reopener, once it is free).
    void close_refused_stream() {
        if (!close_refused_ || !current_ring_) return;
        if (reopener_->ask(DeviceReopener::Job::CloseRefused, current_ring_->stream())) close_refused_ = false;
    }

    // An error the device thread reported on the stream: a restart follows
    // after a pause.
    void take_stream_error(audio::CaptureRing& ring) {
        auto error = ring.take_error();
        if (!error) return;
        say(log::Level::Error, "Stream-Fehler empfangen: {}", *error);
        if (!restart_at_ && !refused_ && !reopener_->busy()) {
            say(log::Level::Warn, "Stream-Fehler erkannt (POLLERR/ALSA) – warte 500ms, dann Neustart...");
            restart_at_ = now_ + kErrorRestartPause;
            restart_after_error_ = true;
        }
    }

    // The first samples of another stream: its channel count splits them, and
    // the raw file follows its rate (a file holding audio of the old rate is
    // set aside; a preroll of the old rate cannot precede them).
    void follow_ring(const std::shared_ptr<audio::CaptureRing>& ring) {
        current_ring_ = ring;
        looked_ = false;
        // A new stream has a running time of its own.
        restart_short_seconds();
        ring_kept_time_ = false;
        // Its pace is judged from its own start: a thread held up before it
        // first looked finds what the device delivered meanwhile, in real
        // time, waiting in the ring.
        pace_start_ = std::min(now_, ring->started());
        pace_delivered_ = 0.0;
        if (refused_ || fault_ != audio::InputFault::None) {
            // A retry due for the refused stream is for this one no more.
            if (refused_) restart_at_.reset();
            refused_ = close_refused_ = false;
            set_fault(audio::InputFault::None, {});
        }
        seen_dropped_ = seen_dropped_samples_ = seen_overruns_ = 0;
        say(log::Level::Info, "[audio-cb] Stream {}: {} Kanäle, {} Hz", ring->stream(), ring->channels(),
            ring->sample_rate());
        if (ring->sample_rate() != rate_ && ring->sample_rate() != 0) {
            if (!preroll_.empty()) {
                say(log::Level::Info, "Abtastrate geändert ({} → {} Hz) – Preroll ({} Samples) verworfen", rate_,
                    ring->sample_rate(), preroll_.size());
                preroll_.clear();
            }
            rate_ = ring->sample_rate();
            settings::RawSessionFormat next = ctx_.raw->format();
            next.sample_rate = rate_;
            if (ctx_.raw->change_format(next)) ring_writer_.begin_file(*ctx_.shm);
            audio::shm_store(header_.sample_rate, rate_, std::memory_order_release);
            if (armed_) preroll_.reset(preroll_capacity());
        }
    }

    // What the device thread counted instead of logging: blocks its ring
    // could not take, and overruns of the device itself. Both are input the
    // recording lost, counted as overruns while recording.
    void report_device_counters() {
        if (!current_ring_ || refused_) return;
        const std::uint64_t dropped = current_ring_->dropped_blocks();
        const std::uint64_t dropped_samples = current_ring_->dropped_samples();
        const std::uint64_t overruns = current_ring_->overruns();
        if (dropped != seen_dropped_) {
            say(log::Level::Error, "Eingangspuffer voll: {} Blöcke ({} Samples) verworfen{}", dropped - seen_dropped_,
                dropped_samples - seen_dropped_samples_, recording_ ? "" : ", nicht aufnehmend");
            count_lost_input(dropped - seen_dropped_);
            seen_dropped_ = dropped;
            seen_dropped_samples_ = dropped_samples;
        }
        if (overruns != seen_overruns_) {
            say(log::Level::Warn, "Überlauf am Eingabegerät: {} Mal Samples verloren{}", overruns - seen_overruns_,
                recording_ ? "" : ", nicht aufnehmend");
            count_lost_input(overruns - seen_overruns_);
            seen_overruns_ = overruns;
        }
    }

    void count_lost_input(std::uint64_t events) {
        if (!recording_) return;
        audio::shm_store(header_.overrun_count, std::uint32_t(audio::shm_load(header_.overrun_count) + events));
    }

    void count_empty_cycle() {
        ++empty_cycles_;
        ++empty_1s_;
        const double idle = seconds(now_ - last_activity_);
        if (empty_cycles_ % 100 == 1)
            say(log::Level::Debug, "[capture-loop] no samples for {:.1f}s (empty={})", idle, empty_cycles_);
        // A device that ended is tried again as one that is silent.
        const bool retry = !refused_ || fault_ == audio::InputFault::Ended;
        if (!restart_at_ && retry && !reopener_->busy() && now_ - last_activity_ > kIdleRestart) {
            say(log::Level::Warn, "Aufnahme-Lücke: {:.1f}s keine Samples — Stream-Neustart (Position ~{} Samples{})",
                idle, total_written_, recording_ ? "" : ", nicht aufnehmend");
            restart_at_ = now_;
            restart_after_error_ = false;
        }
    }

    // A restart that is due goes to the reopener once it is free; the loop
    // goes on meanwhile, however long the device takes to open.
    void restart_when_due() {
        if (!restart_at_ || now_ < *restart_at_) return;
        if (!reopener_->ask(DeviceReopener::Job::Restart, 0, restart_after_error_)) return;
        say(log::Level::Info, "Stream-Neustart angefordert{}", restart_after_error_ ? " (nach Stream-Fehler)" : "");
        restart_at_.reset();
    }

    // A restart that returned: the next silence is measured from here.
    void take_reopen_outcome() {
        const auto outcome = reopener_->take_outcome();
        if (!outcome || outcome->job != DeviceReopener::Job::Restart) return;
        // A device refused as too fast that could not be opened again is
        // tried once more later.
        if (!outcome->opened && refused_ && fault_ == audio::InputFault::TooFast && !restart_at_)
            restart_at_ = now_ + kTooFastRetry;
        empty_cycles_ = 0;
        last_activity_ = now_;
        // The next samples are measured against the last ones received before
        // the restart, so the audio lost meanwhile counts as a gap.
        resumed_ = true;
    }

    // Samples that arrive late after a pause: the time the device lost.
    void check_gap(std::size_t arrived, const audio::CaptureRing& ring) {
        const double block_secs = double(arrived) / double(std::max<std::uint16_t>(ring.channels(), 1)) /
                                  double(std::max<std::uint32_t>(ring.sample_rate(), 1));
        const double waited = seconds(now_ - last_block_);
        const double missing = waited - block_secs;
        if ((empty_cycles_ > 0 || resumed_) && missing > kGapSecs) {
            say(log::Level::Warn,
                "Aufnahme-Lücke: ~{:.2f}s fehlen (Wartezeit {:.2f}s, Block {:.2f}s, Position ~{} Samples{})", missing,
                waited, block_secs, total_written_, recording_ ? "" : ", nicht aufnehmend");
            if (recording_) {
                audio::shm_bump_counter(header_.gap_count);
                // Without what was counted already (a stop in the gap) or
                // what lay before the recording began.
                const double counted = std::max(seconds(gap_counted_to_ - last_block_), 0.0);
                add_gap(missing - counted);
            }
        }
        gap_counted_to_ = now_;
    }

    // A recording stops while the device delivers nothing: the gap so far
    // is missing from it.
    void count_open_gap() {
        if (empty_cycles_ == 0 && !resumed_) return;
        if (seconds(now_ - last_block_) <= kGapSecs) return;
        add_gap(seconds(now_ - std::max(last_block_, gap_counted_to_)));
    }

    // A recording begins: what the device failed to deliver is counted for
    // it alone, so that both windows say what this recording lacks and not
    // what an earlier one of the session did. Its seconds are judged from
    // its start: a second that fell behind before it is not its loss.
    void begin_recording() {
        gap_ms_ = 0;
        audio::shm_store(header_.gap_ms, 0);
        audio::shm_store(header_.gap_count, 0);
        audio::shm_store(header_.short_seconds, 0);
        ctx_.shared->gap_ms.store(0);
        ctx_.shared->short_seconds.store(0);
        restart_short_seconds();
    }

    void add_gap(double secs) {
        if (!(secs > 0.0)) return;
        gap_ms_ += std::uint64_t(secs * 1000.0 + 0.5);
        const auto ms = std::uint32_t(std::min<std::uint64_t>(gap_ms_, std::numeric_limits<std::uint32_t>::max()));
        audio::shm_store(header_.gap_ms, ms);
        ctx_.shared->gap_ms.store(ms);
    }

    // ---- picking, arming, writing ------------------------------------------------------

    std::size_t preroll_capacity() const {
        const double frames = double(std::max<std::uint32_t>(rate_, 1)) * double(ctx_.preroll_secs);
        return std::size_t(std::max(frames, 0.0)) * std::max<std::size_t>(selection_.size(), 1);
    }

    void process(std::span<const float> block, std::uint16_t channels) {
        picker_.configure(selection_, channels);
        const std::size_t frames = block.size() / std::max<std::uint16_t>(channels, 1) + 1;
        const std::size_t room = frames * std::max<std::size_t>(selection_.size(), 1);
        if (output_.capacity() < room) output_.reserve(room);
        output_.clear();
        picker_.pick(block, output_);
        peak_ = audio::peak_abs(block, peak_);
        batch_samples_ += block.size();

        if (recording_) {
            write_output(output_, false);
            return;
        }
        if (!armed_) return;
        const float selected_peak = audio::peak_abs(output_);
        const float threshold = ctx_.shared->threshold_amplitude.load();
        if (selected_peak > threshold) {
            say(log::Level::Info, "[capture] Signal-Schwelle überschritten ({:.6f} > {:.6f}) – Aufnahme startet",
                selected_peak, threshold);
            const auto [first, second] = preroll_.pieces();
            write_output(first, true);
            write_output(second, true);
            preroll_.clear();
            begin_recording();
            recording_ = true;
            armed_ = false;
            gap_counted_to_ = now_;
            publish_mode();
            write_output(output_, false);
            return;
        }
        preroll_.push(output_);
    }

    void write_output(std::span<const float> samples, bool preroll) {
        if (samples.empty()) return;
        ring_writer_.write(*ctx_.shm, audio::sample_bytes(samples));
        ctx_.raw->write(samples, preroll, now_);
        total_written_ += samples.size();
    }

    void end_of_cycle() {
        audio::shm_store(header_.input_missing, ctx_.shared->input_open.load(std::memory_order_relaxed) ? 0 : 1);
        ctx_.shared->recorded_ms.store(ctx_.raw->timeline_ms(), std::memory_order_relaxed);
        if (now_ - level_instant_ >= kLevelPeriod) {
            const float level = std::min(peak_ * 100.0f, 100.0f);
            ctx_.shared->level.store(level);
            say(log::Level::Debug, "Pegel: {:.1f}%, Samples/Batch: {}", level, batch_samples_);
            level_instant_ = now_;
            ctx_.raw->flush();
            peak_ = 0.0f;
        }
        if (now_ - stats_instant_ >= kStatsPeriod) {
            say(log::Level::Info,
                "[capture-loop] iter={} loops_1s={} samples_1s={} empty_1s={} total_written={} stream_delivered={}",
                iterations_, loops_1s_, samples_1s_, empty_1s_, total_written_,
                current_ring_ ? current_ring_->delivered_samples() : 0);
            loops_1s_ = samples_1s_ = empty_1s_ = 0;
            stats_instant_ = now_;
        }
    }

    AudioThreadContext ctx_;
    audio::AudioShmHeader& header_;
    audio::ShmCommandReceiver commands_;
    audio::ShmRingWriter ring_writer_;
    Clock& clock_;
    std::vector<std::uint16_t> selection_;
    bool recording_;
    bool armed_ = false;
    std::uint32_t rate_ = 0;

    std::vector<float> batch_;
    std::vector<float> output_;
    std::size_t batch_samples_ = 0;
    audio::ChannelPicker picker_;
    Preroll preroll_;
    float peak_ = 0.0f;

    std::shared_ptr<audio::CaptureRings> rings_;
    std::shared_ptr<audio::CaptureRing> current_ring_;
    // Rings added when the list was last asked, and whether it was asked
    // since the ring being read changed.
    std::uint64_t seen_added_ = 0;
    bool looked_ = false;
    std::uint64_t seen_dropped_ = 0;
    std::uint64_t seen_dropped_samples_ = 0;
    std::uint64_t seen_overruns_ = 0;
    std::optional<SteadyTime> restart_at_;
    bool restart_after_error_ = false;
    // Opens and closes the device off this thread (none in test mode).
    std::unique_ptr<DeviceReopener> reopener_;
    // What the header says of the input device.
    audio::InputFault fault_ = audio::InputFault::None;
    // The current stream kept to real time for kRealTimeProofSecs; its
    // pace since pace_start_; the device whose audio was recorded last (a
    // later stream of it that races has ended).
    bool ring_kept_time_ = false;
    SteadyTime pace_start_{};
    double pace_delivered_ = 0.0;
    std::size_t real_audio_device_ = 0;
    // Recording time the device delivered nothing in, and up to when an
    // open gap is counted (or where the recording began).
    std::uint64_t gap_ms_ = 0;
    SteadyTime gap_counted_to_{};
    // The current stream delivers faster than real time; its stream is yet
    // to be closed.
    bool refused_ = false;
    bool close_refused_ = false;
    // Short seconds: how far the stream was behind at least, this second and
    // the one before.
    double lowest_behind_ = std::numeric_limits<double>::infinity();
    std::optional<double> last_lowest_behind_;
    // Where the stream stood before a second that fell behind (until the
    // next second tells whether it made up for it).
    std::optional<double> behind_before_short_;
    SteadyTime short_second_start_{};

    SteadyTime now_{};
    SteadyTime start_{};
    SteadyTime next_cycle_{};
    SteadyTime last_block_{};     // when the last samples arrived
    SteadyTime last_activity_{};  // last samples or last restart
    SteadyTime level_instant_{};
    SteadyTime stats_instant_{};
    std::uint64_t empty_cycles_ = 0;
    bool resumed_ = false;

    std::uint64_t iterations_ = 0;
    std::uint64_t loops_1s_ = 0;
    std::uint64_t samples_1s_ = 0;
    std::uint64_t empty_1s_ = 0;
    std::uint64_t total_written_ = 0;
    std::uint64_t test_position_ = 0;
};

}  // namespace

float test_tone_left(std::uint64_t j, std::uint64_t test_secs) {
    const float a = j < test_secs * 16000 ? 0.2f : j < test_secs * 32000 ? 0.5f : 0.9f;
    return a * tone_sine(j);
}

float test_tone_right(std::uint64_t j) {
    return 0.7f * tone_sine(j);
}

void run_audio_thread(AudioThreadContext ctx) {
    if (!ctx.shared->running.load()) {
        ctx.raw->finish();
        return;
    }
    AudioLoop loop(std::move(ctx));
    loop.run();
}

bool AudioThread::join_for(std::chrono::milliseconds limit) {
    if (!thread.joinable()) return true;
    if (done.wait_for(limit) != std::future_status::ready) {
        thread.detach();
        if (reporter.joinable()) reporter.detach();
        return false;
    }
    thread.join();
    if (reporter.joinable()) reporter.join();
    return true;
}

AudioThread start_audio_thread(AudioThreadContext ctx) {
    std::promise<void> finished;
    AudioThread out;
    out.done = finished.get_future();
    auto shared = ctx.shared;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    out.thread = std::thread([ctx = std::move(ctx), finished = std::move(finished), ended]() mutable {
        pthread_setname_np(pthread_self(), "tovu-capture");
        run_audio_thread(std::move(ctx));
        ended->store(true, std::memory_order_release);
        finished.set_value();
    });
    try {
        out.reporter = std::thread([shared = std::move(shared), ended] {
            pthread_setname_np(pthread_self(), "tovu-capture-log");
            while (!ended->load(std::memory_order_acquire)) {
                shared->events.drain();
                std::this_thread::sleep_for(20ms);
            }
            shared->events.drain();
        });
    } catch (const std::system_error&) {
        shared->running.store(false);
        out.thread.join();
        throw;
    }
    return out;
}

}  // namespace tovu::verazed
