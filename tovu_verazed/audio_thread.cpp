#include "tovu_verazed/audio_thread.hpp"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>

#include "tovu/audio/channel_selection.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/core/log.hpp"
#include "tovu_verazed/device.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kTarget = "tovu_verazed::audio_thread";

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kCycle = 5ms;
constexpr auto kLevelPeriod = 50ms;
constexpr auto kStatsPeriod = 1s;
constexpr auto kErrorRestartPause = 500ms;
constexpr double kIdleRestartSecs = 2.0;
constexpr double kGapSecs = 0.3;
// A batch is complete once it holds more than this many samples.
constexpr std::size_t kBatchSamples = 2047;
constexpr std::uint64_t kTestBlockFrames = 1024;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Consecutive blocks of one stream format in the batch: blocks_[first, end).
struct Run {
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::size_t first = 0;
    std::size_t end = 0;
    std::size_t samples = 0;
};

// Seconds of audio in `samples` interleaved samples of that format.
double audio_seconds(std::size_t samples, std::uint16_t channels, std::uint32_t rate) {
    return double(samples) / double(std::max<std::uint16_t>(channels, 1)) / double(std::max<std::uint32_t>(rate, 1));
}

// The test tone's 440 Hz sine at frame j.
float tone_sine(std::uint64_t j) {
    return float(std::sin(double(j) / double(kTestSampleRate) * 2764.6016));
}

class AudioLoop {
public:
    explicit AudioLoop(AudioThreadContext ctx)
        : ctx_(std::move(ctx)), header_(ctx_.shm->header()), commands_(*ctx_.shm), pad_pending_(ctx_.pad_pending) {
        const auto now = Clock::now();
        last_block_ = last_activity_ = level_instant_ = stats_instant_ = now;
        if (!ctx_.test_mode) {
            std::lock_guard lock(ctx_.device->audio_lock);
            samples_queue_ = ctx_.device->state.samples;
        }
    }

    void run() {
        while (ctx_.running->load()) {
            if (!cycle()) break;
        }
        flush_raw_writer();
    }

private:
    // One cycle; false when the thread is to end.
    bool cycle() {
        ++iterations_;
        ++loops_1s_;
        std::this_thread::sleep_for(kCycle);
        obey_command();
        recording_ = shm_load(header_.recording) != 0;

        blocks_.clear();
        runs_.clear();
        batch_samples_ = 0;
        bool restart_due = false;
        if (ctx_.test_mode) {
            if (!generate_test_block()) return false;
        } else {
            drain_device();
            count_dropped_blocks();
            restart_due = ctx_.stream_error_pending->exchange(false);
            if (runs_.empty()) {
                if (restart_due)
                    restart_after_error();
                else
                    handle_idle();
                return true;
            }
            check_gap();
        }

        process_batch();
        end_of_cycle();
        // The blocks that arrived before the error are written first.
        if (restart_due) restart_after_error();
        return true;
    }

    void obey_command() {
        auto command = commands_.poll(*ctx_.shm);
        if (!command) return;
        switch (*command) {
            case ShmCommand::Start:
                shm_store(header_.recording, 1);
                ctx_.armed->store(false);
                log::info(kTarget, "[capture] Kommando: START");
                break;
            case ShmCommand::ArmThreshold:
                shm_store(header_.recording, 0);
                ctx_.armed->store(true);
                preroll_.clear();
                log::info(kTarget, "[capture] Kommando: ARM-THRESHOLD (auf Signal warten)");
                break;
            case ShmCommand::Stop:
                shm_store(header_.recording, 0);
                ctx_.armed->store(false);
                preroll_.clear();
                log::info(kTarget, "[capture] Kommando: STOP");
                break;
        }
    }

