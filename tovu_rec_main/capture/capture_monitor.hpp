// The capture monitor: every 100 ms it checks that the known capture process
// is alive, follows that capture's memory, reads the header, computes the
// level meters from the newest samples and reports the connection and
// recording state. It moves the reader to a capture memory that appeared
// under the name: at once while a live capture's memory is not the one
// followed, when asked, and every 2 s.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "capture/shm_reader.hpp"
#include "run_state/shared_state.hpp"
#include "tovu/dsp/audio_meter.hpp"

namespace tovu::rec::capture {

// What the capture control and the monitor share: the lock held while one of
// them changes the capture process or removes the memory's name, and the
// request for an early reopen check.
struct CaptureLink {
    std::mutex process_mutex;
    std::atomic<bool> reopen_requested{false};
};

// One cycle's report, for the window's meters and connection state.
struct MonitorUpdate {
    // The capture process is alive and the followed memory is its memory.
    bool connected = false;
    // Connected and the header's recording flag is set.
    bool recording = false;
    bool stereo = false;  // the header has two channels or more
    // What the connected capture says of its input device.
    audio::InputFault input_fault = audio::InputFault::None;
    std::string input_device;
    // Connected and the capture has no input device open.
    bool input_missing = false;
    // Recording, but for a second no frames reached the capture's file: no
    // input device open, a faulty one, or one that delivers nothing (the
    // ring's write position stood still); or the capture's writes of the
    // recording fail (writes_failing).
    bool stalled = false;
    // Recording with a working input, but the capture's count of failed
    // writes rose in the last kWritesFailingFor (a full disk: the ring still
    // moves, the file takes nothing).
    bool writes_failing = false;
    // The capture ended while its header still said it recorded (killed,
    // crashed): the local time it was found gone ("14:03:12"), in the one
    // cycle that found it.
    std::optional<std::string> broke_off_at;
    float overall_peak = 0.0f;
    // Per channel: recent peak, window peak (0–100), momentary and short-term
    // loudness (LUFS; each channel as dual mono when there are two or more).
    float left_recent_peak = 0.0f, left_peak = 0.0f;
    float left_momentary = dsp::kMeterSilentDb, left_short_term = dsp::kMeterSilentDb;
    float right_recent_peak = 0.0f, right_peak = 0.0f;
    float right_momentary = dsp::kMeterSilentDb, right_short_term = dsp::kMeterSilentDb;
};

class CaptureMonitor {
public:
    struct Context {
        std::shared_ptr<run_state::SharedState> state;
        std::shared_ptr<CaptureLink> link;
        std::string shm_name;
        // Called on the monitor thread once per cycle (the caller posts it on).
        std::function<void(const MonitorUpdate&)> report;
        std::chrono::milliseconds period{100};
        int reopen_every = 20;
    };

    // `reader` is the running reader; from now on only this monitor starts
    // and stops it.
    CaptureMonitor(Context ctx, ShmReader& reader);

    // The thread body: cycles until `running` is cleared.
    void run();
    // One cycle (for tests); `reopen` runs the reopen check as well.
    MonitorUpdate cycle(bool reopen);

private:
    void reopen_check();

    Context ctx_;
    ShmReader& reader_;
    dsp::AudioMeter meter_;
    // The live samples' count when it last moved, and when.
    std::uint64_t meter_written_ = 0;
    std::chrono::steady_clock::time_point meter_moved_at_ = std::chrono::steady_clock::now();
    static constexpr std::chrono::seconds kMeterStandstill{1};
    int counter_ = 0;
    // Since when the recording writes nothing (none while it writes), and
    // the write position it was last seen at.
    std::optional<std::chrono::steady_clock::time_point> not_writing_since_;
    std::optional<std::uint64_t> last_write_pos_;
    // The header's failed writes when last read, and when that count last rose.
    std::optional<std::uint32_t> last_write_errors_;
    std::optional<std::chrono::steady_clock::time_point> write_errors_rose_at_;
    static constexpr std::chrono::seconds kWritesFailingFor{2};
};

}  // namespace tovu::rec::capture
