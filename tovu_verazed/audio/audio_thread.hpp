// The capture program's audio thread: every 5 ms it obeys a new command from
// the shared-memory header, takes the blocks the input device delivered (or,
// in test mode, generates a test tone), picks the selected channels and,
// while recording, appends them to session.raw and to the shared-memory
// ring. While armed it keeps a preroll and starts recording by itself when
// the signal exceeds the start threshold. It restarts the input stream after
// stream errors and after 2 s without samples, counts gaps, write errors and
// overruns in the header, reports the input level and flushes the raw file.
//
// Each block is split by the channel count of the stream that delivered it,
// and the raw file follows the block's rate (RawSession): blocks of a device
// that was replaced (switch, watcher, restart onto the default device) still
// reach the file of their own format, and the first block of a device of
// another rate sets that file aside. Blocks of an earlier stream that come
// after blocks of a later one are dropped (counted as overruns while
// recording).
//
// Log target "tovu_verazed::audio_thread".
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "tovu/audio/audio_shm.hpp"
#include "tovu/audio/input_device.hpp"
#include "audio/raw_file.hpp"
#include "common/shared_state.hpp"

namespace tovu::verazed {

class RawSession;

// Input level in percent (0 to 100), about every 50 ms while samples arrive.
using LevelChannel = Channel<float>;
// The running device's channel count, as the window shows it. Whoever starts
// a stream sets it to the stream's count before releasing audio_lock (the
// audio thread too, after a restart). The audio thread splits each block by
// the count the block carries.
using DeviceChannels = Locked<std::uint16_t>;
// The count DeviceChannels holds for a stream of `channels` channels (a
// stream without a count is taken as stereo).
inline std::uint16_t channels_or_two(std::uint16_t channels) {
    return channels == 0 ? 2 : channels;
}
// Device channel numbers to record, in the operator's order. The audio
// thread reads it under the raw writer's lock (see shared_state.hpp).
using ChannelSelection = Locked<std::vector<std::uint16_t>>;

// Rate of the generated test tone.
inline constexpr std::uint32_t kTestSampleRate = 48000;

// What start-up hands to the audio thread. Every shared object is held by
// reference counting; none may be null.
struct AudioThreadContext {
    std::shared_ptr<LevelChannel> level_tx;
    std::shared_ptr<DeviceChannels> device_channels;
    std::shared_ptr<ShmMapping> shm;
    // The program runs; clearing it ends the thread within one cycle (or
    // one device restart).
    std::shared_ptr<std::atomic<bool>> running;
    // Recording starts when the signal exceeds threshold_amplitude.
    std::shared_ptr<std::atomic<bool>> armed;
    std::shared_ptr<audio::LockedDeviceState> device;
    std::shared_ptr<std::atomic<bool>> stream_error_pending;
    std::shared_ptr<ChannelSelection> channel_selection;
    // Linear start threshold (compared strictly: the peak must exceed it).
    std::shared_ptr<std::atomic<float>> threshold_amplitude;
    std::shared_ptr<RawWriterSlot> raw_writer;
    // The raw file's format: the thread hands it the rate of every run of
    // samples it processes, under the raw writer's lock. May be null (the
    // file's format and the header's rate are then left alone).
    std::shared_ptr<RawSession> raw_session;
    // Test mode: seconds of test tone, then the thread ends.
    std::uint64_t test_secs = 0;
    // Seconds kept ahead of the trigger while armed (0 keeps nothing).
    float preroll_secs = 0.0f;
    // The first raw write pads the file to a frame boundary first.
    bool pad_pending = false;
    // Generate the test tone instead of reading the device.
    bool test_mode = false;
};

// The thread body. Returns when `running` is clear at the start of a cycle
// or the test tone is complete; the raw writer is flushed before it returns.
// It never clears `running`.
void run_audio_thread(AudioThreadContext ctx);

// The audio thread ("tovu-capture") with a way to wait for its end for a
// limited time.
struct AudioThread {
    std::thread thread;
    // Ready once the thread body has returned.
    std::future<void> done;

    // True when the thread ended within `limit` (it is joined then); else it
    // is detached and left running.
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
