// A capture engine on the bench: its own shared-memory object, session.raw
// in a temporary folder (with the session's format keeper when asked for),
// the shared objects of the audio thread, and a fake device that pushes
// paced blocks into the device state's sample queue the way the stream
// callbacks do.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/audio/channel_selection.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu_verazed/app.hpp"
#include "tovu_verazed/audio_thread.hpp"
#include "tovu_verazed/device.hpp"
#include "tovu_verazed/tests/capture_test_support.hpp"

namespace tovu::test {

using namespace std::chrono_literals;

struct RigOptions {
    std::vector<std::uint16_t> selection{0, 1};
    std::uint16_t device_channels = 2;
    std::uint32_t sample_rate = 48000;
    bool with_raw_file = true;
    // A RawSession for the raw file, in the selection's width at sample_rate.
    bool with_raw_session = false;
    bool recording = false;
    float preroll_secs = 0.0f;
    float threshold = 0x1p-15f;
    bool test_mode = false;
    std::uint64_t test_secs = 0;
};

class CaptureRig {
public:
    explicit CaptureRig(const RigOptions& o = {}) {
        // No input device at all, unless a test brings its own configuration:
        // restarts of the stream fail at once.
        alsa_.apply();
        shm_.emplace(AudioShmHeaderValues{o.sample_rate, std::uint16_t(o.selection.size()),
                                          verazed::channel_mask_of(o.selection), std::uint8_t(o.recording ? 1 : 0), 0},
                     8u << 20);
        ctx.shm = shm_->mapping;

        raw_path = dir_.path() / "session.raw";
        ctx.raw_writer = std::make_shared<verazed::RawWriterSlot>();
        if (o.with_raw_file) {
            auto w = capture::RawWriter::open_append(raw_path);
            if (!w) throw std::runtime_error(w.error().message());
            ctx.raw_writer->set(std::move(*w));
        }
        ctx.level_tx = std::make_shared<verazed::LevelChannel>();
        ctx.device_channels = std::make_shared<verazed::DeviceChannels>(o.device_channels);
        ctx.running = std::make_shared<std::atomic<bool>>(true);
        ctx.armed = std::make_shared<std::atomic<bool>>(false);
        ctx.device = std::make_shared<audio::LockedDeviceState>();
        ctx.device->state.sample_rate = o.sample_rate;
        ctx.device->state.channels = o.device_channels;
        ctx.stream_error_pending = std::make_shared<std::atomic<bool>>(false);
        ctx.channel_selection = std::make_shared<verazed::ChannelSelection>(o.selection);
        ctx.threshold_amplitude = std::make_shared<std::atomic<float>>(o.threshold);
        if (o.with_raw_session) {
            const config::RawSessionFormat format{std::uint16_t(o.selection.size()), o.sample_rate};
            ctx.raw_session = std::make_shared<verazed::RawSession>(dir_.path(), format, ctx.raw_writer,
                                                                    ctx.channel_selection, ctx.shm);
        }
        ctx.preroll_secs = o.preroll_secs;
        ctx.test_mode = o.test_mode;
        ctx.test_secs = o.test_secs;
    }
    ~CaptureRig() {
        stop();
        {
            std::lock_guard lock(ctx.device->audio_lock);
            audio::close_stream(ctx.device->state);
        }
    }

    void start() { thread_ = verazed::start_audio_thread(ctx); }
    // Waits until the running thread has reported a level (it has taken
    // samples, so it listens for commands).
    bool wait_level() { return ctx.level_tx->recv_for(5s).has_value(); }
    // Arms the running thread and waits until it has obeyed.
    bool arm() {
        send_shm_command(*ctx.shm, ShmCommand::ArmThreshold);
        return test::poll_until([&] { return ctx.armed->load(); });
    }
    void stop() {
        ctx.running->store(false);
        if (thread_.thread.joinable()) thread_.thread.join();
    }
    void join() { thread_.thread.join(); }

