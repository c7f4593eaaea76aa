// Which input device the capture program records from: the choice at start
// (the saved device, else the default one, else every listed device in
// turn), the watcher that waits for a missing saved device, and the
// Switch-Thread behind the window's device choice.
//
// Also the format of the running session's raw file (RawSession): whenever
// the recorded format changes while the program runs (another channel
// selection, audio of another rate), the file that holds data of the old
// format is set aside and session_format.json and the header follow, so
// session.raw never mixes two formats. The rate follows the blocks the audio
// thread writes, not the device that was opened: blocks of the old device
// still waiting in the queue go into the file of their own rate.
//
// Lines with the prefix "[tovu_verazed]" go to the standard error output.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovu/audio/audio_shm.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/verazed.hpp"
#include "tovu/audio/input_device.hpp"
#include "audio/audio_thread.hpp"
#include "audio/raw_file.hpp"
#include "window/verazed_window.hpp"

namespace tovu::verazed {

// The input device opened at start.
struct DeviceChoice {
    // The device that runs, or the saved device that is awaited; empty when
    // no device could be opened.
    std::string name;
    // The saved device's name when it could not be opened (it is awaited).
    std::optional<std::string> missing_device;
    // Channel count of the open device; 2 when nothing was opened.
    std::uint16_t channels = 2;
};

// Name of the "device" of the test mode.
inline constexpr std::string_view kTestDeviceName = "Test Sine Generator";

// Opens the saved device of `cfg` (source_device_id), else the default
// device, else the first listed device that opens. Test mode opens nothing.
// Holds audio_lock throughout. Log target "tovu_verazed::device".
DeviceChoice open_startup_device(audio::LockedDeviceState& device, const config::VerazedConfig& cfg, bool test_mode);

// The running session's raw file and its format. Every change of the
// selection (the window's channel choice) or of the recorded rate (the
// audio thread, before it writes samples of another rate) goes through
// here, under the raw writer's lock, so that session.raw keeps one format:
//  - the format stays: only the selection (and the header) changes;
//  - it changes and session.raw holds data: the file is moved aside to
//    session.alt-<seconds>.raw (the open writer follows it and writes out
//    what it buffers), and a new session.raw is opened; then
//    session_format.json is rewritten;
//  - it changes and the file is empty: session_format.json is rewritten.
// The header's sample_rate, channels and channel_mask follow. Failures are
// logged and counted in write_error_count; recording goes on. The audio
// thread reads the selection under the same lock for every batch it writes,
// so each file gets only frames of its own format.
// Log target "tovu_verazed".
class RawSession {
public:
    RawSession(std::filesystem::path session_dir, config::RawSessionFormat format,
               std::shared_ptr<RawWriterSlot> raw_writer, std::shared_ptr<ChannelSelection> channel_selection,
               std::shared_ptr<ShmMapping> shm, bool fixed_rate = false);

    // Records `selection` from now on (its size is the new channel count).
    void set_channels(std::vector<std::uint16_t> selection);
    // The samples written from now on have `rate` frames per second.
    // Ignored with a fixed rate (the test tone) and for 0.
    void set_sample_rate(std::uint32_t rate);
    // The same for a caller that holds the raw writer's lock: `writer` is
    // the slot's value it was handed (the audio thread, between runs of
    // samples of different rates).
    void set_sample_rate_locked(std::optional<capture::RawWriter>& writer, std::uint32_t rate);

    config::RawSessionFormat format() const;

private:
    std::filesystem::path raw_path() const;
    void change_locked(std::optional<capture::RawWriter>& writer, const config::RawSessionFormat& next);

    std::filesystem::path session_dir_;
    std::shared_ptr<RawWriterSlot> raw_writer_;
    std::shared_ptr<ChannelSelection> channel_selection_;
    std::shared_ptr<ShmMapping> shm_;
    bool fixed_rate_;
    // Guarded by the raw writer's lock.
    config::RawSessionFormat format_;
};

// The threshold amplitude for `db` dBFS: 10^(db/20).
float threshold_from_db(float db);
// The dBFS of a threshold amplitude: 20 x log10(amplitude), the amplitude
// raised to at least 10^-12.
double threshold_to_db(float amplitude);

// What the device watcher holds.
struct DeviceWatcherContext {
    UiWeak<VerazedWindow> window;
    std::shared_ptr<std::atomic<bool>> running;
    std::shared_ptr<std::atomic<bool>> device_missing;
    std::shared_ptr<audio::LockedDeviceState> device;
    std::string saved_name;
    std::optional<float> start_threshold_db;
    std::shared_ptr<DeviceChannels> device_channels;
    std::shared_ptr<std::atomic<float>> threshold_amplitude;
    std::chrono::milliseconds interval{2000};
};

// Thread body: every `interval` tries to open the saved device until it
// opens, the wait is given up (device_missing cleared) or the program ends.
// A stream it opens sets device_channels before audio_lock is released
// (also when a manual switch came in between and the device is not
// reported). The header's rate and the raw file follow the device's rate
// when the audio thread writes its first blocks. Log target "tovu_verazed".
void device_watcher(DeviceWatcherContext ctx);

// What a Switch-Thread holds.
struct SwitchContext {
    std::string name;
    std::shared_ptr<std::atomic<bool>> switch_in_progress;
    std::shared_ptr<audio::LockedDeviceState> device;
    std::shared_ptr<DeviceChannels> device_channels;
    UiWeak<VerazedWindow> window;
};

// Thread body: switches the stream to `name` (on success device_channels is
// set before audio_lock is released), stores it as the saved device on
// success and reports the outcome to the window; clears switch_in_progress
// at its end. A device of another rate changes the raw file's format when
// the audio thread writes its first blocks. Log target
// "tovu_verazed::callbacks".
void run_switch_thread(SwitchContext ctx);

}  // namespace tovu::verazed
