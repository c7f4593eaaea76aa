// The run-time state of one run of the main program that several features
// share: control flags, the capture's process ID and memory and the live
// sample buffer. (The view and playback values are the live view's.) One object, created by the start-up before
// any thread, held by every thread and handler through a shared pointer.
// Every member is an atomic or locks its own data.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "run_state/raw_format_guard.hpp"
#include "run_state/view_state.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/dsp/chunk_buffer.hpp"

namespace tovu::rec::run_state {

// The current audio shared memory (the capture's, or a stand-by ring). The
// lock only guards which mapping is current; header fields are atomics.
class LockedShm {
public:
    // A counted reference to the current mapping, taken under the lock. A
    // holder keeps the memory mapped even after the mapping was replaced.
    std::shared_ptr<const audio::ShmMapping> current() const {
        std::lock_guard lock(mutex_);
        return shm_;
    }
    // Runs f(const ShmMapping&) under the lock; f must not block.
    template <class F>
    auto with(F&& f) const {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(*shm_);
    }
    void replace(std::shared_ptr<const audio::ShmMapping> shm) {
        std::lock_guard lock(mutex_);
        shm_ = std::move(shm);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const audio::ShmMapping> shm_;
};

// When the capture ended while its header still said it recorded (killed,
// crashed): the local time it was found gone ("14:03:12"). Set by the
// capture monitor when it finds that, cleared once a capture is connected
// again; read by the UI timer for the health line.
// What the window says of it, in the status line and the health banner.
inline std::string capture_broke_off_text(const std::string& at) {
    return "Aufnahme um " + at + " abgebrochen – das Hintergrundprogramm wurde unerwartet beendet!";
}
class CaptureBreakOff {
public:
    void set(std::string at) {
        std::lock_guard lock(mutex_);
        at_ = std::move(at);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        at_.reset();
    }
    std::optional<std::string> get() const {
        std::lock_guard lock(mutex_);
        return at_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> at_;
};

// What the capture monitor saw of the connected capture in its last cycle:
// the one state the record button, the status line and the health banner
// all speak of. Written only by the capture monitor.
struct CaptureSeen {
    std::atomic<bool> input_missing{false};  // no input device open
    // Told to record, but for a second no frames came from its input device.
    std::atomic<bool> stalled{false};
    // What the capture says of its input device.
    std::atomic<audio::InputFault> input_fault{audio::InputFault::None};
};
// What the status line and the banner say of a recording that reaches no
// file: no input device open, or one open that delivers nothing.
inline constexpr const char* kNoInputDeviceText =
    "Kein Eingabegerät geöffnet – das Hintergrundprogramm nimmt nichts auf!";
inline constexpr const char* kNothingArrivesText =
    "Vom Eingabegerät kommen keine Audiodaten an – das Hintergrundprogramm nimmt nichts auf!";
// ... or whose writes of the recording fail (a full disk).
inline constexpr const char* kWritesFailingText =
    "Schreibfehler – die Aufnahme erreicht die Rohdaten-Datei nicht! Plattenplatz des Aufnahmeordners prüfen.";

struct SharedState {
    // ---- control and capture
    // Cleared once, at shutdown; every looping thread ends on it.
    std::atomic<bool> running{true};
    // The capture process started or joined, -1 for none. Written only by
    // the capture control and the capture monitor.
    std::atomic<std::int32_t> verazed_pid{-1};
    // Replaced only by the capture monitor.
    LockedShm audio_shm;
    // Written only by the capture monitor.
    CaptureBreakOff capture_broke_off;
    CaptureSeen capture_seen;
    // +1 when a recording starts by starting the capture program, and when the
    // recording is deleted: derived views and peak files start over.
    std::atomic<std::uint64_t> cleanup_epoch{0};
    // Set when the operator chose to delete the empty session at exit.
    std::atomic<bool> discard_session{false};
    // Whether session.raw is still in this run's format: watched from the
    // start-up of a live session on, noted by the UI timer, asked by every
    // reader of the raw file.
    RawFormatGuard raw_format;

    // ---- audio data
    // The newest live samples; the shared-memory reader is its only writer.
    dsp::ChunkBuffer chunk_buffer;
    // Times the reader found the writer a whole ring ahead (live data lost).
    std::atomic<std::uint64_t> reader_overruns{0};

    // ---- the live view's values (positions, sizes, peak stores, playback)
    std::shared_ptr<ViewState> view = std::make_shared<ViewState>();
};

// Shared pointers to single members, keeping the whole state alive.
template <class T>
std::shared_ptr<T> member(const std::shared_ptr<SharedState>& state, T SharedState::*field) {
    return std::shared_ptr<T>(state, &(state.get()->*field));
}

}  // namespace tovu::rec::run_state
