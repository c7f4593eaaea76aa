// The capture program's input device: the one input stream it records from,
// kept in DeviceState together with the two queues that carry the device's
// sample blocks and stream errors to the audio thread.
//
// DeviceState lives behind one lock, `audio_lock` (LockedDeviceState). Every
// operation below expects its caller to hold that lock; none takes it. The
// stream callbacks run on the device layer's thread and never take it: they
// only push into the queues, which have locks of their own and never wait.
//
// Log target "tovu_audio_base::audio".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/audio/alsa_device.hpp"
#include "tovu/core/error.hpp"

namespace tovu::audio {

// Seconds of audio the sample queue holds before it drops blocks: enough to
// ride out a long stall of the audio thread (a slow disk, a busy system).
inline constexpr std::uint32_t kSampleQueueSeconds = 10;
// Capacity in samples before any stream has run (10 s of 48 kHz stereo).
inline constexpr std::size_t kDefaultSampleQueueCapacity = std::size_t(kSampleQueueSeconds) * 48000 * 2;

// One block of a stream's data callback: all device channels interleaved,
// 32-bit floats (±1.0), with the format of the stream that delivered it. A
// block that waits in the queue while the stream is replaced (a device
// switch, a restart onto another device) still says how to split it and at
// which rate it was recorded.
struct SampleBlock {
    std::vector<float> samples;
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    // The stream's serial number (DeviceState::stream_serial when it was
    // built): a later stream has a larger one.
    std::uint64_t stream = 0;

    bool operator==(const SampleBlock&) const = default;
};

// Queue of sample blocks from the device's callbacks (many producers, one
// consumer). Bounded by a sample count: a block that does not fit is dropped
// and counted, never waited for.
class SampleQueue {
public:
    explicit SampleQueue(std::size_t capacity_samples = kDefaultSampleQueueCapacity);

    // Adds a block; false (and counted as dropped) when it would exceed the
    // capacity. An empty block is ignored.
    bool push(SampleBlock&& block);
    // The oldest block, without waiting.
    std::optional<SampleBlock> try_pop();

    void set_capacity(std::size_t samples);
    std::size_t capacity() const;
    std::size_t queued_samples() const;
    // Totals since creation (they only grow).
    std::uint64_t dropped_blocks() const { return dropped_blocks_.load(std::memory_order_relaxed); }
    std::uint64_t dropped_samples() const { return dropped_samples_.load(std::memory_order_relaxed); }

private:
    mutable std::mutex mutex_;
    std::deque<SampleBlock> blocks_;
    std::size_t queued_ = 0;
    std::size_t capacity_;
    std::atomic<std::uint64_t> dropped_blocks_{0};
    std::atomic<std::uint64_t> dropped_samples_{0};
};

// Queue of stream error texts (unbounded; a stream reports its end once).
class ErrorQueue {
public:
    void push(std::string text);
    std::optional<std::string> try_pop();

private:
    std::mutex mutex_;
    std::deque<std::string> texts_;
};

// The input device record. The queues are made with the state and never
// replaced, so the audio thread reads one pair for the whole run; every
// stream sends into them (its callbacks hold their own references).
struct DeviceState {
    DeviceState();
    DeviceState(const DeviceState&) = delete;
    DeviceState& operator=(const DeviceState&) = delete;

    // Sending and receiving end of the sample queue: one block per device
    // callback, tagged with its stream's channel count, rate and serial.
    std::shared_ptr<SampleQueue> samples;
    // Sending and receiving end of the error queue.
    std::shared_ptr<ErrorQueue> errors;
    // Display name of the device whose stream runs.
    std::optional<std::string> device_name;
    // The running stream; destroying it stops capture.
    std::optional<Stream> stream;
    // The device the last stream was built (or tried) for.
    std::optional<Device> device;
    // The device whose stream started last. Unlike `device` it survives
    // close_stream, so restarts keep returning to it after a failed attempt;
    // switch_device forgets it (the operator chose another device).
    std::optional<Device> last_device;
    // Values of the last default input configuration read (kept after a
    // failed build).
    std::uint32_t sample_rate = 48000;
    float lsb_amplitude = 0x1p-15f;
    std::uint16_t channels = 2;
    // Serial number of the last stream built (0: none yet); each build takes
    // the next one, so blocks of an earlier stream can be told apart.
    std::uint64_t stream_serial = 0;
};

// DeviceState behind its lock. One per process, shared by reference
// counting; hold `audio_lock` for every access to `state`.
struct LockedDeviceState {
    std::mutex audio_lock;
    DeviceState state;
};

// Amplitude of one least significant step of a device format: I24 2^-23,
// I32 2^-31, F32 1e-6, everything else 2^-15.
float lsb_amplitude_of(SampleFormat format);

// Starts a stream on the first input device whose display name or unique
// label ("Name (alsa-id)") is `name`. Audio/NoDevice (with a warning) when
// none matches; plain Audio when the devices cannot be listed; a failure of the
// matching device is returned unchanged (later devices are not tried).
VoidResult open_device(DeviceState& state, std::string_view name);
// Starts a stream on the default input device; Audio/NoDevice when there is none.
VoidResult open_default_device(DeviceState& state);
// Reads the device's default input configuration, builds and starts an input
// stream in it. On success the new stream replaces the previous one and
// `device_name` is set. `sample_rate`, `lsb_amplitude` and `channels` are
// taken from the configuration before the build, `device` is set to the
// device before the build, whatever its outcome. Every block the stream
// delivers carries its channel count, rate and serial. The sample queue's
// capacity becomes kSampleQueueSeconds of the stream's rate and channels.
VoidResult start_stream(DeviceState& state, const Device& device);
// Stops capture: the stream is destroyed; `device_name` and `device` are
// cleared. Never fails.
void close_stream(DeviceState& state);
// Closes a broken or silent stream and opens the same device again, found by
// its ALSA identifier (so of several devices with the same name it is the
// same one). After a failed restart the next one tries that device again
// (`last_device`); only when no stream has run since start or since the
// last switch does it open the default device.
VoidResult restart_stream(DeviceState& state);
// Closes the stream and opens the device `name`. When the host no longer
// lists it but the device that was open answers to that name, the stream is
// rebuilt on the kept device. `last_device` is forgotten first.
VoidResult switch_device(DeviceState& state, std::string_view name);

}  // namespace tovu::audio
