// The capture program's input device: the one input stream it records from,
// kept in DeviceState, and the rings that carry each stream's samples to the
// audio thread.
//
// DeviceState lives behind one lock, `audio_lock` (LockedDeviceState). Every
// operation below expects its caller to hold that lock; none takes it.
//
// The device thread (the stream's data callback) is real-time work: it only
// copies each period into its stream's CaptureRing, a single-producer
// single-consumer ring made when the stream is built. It never allocates,
// locks, waits or logs; what it would have logged (a full ring, an overrun,
// the stream's end) it counts or leaves in the ring for the audio thread,
// which logs it.
//
// Log target "tovu_audio_base::audio".
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/audio/alsa_device.hpp"
#include "tovu/core/error.hpp"

namespace tovu::audio {

// Seconds of audio a stream's ring holds, enough to ride out a long stall
// of the audio thread (a slow disk, a busy system) ...
inline constexpr std::uint32_t kCaptureRingSeconds = 10;
// ... but never more than this many bytes: a stream of 32 channels at
// 192 kHz keeps about 2.7 s.
inline constexpr std::size_t kCaptureRingMaxBytes = std::size_t{64} << 20;
// Audio a device may hand over without making its thread wait: its buffer
// (half a second) after the thread was held up, with room to spare.
inline constexpr double kUnpacedRunSecs = 1.0;
// The ring's size in samples for a stream of that format.
std::size_t capture_ring_samples(std::uint16_t channels, std::uint32_t sample_rate);

// One stream's samples on their way from the device thread (the only
// producer) to the audio thread (the only consumer): interleaved 32-bit
// floats of all device channels, whole periods. The buffer is made once.
class CaptureRing {
public:
    using Clock = std::chrono::steady_clock;

    // `started`: when the stream began; `device`: the name of its device.
    CaptureRing(std::uint16_t channels, std::uint32_t sample_rate, std::uint64_t stream, std::size_t capacity_samples,
                Clock::time_point started = Clock::now(), std::string device = {});
    CaptureRing(const CaptureRing&) = delete;
    CaptureRing& operator=(const CaptureRing&) = delete;

    // ---- device thread: never allocates, locks or waits ----
    // Copies the block in whole; a block that does not fit is dropped and
    // counted (the ring's older samples are kept). `waited`: the device made
    // its thread wait since the block before. A device that keeps to real
    // time does so every few periods; after being held up it hands over at
    // most its buffer without a wait. Blocks that came without one are held
    // back from pop_proven() until a wait proves them real time; once they
    // add up to more than kUnpacedRunSecs, the device has no real time behind
    // it (a source that ended, an unpaced PCM): the ring is marked and none
    // of them is proven.
    bool push(std::span<const float> block, bool waited = true) noexcept;
    // The device lost samples before they reached the ring.
    void count_overrun() noexcept { overruns_.fetch_add(1, std::memory_order_relaxed); }
    // The stream ended with an error: the text (cut to 255 bytes) is kept
    // for the audio thread. Only the first report counts.
    void report_error(std::string_view text) noexcept;

    // ---- audio thread ----
    // Copies the oldest samples into `out` (at most its size, whole frames)
    // and frees their room; returns how many. pop() gives what is there,
    // pop_proven() nothing that is held back (also once the ring is closed).
    std::size_t pop(std::span<float> out) noexcept;
    std::size_t pop_proven(std::span<float> out) noexcept;
    // Samples waiting; of them, those that pop_proven() would give.
    std::size_t available() const noexcept;
    std::size_t proven_available() const noexcept;
    // Throws away everything the ring holds, held back or not.
    void discard() noexcept;
    // A device that delivered nothing for `quiet` after blocks without a wait
    // waits now (it stalled, or its source paused): those blocks were real
    // time and are proven. An unpaced device never falls quiet.
    void prove_if_quiet(Clock::time_point now, Clock::duration quiet) noexcept;
    // The device delivered more than kUnpacedRunSecs without a wait.
    bool unpaced() const noexcept { return unpaced_.load(std::memory_order_acquire); }
    // The error text once it was reported, then never again (it stays
    // valid as long as the ring).
    std::optional<std::string_view> take_error() noexcept;

