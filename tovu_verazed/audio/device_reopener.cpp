/*
 * Runs the blocking restarts and closings of the input stream on a thread of its own, driven by
 * two counters. ask() fills in the job's fields and raises `asked`; the thread wakes, does the job
 * under audio_lock and stores the number it saw in `done`, after which take_outcome() hands the
 * result out once. The fields need no lock because ask() refuses while the counters differ. stop()
 * raises `asked` too, with `quit` set, to end the thread.
 */
#include "audio/device_reopener.hpp"

#include <pthread.h>

#include <condition_variable>
#include <mutex>

#include "tovu/core/log.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kTarget = "tovu_verazed::audio_thread";

}  // namespace

struct DeviceReopener::State {
    std::shared_ptr<audio::LockedDeviceState> device;
    std::shared_ptr<CaptureShared> shared;
    // The job handed over: its fields are written before `asked` moves.
    std::atomic<Job> job{Job::Restart};
    std::atomic<std::uint64_t> stream{0};
    std::atomic<bool> after_error{false};
    std::atomic<std::uint32_t> asked{0};
    // The job that returned last, and what it gave.
    std::atomic<std::uint32_t> done{0};
    std::atomic<bool> opened{false};
    std::atomic<bool> quit{false};
    // The thread's end.
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
};

DeviceReopener::DeviceReopener(std::shared_ptr<audio::LockedDeviceState> device, std::shared_ptr<CaptureShared> shared)
    : state_(std::make_shared<State>()) {
    state_->device = std::move(device);
    state_->shared = std::move(shared);
    // The lambda holds its own shared_ptr to the state, so a thread left behind by stop() keeps
    // the device, the shared data and the counters alive after this object is gone.
    thread_ = std::thread([state = state_] {
        pthread_setname_np(pthread_self(), "tovu-reopen");
        run(state);
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->ended.notify_all();
    });
}

DeviceReopener::~DeviceReopener() {
    stop(kStopWait);
}

bool DeviceReopener::ask(Job job, std::uint64_t stream, bool after_error) noexcept {
    if (busy()) return false;
    state_->job.store(job, std::memory_order_relaxed);
    state_->stream.store(stream, std::memory_order_relaxed);
    state_->after_error.store(after_error, std::memory_order_relaxed);
    // The release increment publishes the three relaxed stores above to the thread, which loads
    // `asked` with acquire before it reads them.
    state_->asked.fetch_add(1, std::memory_order_release);
    state_->asked.notify_one();
    return true;
}

bool DeviceReopener::busy() const noexcept {
    // Inequality is enough, so the counters may wrap. With `asked` at 3 and `done` at 2 the third
    // job has not returned.
    return state_->done.load(std::memory_order_acquire) != state_->asked.load(std::memory_order_relaxed);
}

std::optional<DeviceReopener::Outcome> DeviceReopener::take_outcome() noexcept {
    const std::uint32_t done = state_->done.load(std::memory_order_acquire);
    if (done == taken_ || busy()) return std::nullopt;
    taken_ = done;
    return Outcome{state_->job.load(std::memory_order_relaxed), state_->opened.load(std::memory_order_relaxed)};
}

bool DeviceReopener::stop(std::chrono::milliseconds limit) {
    if (!thread_.joinable()) return true;
    state_->quit.store(true, std::memory_order_release);
    // The wait in run() returns only when `asked` has changed, so setting `quit` alone would leave
    // an idle thread asleep.
    state_->asked.fetch_add(1, std::memory_order_release);
    state_->asked.notify_one();
    bool finished = false;
    {
        std::unique_lock lock(state_->mutex);
        finished = state_->ended.wait_for(lock, limit, [&] { return state_->finished; });
    }
    if (finished) {
        thread_.join();
        return true;
    }
    // Destroying a joinable std::thread calls std::terminate, so a thread that misses the limit
    // has to be detached.
    thread_.detach();
    log::warn(kTarget, "Das Öffnen des Eingabegeräts kehrt nicht zurück – der Thread wird zurückgelassen");
    return false;
}

void DeviceReopener::run(const std::shared_ptr<State>& state) {
    std::uint32_t seen = 0;
    for (;;) {
        // Returns at once when `asked` already differs from `seen`, so a job handed over before
        // the thread got here is not lost.
        state->asked.wait(seen, std::memory_order_acquire);
        if (state->quit.load(std::memory_order_acquire)) return;
        seen = state->asked.load(std::memory_order_acquire);
        const Job job = state->job.load(std::memory_order_relaxed);
        bool opened = false;
        audio::LockedDeviceState& dev = *state->device;
        CaptureShared& shared = *state->shared;
        if (job == Job::CloseRefused) {
            std::lock_guard lock(dev.audio_lock);
            // A device chosen meanwhile runs on.
            if (dev.state.ring && dev.state.ring->stream() == state->stream.load(std::memory_order_relaxed)) {
                audio::close_stream(dev.state);
                shared.input_open.store(false);
            }
        } else {
            const bool after_error = state->after_error.load(std::memory_order_relaxed);
            VoidResult result;
            std::uint16_t channels = 0;
            {
                std::lock_guard lock(dev.audio_lock);
                result = audio::restart_stream(dev.state);
                // The channel count is copied while the lock is held, because the logging below
                // happens after its release. A count of 0 is taken as 2.
                if (result) channels = dev.state.channels == 0 ? 2 : dev.state.channels;
            }
            opened = result.has_value();
            // A stream closed as refused is open again.
            if (result) shared.input_open.store(true);
            if (result && shared.device_channels.exchange(channels) != channels)
                log::info(kTarget, "Stream-Neustart: Gerät liefert {} Kanäle", channels);
            if (result && after_error) {
                log::info(kTarget, "Stream erfolgreich neu gestartet");
            } else if (result) {
                log::info(kTarget, "Stream nach Leerlauf neu gestartet");
            } else if (after_error) {
                // The header may still say recording: keep trying as while idle.
                log::error(kTarget, "Stream-Neustart fehlgeschlagen: {} — neuer Versuch nach 2s ohne Samples",
                           result.error().to_string());
            } else {
                log::error(kTarget, "Stream-Neustart nach Leerlauf fehlgeschlagen: {}", result.error().to_string());
            }
        }
        state->opened.store(opened, std::memory_order_relaxed);
        // Stored last and with release: whoever reads this number from `done` with acquire also
        // sees the `opened` that belongs to it.
        state->done.store(seen, std::memory_order_release);
        if (state->quit.load(std::memory_order_acquire)) return;
    }
}

}  // namespace tovu::verazed
