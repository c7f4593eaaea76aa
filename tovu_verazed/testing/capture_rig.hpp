// The audio thread on the bench: its own shared-memory object, session.raw
// in a temporary folder, the shared objects, device rings the test fills
// the way the device thread does, and a clock that moves only when the
// thread sleeps, so a test runs any number of 5 ms cycles without waiting.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "audio/audio_thread.hpp"
#include "audio/capture_state.hpp"
#include "audio/raw_file.hpp"
#include "common/clock.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/shm_test_support.hpp"
#include "test_support/test_env.hpp"
#include "testing/capture_test_support.hpp"
#include "tovu/audio/input_device.hpp"

namespace tovu::test {

using namespace std::chrono_literals;

// Time that moves when the audio thread sleeps: to the moment it sleeps
// until, then the test's hook runs.
class ManualClock final : public verazed::Clock {
public:
    verazed::SteadyTime now() override { return now_; }
    void sleep_until(verazed::SteadyTime t) override {
        if (t > now_) now_ = t;
        if (on_sleep) on_sleep();
    }
    // Seconds since the clock was made.
    double elapsed() const { return std::chrono::duration<double>(now_ - start_).count(); }

    std::function<void()> on_sleep;

private:
    verazed::SteadyTime start_ = verazed::SteadyTime{} + std::chrono::hours(1000);
    verazed::SteadyTime now_ = start_;
};

struct RigOptions {
    std::vector<std::uint16_t> selection{0, 1};
    std::uint32_t sample_rate = 48000;
    bool with_raw_file = true;
    bool recording = false;
    float preroll_secs = 0.0f;
    float threshold = 0x1p-15f;
    bool test_mode = false;
    std::uint64_t test_secs = 0;
    std::uint64_t ring_bytes = 8u << 20;
};

class CaptureRig {
public:
    explicit CaptureRig(const RigOptions& o = {}) : options_(o) {
        // No input device at all: restarts of the stream fail at once.
        alsa_.apply();
        shm_.emplace(
            audio::AudioShmHeaderValues{o.sample_rate, std::uint16_t(o.selection.size()),
                                        verazed::channel_mask_of(o.selection), std::uint8_t(o.recording ? 1 : 0), 0},
            o.ring_bytes);
        raw_path = dir_.path() / "session.raw";
        const settings::RawSessionFormat format{std::uint16_t(o.selection.size()), o.sample_rate};
        std::optional<audio::RawWriter> writer;
        if (o.with_raw_file) {
            auto w = audio::RawWriter::open_append(raw_path);
            if (!w) throw std::runtime_error(w.error().message());
            writer = std::move(*w);
        }
        raw = std::make_shared<verazed::RawRecorder>(dir_.path(), format, std::move(writer), 0, header());
        shared->threshold_amplitude.store(o.threshold);
    }

    // A ring of a new stream of that format, as start_stream makes it.
    std::shared_ptr<audio::CaptureRing> add_stream(std::uint16_t channels, std::uint32_t rate,
                                                   std::size_t capacity = 1u << 20) {
        std::lock_guard lock(device->audio_lock);
        if (device->state.ring) device->state.ring->close();
        auto ring = std::make_shared<audio::CaptureRing>(channels, rate, ++device->state.stream_serial, capacity,
                                                         clock->now(), "Testgerät");
        device->state.ring = ring;
        device->state.rings->add(ring);
        return ring;
    }

    verazed::AudioThreadContext context() {
        return verazed::AudioThreadContext{
            .shared = shared,
            .shm = shm_->mapping,
            .device = options_.test_mode ? nullptr : device,
            .raw = raw,
            .selection = options_.selection,
            .clock = clock,
            .recording = options_.recording,
            .test_mode = options_.test_mode,
            .test_secs = options_.test_secs,
            .preroll_secs = options_.preroll_secs,
        };
    }

    // Runs the audio thread on this thread. `step` runs once per cycle, after
    // the clock has moved to the cycle's time and what the thread reported
    // so far is logged (as the reporter thread does in the program); the
    // thread ends after the cycle in which it returns false (or when the
    // thread ends by itself). Returns the number of cycles.
    int run(const std::function<bool(int cycle)>& step) {
        int cycle = 0;
        clock->on_sleep = [&] {
            shared->events.drain();
            if (!step(cycle++)) shared->running.store(false);
        };
        shared->running.store(true);
        verazed::run_audio_thread(context());
        shared->events.drain();
        clock->on_sleep = nullptr;
        return cycle;
    }
    // Runs `n` cycles.
    void cycles(int n, const std::function<void(int)>& each = {}) {
        run([&](int c) {
            if (each) each(c);
            return c + 1 < n;
        });
    }

    void command(audio::ShmCommand c) { audio::send_shm_command(*shm_->mapping, c); }

    audio::AudioShmHeader& header() const { return shm_->mapping->header(); }
    const audio::ShmMapping& shm() const { return *shm_->mapping; }
    std::uint64_t write_pos() const { return audio::shm_load(header().write_pos); }
    bool recording() const { return audio::shm_load(header().recording) != 0; }
    std::uint32_t write_errors() const { return audio::shm_load(header().write_error_count); }
    std::uint32_t gaps() const { return audio::shm_load(header().gap_count); }
    std::uint32_t overruns() const { return audio::shm_load(header().overrun_count); }
    const std::filesystem::path& dir() const { return dir_.path(); }

    // The ring's bytes from the start (the tests never wrap it unless they say so).
    std::string ring() const {
        const auto n = std::min<std::uint64_t>(write_pos(), shm_->mapping->ring_capacity());
        return std::string(reinterpret_cast<const char*>(shm_->mapping->address()) + audio::kAudioShmHeaderSize, n);
    }
    std::string raw_bytes() const {
        raw->flush();
        return read_file(raw_path);
    }
    std::vector<std::filesystem::path> set_aside() const { return set_aside_files(dir_.path()); }

    std::shared_ptr<verazed::CaptureShared> shared = std::make_shared<verazed::CaptureShared>();
    std::shared_ptr<audio::LockedDeviceState> device = std::make_shared<audio::LockedDeviceState>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<verazed::RawRecorder> raw;
    std::filesystem::path raw_path;

private:
    RigOptions options_;
    AlsaTestConfig alsa_;
    TempDir dir_;
    std::optional<TestShm> shm_;
};

// Interleaved frames whose samples name their frame and channel.
inline float tagged(std::uint64_t k, std::uint16_t c) {
    return float(k * 8 + c + 1) * 0x1p-24f;
}
inline std::vector<float> tagged_block(std::uint64_t first_frame, std::size_t frames, std::uint16_t channels) {
    std::vector<float> out(frames * channels);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::uint16_t c = 0; c < channels; ++c) out[f * channels + c] = tagged(first_frame + f, c);
    return out;
}

}  // namespace tovu::test