    // ---- anyone ----
    std::uint16_t channels() const { return channels_; }
    std::uint32_t sample_rate() const { return sample_rate_; }
    // The stream's serial number: a later stream has a larger one.
    std::uint64_t stream() const { return stream_; }
    std::size_t capacity() const { return buffer_.size(); }
    // Totals since the stream was built (they only grow).
    std::uint64_t dropped_blocks() const { return dropped_blocks_.load(std::memory_order_relaxed); }
    std::uint64_t dropped_samples() const { return dropped_samples_.load(std::memory_order_relaxed); }
    std::uint64_t overruns() const { return overruns_.load(std::memory_order_relaxed); }
    // Samples the device delivered: taken into the ring or dropped.
    std::uint64_t delivered_samples() const {
        return head_.load(std::memory_order_acquire) + dropped_samples_.load(std::memory_order_relaxed);
    }
    Clock::time_point started() const { return started_; }
    const std::string& device() const { return device_; }
    // Set once the stream is gone: no sample follows what is waiting.
    void close() noexcept { closed_.store(true, std::memory_order_release); }
    bool closed() const noexcept { return closed_.load(std::memory_order_acquire); }

private:
    std::size_t take(std::span<float> out, std::uint64_t up_to) noexcept;

    const std::uint16_t channels_;
    const std::uint32_t sample_rate_;
    const std::uint64_t stream_;
    const Clock::time_point started_;
    const std::string device_;
    std::vector<float> buffer_;
    alignas(64) std::atomic<std::uint64_t> head_{0};  // samples pushed (device thread)
    alignas(64) std::atomic<std::uint64_t> tail_{0};  // samples popped (audio thread)
    std::atomic<std::uint64_t> dropped_blocks_{0};
    std::atomic<std::uint64_t> dropped_samples_{0};
    std::atomic<std::uint64_t> overruns_{0};
    // Up to where the samples are proven (a head position), and from which
    // delivered sample on none is (the device thread moves both after a
    // wait, the audio thread when the device fell quiet).
    alignas(64) std::atomic<std::uint64_t> proven_{0};
    std::atomic<std::uint64_t> run_from_{0};
    const std::uint64_t run_limit_;
    std::atomic<bool> unpaced_{false};
    // What the device had delivered when the audio thread looked, and since
    // when (audio thread).
    std::uint64_t quiet_delivered_ = 0;
    Clock::time_point quiet_since_{};
    std::atomic<bool> closed_{false};
    std::atomic<bool> error_reported_{false};
    std::atomic<bool> error_ready_{false};
    bool error_taken_ = false;
    char error_text_[256] = {};
    std::size_t error_length_ = 0;
};

// The rings of the streams, oldest first. Start-up, the device threads and
// the audio thread share it; its lock is held only to add, look at or drop
// an entry, never by a device thread.
class CaptureRings {
public:
    void add(std::shared_ptr<CaptureRing> ring);
    // The oldest ring; rings that are closed and empty are dropped first.
    std::shared_ptr<CaptureRing> oldest();
    // Samples waiting in all rings.
    std::size_t available() const;
    // How many rings were ever added: the audio thread looks for another
    // ring (under the lock) only when this moved or its ring ran out.
    std::uint64_t added() const noexcept { return added_.load(std::memory_order_acquire); }

private:
    mutable std::mutex mutex_;
    std::atomic<std::uint64_t> added_{0};
    std::deque<std::shared_ptr<CaptureRing>> rings_;
};

// The input device record.
struct DeviceState {
    DeviceState();
    DeviceState(const DeviceState&) = delete;
    DeviceState& operator=(const DeviceState&) = delete;

    // The rings of every stream built, read by the audio thread.
    std::shared_ptr<CaptureRings> rings;
    // The ring of the running stream.
    std::shared_ptr<CaptureRing> ring;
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
    // the next one, so the rings of an earlier stream can be told apart.
    std::uint64_t stream_serial = 0;
};

// DeviceState behind its lock. One per process, shared by reference
// counting; hold `audio_lock` for every access to `state`.
struct LockedDeviceState {
    // Timed: a device's opening may not return while it is held, and a
    // caller that must not wait for it (a switch asked in the window) waits
    // only so long.
    std::timed_mutex audio_lock;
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
// device before the build, whatever its outcome. The new stream gets a ring
// of its own (capture_ring_samples of its format), added to `rings`; the
// ring of a stream that is replaced or closed is closed.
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
// Closes the stream and opens the device `name`, as ALSA's configuration
// files define it now (reread_alsa_config). When the host no longer lists
// it but the device that was open answers to that name, the stream is
// rebuilt on the kept device. `last_device` is forgotten first.
VoidResult switch_device(DeviceState& state, std::string_view name);

}  // namespace tovu::audio