    bool generate_test_block() {
        const std::uint64_t total = ctx_.test_secs * kTestSampleRate;
        if (test_position_ >= total) {
            log::info(kTarget, "Testsignal beendet ({} Frames)", total);
            return false;
        }
        const std::uint64_t n = std::min(kTestBlockFrames, total - test_position_);
        std::vector<float> samples(std::size_t(2 * n));
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t j = test_position_ + i;
            samples[2 * i] = test_tone_left(j, ctx_.test_secs);
            samples[2 * i + 1] = test_tone_right(j);
        }
        add_block(audio::SampleBlock{std::move(samples), 2, kTestSampleRate, 0});
        samples_1s_ += 2 * n;
        test_position_ += n;
        const auto pause = std::chrono::microseconds(std::max<std::uint64_t>(n * 1000000 / kTestSampleRate, 1000));
        std::this_thread::sleep_for(pause);
        return true;
    }

    // Appends a block to the batch; it extends the last run when it has that
    // run's format.
    void add_block(audio::SampleBlock&& block) {
        const std::size_t n = block.samples.size();
        if (runs_.empty() || runs_.back().channels != block.channels || runs_.back().rate != block.sample_rate)
            runs_.push_back(Run{block.channels, block.sample_rate, blocks_.size(), blocks_.size(), 0});
        blocks_.push_back(std::move(block));
        runs_.back().end = blocks_.size();
        runs_.back().samples += n;
        batch_samples_ += n;
    }

    // Takes the waiting blocks (until the batch is complete) and the error
    // texts, under audio_lock. A block of an earlier stream than one already
    // taken (the old stream ran on for a moment beside the new one) would
    // break the order of time and of formats: it is dropped and counted.
    void drain_device() {
        std::uint64_t late_blocks = 0;
        std::uint64_t late_samples = 0;
        {
            auto& dev = *ctx_.device;
            std::lock_guard lock(dev.audio_lock);
            auto& state = dev.state;
            while (batch_samples_ <= kBatchSamples) {
                auto block = state.samples->try_pop();
                if (!block) break;
                if (block->stream < newest_stream_) {
                    ++late_blocks;
                    late_samples += block->samples.size();
                    continue;
                }
                newest_stream_ = block->stream;
                add_block(std::move(*block));
            }
            while (auto text = state.errors->try_pop()) {
                log::error(kTarget, "Stream-Fehler empfangen: {}", *text);
                ctx_.stream_error_pending->store(true);
            }
        }
        if (late_blocks == 0) return;
        log::warn(kTarget, "Verspätete Blöcke des vorigen Streams verworfen: {} Blöcke ({} Samples){}", late_blocks,
                  late_samples, recording_ ? "" : ", nicht aufnehmend");
        count_lost_blocks(late_blocks);
    }

    // Blocks lost while recording are overruns, one each.
    void count_lost_blocks(std::uint64_t blocks) {
        if (!recording_) return;
        shm_store(header_.overrun_count, std::uint32_t(shm_load(header_.overrun_count) + blocks));
    }

    // Blocks the device queue had to refuse while this thread was held up.
    void count_dropped_blocks() {
        if (!samples_queue_) return;
        const std::uint64_t dropped = samples_queue_->dropped_blocks();
        if (dropped == dropped_seen_) return;
        const std::uint64_t blocks = dropped - dropped_seen_;
        const std::uint64_t samples = samples_queue_->dropped_samples() - dropped_samples_seen_;
        dropped_seen_ = dropped;
        dropped_samples_seen_ += samples;
        log::error(kTarget, "Eingangspuffer voll: {} Blöcke ({} Samples) verworfen{}", blocks, samples,
                   recording_ ? "" : ", nicht aufnehmend");
        count_lost_blocks(blocks);
    }

    void handle_idle() {
        ++empty_cycles_;
        ++empty_1s_;
        const auto now = Clock::now();
        const double idle = seconds(now - last_activity_);
        if (empty_cycles_ % 100 == 1)
            log::debug(kTarget, "[capture-loop] no samples for {:.1f}s (empty={})", idle, empty_cycles_);
        if (idle <= kIdleRestartSecs) return;
        log::warn(kTarget, "Aufnahme-Lücke: {:.1f}s keine Samples — Stream-Neustart (Position ~{} Samples{})", idle,
                  total_written_, recording_ ? "" : ", nicht aufnehmend");
        restart_stream_now(false);
    }

    void restart_after_error() {
        log::warn(kTarget, "Stream-Fehler erkannt (POLLERR/ALSA) – warte 500ms, dann Neustart...");
        const auto until = Clock::now() + kErrorRestartPause;
        while (ctx_.running->load() && Clock::now() < until) std::this_thread::sleep_for(kCycle);
        if (!ctx_.running->load()) return;
        restart_stream_now(true);
    }

    void restart_stream_now(bool after_error) {
        empty_cycles_ = 0;
        VoidResult result;
        std::uint16_t changed_channels = 0;
        {
            auto& dev = *ctx_.device;
            std::lock_guard lock(dev.audio_lock);
            result = audio::restart_stream(dev.state);
            // While the saved device is missing the restart opens the default
            // device, which may have another channel count (its blocks carry
            // it) and another rate (the raw file follows it when its blocks
            // are written). Like every opener of a stream, the thread sets
            // device_channels before it releases audio_lock (lock order:
            // audio_lock, then device_channels).
            if (result) {
                const std::uint16_t channels = channels_or_two(dev.state.channels);
                ctx_.device_channels->with([&](std::uint16_t& value) {
                    if (value != channels) value = changed_channels = channels;
                });
            }
        }
        if (changed_channels != 0) log::info(kTarget, "Stream-Neustart: Gerät liefert {} Kanäle", changed_channels);
        if (result && after_error) {
            log::info(kTarget, "Stream erfolgreich neu gestartet");
        } else if (result) {
            log::info(kTarget, "Stream nach Leerlauf neu gestartet");
        } else if (after_error) {
            // The header may still say recording: keep trying as while idle.
            log::error(kTarget, "Stream-Neustart fehlgeschlagen: {} — neuer Versuch nach {}s ohne Samples",
                       result.error().to_string(), kIdleRestartSecs);
        } else {
            log::error(kTarget, "Stream-Neustart nach Leerlauf fehlgeschlagen: {}", result.error().to_string());
        }
        last_activity_ = Clock::now();
        // The next samples are measured against the last ones received
        // before the restart, so the audio lost meanwhile counts as a gap.
        resumed_ = true;
    }

    void check_gap() {
        const auto now = Clock::now();
        // The audio this batch brings, and what already waits behind it (taken
        // as of the batch's last format): after a pause of this thread the
        // waiting blocks cover the time it lost.
        const std::size_t waiting = samples_queue_ ? samples_queue_->queued_samples() : 0;
        double block_secs = audio_seconds(waiting, runs_.back().channels, runs_.back().rate);
        for (const Run& run : runs_) block_secs += audio_seconds(run.samples, run.channels, run.rate);
        const double waited = seconds(now - last_block_);
        const double missing = waited - block_secs;
        if ((empty_cycles_ > 0 || resumed_) && missing > kGapSecs) {
            log::warn(kTarget,
                      "Aufnahme-Lücke: ~{:.2f}s fehlen (Wartezeit {:.2f}s, Block {:.2f}s, Position ~{} Samples{})",
                      missing, waited, block_secs, total_written_, recording_ ? "" : ", nicht aufnehmend");
            if (recording_) shm_bump_counter(header_.gap_count);
        }
        samples_1s_ += batch_samples_;
        empty_cycles_ = 0;
        resumed_ = false;
        last_block_ = last_activity_ = now;
    }

    // Picks, judges and writes the batch run by run under the raw writer's
    // lock: the file's format changes only under that lock (RawSession), to
    // the rate of the run about to be written or with the selection, so what
    // is written matches the file it reaches.
    void process_batch() {
        ctx_.raw_writer->with([&](std::optional<capture::RawWriter>& writer) {
            for (const Run& run : runs_) process_run_locked(writer, run);
        });
    }

    // The raw file and the header's rate follow the rate of the samples
    // about to be written; a file holding audio of the old rate is set aside.
    // A preroll of the old rate cannot precede them and is dropped.
    void follow_rate(std::optional<capture::RawWriter>& writer, std::uint32_t rate) {
        if (rate != rate_) {
            if (rate_ != 0 && !preroll_.empty()) {
                log::info(kTarget, "Abtastrate geändert ({} → {} Hz) – Preroll ({} Samples) verworfen", rate_, rate,
                          preroll_.size());
                preroll_.clear();
            }
            rate_ = rate;
        }
        if (ctx_.raw_session) ctx_.raw_session->set_sample_rate_locked(writer, rate);
    }

    // Takes the current selection (the lock order is the raw writer's, then
    // the selection's). A preroll of another frame width cannot precede
    // frames of this selection and is dropped.
    void take_selection() {
        ctx_.channel_selection->with([&](const std::vector<std::uint16_t>& selection) {
            if (selection == selection_) return;
            if (selection.size() != selection_.size() && !preroll_.empty()) {
                log::info(kTarget, "Kanalauswahl geändert – Preroll ({} Samples) verworfen", preroll_.size());
                preroll_.clear();
            }
            selection_ = selection;
        });
    }

    void process_run_locked(std::optional<capture::RawWriter>& writer, const Run& run) {
        follow_rate(writer, run.rate);
        take_selection();
        picker_.configure(selection_, run.channels);
        output_.clear();
        for (std::size_t i = run.first; i < run.end; ++i) {
            picker_.pick(blocks_[i].samples, output_);
            peak_ = capture::peak_abs(blocks_[i].samples, peak_);
        }

        // The preroll holds the audio of the current armed wait only: what a
        // wait that ended without a trigger kept (a START, the window's
        // recording switch) must not come back ahead of a later trigger.
        if (recording_) {
            preroll_.clear();
            write_output(writer, output_, false);
            return;
        }
        if (!ctx_.armed->load()) {
            preroll_.clear();
            return;
        }

        const float selected_peak = capture::peak_abs(output_);
        const float threshold = ctx_.threshold_amplitude->load();
        if (selected_peak > threshold) {
            log::info(kTarget, "[capture] Signal-Schwelle überschritten ({:.6f} > {:.6f}) – Aufnahme startet",
                      selected_peak, threshold);
            if (!preroll_.empty()) {
                const std::vector<float> preroll(preroll_.begin(), preroll_.end());
                preroll_.clear();
                write_output(writer, preroll, true);
            }
            shm_store(header_.recording, 1);
            ctx_.armed->store(false);
            recording_ = true;
            write_output(writer, output_, false);
            return;
        }

        preroll_.insert(preroll_.end(), output_.begin(), output_.end());
        const std::uint64_t limit = preroll_limit();
        if (limit == 0) {
            preroll_.clear();
        } else if (preroll_.size() > limit) {
            preroll_.erase(preroll_.begin(), preroll_.begin() + std::ptrdiff_t(preroll_.size() - limit));
        }
    }

    // Samples the preroll keeps: the header's rate times the preroll seconds
    // (saturated) times the selection's size.
    std::uint64_t preroll_limit() const {
        const double rate = std::max<std::uint32_t>(shm_load(header_.sample_rate), 1);
        const double frames = rate * double(ctx_.preroll_secs);
        constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t n = 0;
        if (frames >= 18446744073709551616.0)
            n = kMax;
        else if (frames > 0)
            n = std::uint64_t(frames);
        const std::uint64_t width = std::max<std::size_t>(selection_.size(), 1);
        return n > kMax / width ? kMax : n * width;
    }

    // Writes to the ring and through `writer` (the raw writer's slot, whose
    // lock the caller holds).
    void write_output(std::optional<capture::RawWriter>& writer, std::span<const float> samples, bool preroll) {
        if (samples.empty()) return;
        const auto bytes = capture::sample_bytes(samples);
        shm_ring_write(*ctx_.shm, bytes);

        const std::size_t frame_bytes = std::max<std::size_t>(selection_.size(), 1) * 4;
        if (writer) {
            if (auto r = capture::write_raw_frames(*writer, pad_pending_, frame_bytes, bytes); !r) {
                if (preroll)
                    log::error(kTarget, "Fehler beim Schreiben des Prerolls: {}", r.error().message());
                else
                    log::error(kTarget, "Fehler beim Schreiben der Rohdaten: {}", r.error().message());
                pad_pending_ = true;
                shm_bump_counter(header_.write_error_count);
            }
        } else {
            // No raw file: counted once a second while there is audio to write.
            const auto now = Clock::now();
            if (!missing_writer_counted_ || now - missing_writer_instant_ >= 1s) {
                shm_bump_counter(header_.write_error_count);
                missing_writer_counted_ = true;
                missing_writer_instant_ = now;
            }
        }
        total_written_ += samples.size();
    }

    void end_of_cycle() {
        const auto now = Clock::now();
        if (now - level_instant_ >= kLevelPeriod) {
            const float level = std::min(peak_ * 100.0f, 100.0f);
            (void)ctx_.level_tx->send(level);
            log::debug(kTarget, "Pegel: {:.1f}%, Samples/Batch: {}", level, batch_samples_);
            level_instant_ = now;
            flush_raw_writer();
            peak_ = 0.0f;
        }
        if (now - stats_instant_ >= kStatsPeriod) {
            log::info(kTarget, "[capture-loop] iter={} loops_1s={} samples_1s={} empty_1s={} total_written={}",
                      iterations_, loops_1s_, samples_1s_, empty_1s_, total_written_);
            loops_1s_ = samples_1s_ = empty_1s_ = 0;
            stats_instant_ = now;
        }
    }

    void flush_raw_writer() {
        ctx_.raw_writer->with([&](std::optional<capture::RawWriter>& writer) {
            if (!writer) return;
            if (auto r = writer->flush(); !r) {
                log::error(kTarget, "Fehler beim Flushen der Rohdaten: {}", r.error().message());
                pad_pending_ = true;
                shm_bump_counter(header_.write_error_count);
            }
        });
    }

    AudioThreadContext ctx_;
    AudioShmHeader& header_;
    ShmCommandReceiver commands_;
    bool pad_pending_;
    bool recording_ = false;

    // This cycle's batch: its blocks, their runs and their total sample
    // count (the vectors keep their capacity from cycle to cycle).
    std::vector<audio::SampleBlock> blocks_;
    std::vector<Run> runs_;
    std::size_t batch_samples_ = 0;
    // Serial of the latest stream whose blocks were taken.
    std::uint64_t newest_stream_ = 0;
    // Rate of the last run processed (0: none yet).
    std::uint32_t rate_ = 0;
    std::vector<float> output_;
    std::vector<std::uint16_t> selection_;
    capture::ChannelPicker picker_;
    std::deque<float> preroll_;
    float peak_ = 0.0f;

    std::shared_ptr<const audio::SampleQueue> samples_queue_;
    std::uint64_t dropped_seen_ = 0;
    std::uint64_t dropped_samples_seen_ = 0;

    std::uint64_t empty_cycles_ = 0;
    bool resumed_ = false;
    Clock::time_point last_block_;     // when the last samples arrived
    Clock::time_point last_activity_;  // last samples or last restart
    Clock::time_point level_instant_;
    Clock::time_point stats_instant_;
    Clock::time_point missing_writer_instant_{};
    bool missing_writer_counted_ = false;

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
    if (!ctx.running->load()) return;
    AudioLoop loop(std::move(ctx));
    loop.run();
}

bool AudioThread::join_for(std::chrono::milliseconds limit) {
    if (!thread.joinable()) return true;
    if (done.wait_for(limit) != std::future_status::ready) {
        thread.detach();
        return false;
    }
    thread.join();
    return true;
}

AudioThread start_audio_thread(AudioThreadContext ctx) {
    std::promise<void> finished;
    AudioThread out;
    out.done = finished.get_future();
    out.thread = std::thread([ctx = std::move(ctx), finished = std::move(finished)]() mutable {
        pthread_setname_np(pthread_self(), "tovu-capture");
        run_audio_thread(std::move(ctx));
        finished.set_value();
    });
    return out;
}

}  // namespace tovu::verazed
