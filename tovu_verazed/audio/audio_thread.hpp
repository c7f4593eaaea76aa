// The capture program's audio thread: every 5 ms it obeys a new command from
// the shared-memory header (START, ARM-THRESHOLD, STOP, sent by the main
// program and by the window alike) and the window's changes, takes what the
// input device's rings hold (or, in test mode, generates the test tone by
// the clock), picks the selected channels and, while recording, appends
// them to session.raw and to the shared-memory ring. While armed it keeps a
// preroll and starts recording by itself when the signal exceeds the start
// threshold. It has the input stream restarted after stream errors and
// after 2 s without samples (by DeviceReopener, beside it: it never waits for
// an opening), names a device that has delivered nothing for a second
// (InputFault::Silent) and one that kept to real time and then races ahead
// (its source ended, InputFault::Ended: nothing of it is recorded, it is
// opened again), refuses (and has closed) a stream faster than real time
// from its start (far faster, or ahead a little more every second),
// counts the milliseconds of recording the device delivered nothing in (the
// header's gap_ms),
// counts gaps, write errors, lost input and the seconds the device delivered
// too little in the header (gaps, their time and the short seconds of the
// current recording only: each recording begins without them), publishes the input level and the recorded
// length and flushes the raw file (the syncer brings it to the disk).
//
// It owns the recording state (idle, armed, recording), the raw file and the
// selection it records; it is the one writer of the header's `recording`
// byte while it runs. The device thread only fills the rings; everything
// the device would have logged the audio thread reports.
//
// The loop never allocates, locks or logs (only taking up another stream,
// a change of the recording's format, which sets files aside and opens new
// ones, and the restart silence before the first audio of a resumed
// recording reach beyond it): what it has to say
// goes into the shared `events`, which the reporter thread beside it hands
// to the log.
//
// Its time comes from a Clock (the monotonic clock in the program; tests
// drive it with a clock of their own and run cycles without sleeping).
//
// Log target "tovu_verazed::audio_thread".
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "audio/capture_state.hpp"
#include "audio/raw_file.hpp"
#include "common/clock.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/audio/input_device.hpp"

namespace tovu::verazed {

// Rate of the generated test tone.
inline constexpr std::uint32_t kTestSampleRate = 48000;
// Longest preroll kept while armed, in seconds.
inline constexpr float kMaxPrerollSecs = 10.0f;

// What start-up hands to the audio thread. None of the pointers may be null
// except `device` in test mode.
struct AudioThreadContext {
    std::shared_ptr<CaptureShared> shared;
    std::shared_ptr<audio::ShmMapping> shm;
    std::shared_ptr<audio::LockedDeviceState> device;
    // The raw file; the thread owns it and finishes it (writes it out and
    // syncs it) when it ends.
    std::shared_ptr<RawRecorder> raw;
    // Device channel numbers to record, in the operator's order.
    std::vector<std::uint16_t> selection;
    std::shared_ptr<Clock> clock;
    // The header's recording byte at start (1: recording at once).
    bool recording = false;
    // The header's command_seq when the memory was made: a command sent
    // while the device opened is obeyed in the first cycle.
    std::uint32_t commands_seen = 0;
    // Test mode: seconds of test tone, paced by the clock, then the thread ends.
    bool test_mode = false;
    std::uint64_t test_secs = 0;
    // Seconds kept ahead of the trigger while armed (0 keeps nothing).
    float preroll_secs = 0.0f;
};

// The thread body. Returns when `running` is clear at the start of a cycle
// or the test tone is complete; the raw file is finished before it returns.
void run_audio_thread(AudioThreadContext ctx);

// The audio thread ("tovu-capture") and its reporter ("tovu-capture-log",
// which logs what the audio thread reports, every 20 ms and once more at
// its end), with a way to wait for their end for a limited time.
struct AudioThread {
    std::thread thread;
    std::thread reporter;
    // Ready once the thread body has returned.
    std::future<void> done;

    // True when the thread ended within `limit` (it and the reporter are
    // joined then); else both are detached and left running.
    bool join_for(std::chrono::milliseconds limit);
};

// Starts run_audio_thread on its own thread (std::system_error when no
// thread can be started). Stop it by clearing `running` and join it.
AudioThread start_audio_thread(AudioThreadContext ctx);

// Sample j of the test tone's left and right channel for a tone of
// `test_secs` seconds: a 440 Hz sine at 0.2, then 0.5, then 0.9 (each a
// third of the length) on the left, at 0.7 on the right.
float test_tone_left(std::uint64_t j, std::uint64_t test_secs);
float test_tone_right(std::uint64_t j);

}  // namespace tovu::verazed