    AudioShmHeader& header() const { return ctx.shm->header(); }
    std::uint64_t write_pos() const { return shm_load(header().write_pos); }
    bool recording() const { return shm_load(header().recording) != 0; }
    std::uint32_t write_errors() const { return shm_load(header().write_error_count); }
    std::uint32_t gaps() const { return shm_load(header().gap_count); }
    std::uint32_t overruns() const { return shm_load(header().overrun_count); }
    const std::string& shm_name() const { return shm_->name(); }
    const std::filesystem::path& dir() const { return dir_.path(); }

    // The ring's bytes from the start (the tests never wrap it).
    std::string ring() const {
        const auto n = std::min<std::uint64_t>(write_pos(), ctx.shm->ring_capacity());
        return std::string(reinterpret_cast<const char*>(ctx.shm->address()) + kAudioShmHeaderSize, n);
    }
    std::string raw() const { return read_file(raw_path); }
    // The raw files set aside in the session folder.
    std::vector<std::filesystem::path> set_aside() const { return set_aside_files(dir_.path()); }
    std::string format_file() const { return read_file(dir_.path() / "session_format.json"); }

    verazed::AudioThreadContext ctx;
    std::filesystem::path raw_path;

private:
    AlsaTestConfig alsa_;
    TempDir dir_;
    std::optional<TestShm> shm_;
    verazed::AudioThread thread_;
};

// Pushes blocks of `block_frames` frames into a sample queue at the pace of
// `rate`, like the callback of the stream with serial number `stream`.
// Frame k of channel c has the value signal(k, c).
class FakeDevice {
public:
    using Signal = std::function<float(std::uint64_t frame, std::uint16_t channel)>;

    FakeDevice(std::shared_ptr<audio::SampleQueue> queue, std::uint16_t channels, std::uint32_t rate,
               std::size_t block_frames, Signal signal, std::uint64_t stream = 1)
        : queue_(std::move(queue)),
          channels_(channels),
          rate_(rate),
          block_frames_(block_frames),
          stream_(stream),
          signal_(std::move(signal)) {}
    ~FakeDevice() { stop(); }

    void start() {
        thread_ = std::thread([this] { run(); });
    }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // A silent device delivers nothing (and loses the time).
    void set_silent(bool silent) { silent_ = silent; }
    std::uint64_t frames() const { return frames_; }

private:
    void run() {
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(double(block_frames_) / rate_));
        auto next = std::chrono::steady_clock::now();
        while (!stop_) {
            next += period;
            std::this_thread::sleep_until(next);
            if (silent_) continue;
            std::vector<float> block(block_frames_ * channels_);
            const std::uint64_t k0 = frames_;
            for (std::size_t f = 0; f < block_frames_; ++f)
                for (std::uint16_t c = 0; c < channels_; ++c) block[f * channels_ + c] = signal_(k0 + f, c);
            queue_->push(audio::SampleBlock{std::move(block), channels_, rate_, stream_});
            frames_ = k0 + block_frames_;
        }
    }

    std::shared_ptr<audio::SampleQueue> queue_;
    std::uint16_t channels_;
    std::uint32_t rate_;
    std::size_t block_frames_;
    std::uint64_t stream_;
    Signal signal_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> silent_{false};
    std::atomic<std::uint64_t> frames_{0};
    std::thread thread_;
};

// A sample that names its frame and channel: (k * 8 + c + 1) * 2^-24, exact
// and distinct for k below 2^21, always below 1.
inline float tagged(std::uint64_t k, std::uint16_t c) {
    return float(k * 8 + c + 1) * 0x1p-24f;
}
// The frame and channel of a tagged sample.
inline std::pair<std::uint64_t, std::uint16_t> untag(float v) {
    const auto i = std::uint64_t(double(v) * 0x1p24);
    return {(i - 1) / 8, std::uint16_t((i - 1) % 8)};
}

}  // namespace tovu::test
