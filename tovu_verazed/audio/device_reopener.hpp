// The thread that opens and closes the input device for the audio thread
// ("tovu-reopen"): a restart of the stream (the old one closed, the same
// device opened anew) and the closing of a refused stream run here, because
// opening or closing a device takes as long as its library does (a pipe
// without a writer, a sound server that does not answer). The audio thread
// asks and later takes the outcome; it never waits for this thread, and
// while a job has not returned no other one is taken.
//
// ask(), busy() and take_outcome() are the audio thread's and never wait,
// lock or allocate; the thread takes `audio_lock` for each job and logs.
//
// Log target "tovu_verazed::audio_thread".
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "audio/capture_state.hpp"
#include "tovu/audio/input_device.hpp"

namespace tovu::verazed {

class DeviceReopener {
public:
    enum class Job : std::uint8_t {
        // restart_stream: after a stream error, a silence or an end.
        Restart,
        // close_stream, when the stream `stream` still runs (a device chosen
        // meanwhile runs on); the input then counts as not open.
        CloseRefused,
    };
    struct Outcome {
        Job job = Job::Restart;
        bool opened = false;  // a restart opened the device
    };

    // Starts the thread (std::system_error when it cannot start).
    DeviceReopener(std::shared_ptr<audio::LockedDeviceState> device, std::shared_ptr<CaptureShared> shared);
    // stop(kStopWait).
    ~DeviceReopener();
    DeviceReopener(const DeviceReopener&) = delete;
    DeviceReopener& operator=(const DeviceReopener&) = delete;

    // Hands a job over; false (nothing done) while the last one runs.
    // `after_error`: a restart after a stream error (for the log).
    bool ask(Job job, std::uint64_t stream = 0, bool after_error = false) noexcept;
    // A job was asked for and has not returned.
    bool busy() const noexcept;
    // The outcome of the last job, once, when it has returned.
    std::optional<Outcome> take_outcome() noexcept;

    // Ends the thread, waiting at most `limit`: a thread inside a job that
    // does not return (an opening that blocks) is left behind with what it
    // uses. True when it ended.
    bool stop(std::chrono::milliseconds limit);

    static constexpr std::chrono::milliseconds kStopWait{300};

private:
    struct State;
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
    std::uint32_t taken_ = 0;
};

}  // namespace tovu::verazed
