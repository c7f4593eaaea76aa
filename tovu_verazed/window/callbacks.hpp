// The handlers behind the capture window's callbacks: device switch, device
// list refresh, backend, recording flag, channel selection, output format,
// start threshold and arming. Every handler runs on the UI thread; window
// changes go through a weak window handle or are posted as UI updates.
//
// Settings: a handler that stores a setting loads verazed_config.json,
// changes its one field and saves the record; when the file cannot be
// loaded nothing is stored (the change applies to the running program).
//
// Log target "tovu_verazed::callbacks".
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "tovu/audio/audio_shm.hpp"
#include "tovu/audio/input_device.hpp"
#include "audio/audio_thread.hpp"
#include "device/device.hpp"
#include "window/verazed_window.hpp"

namespace tovu::verazed {

// The shared objects the handlers act on.
struct CallbackContext {
    std::shared_ptr<audio::LockedDeviceState> device;
    std::shared_ptr<DeviceChannels> device_channels;
    std::shared_ptr<ShmMapping> shm;
    std::shared_ptr<std::atomic<std::uint8_t>> output_format_code;
    std::shared_ptr<std::atomic<float>> threshold_amplitude;
    std::shared_ptr<std::atomic<bool>> armed;
    std::shared_ptr<std::atomic<bool>> device_missing;
    // The session's raw file with the channel selection: a channel change
    // goes through it, so the file keeps one format (a device of another
    // rate is followed by the audio thread).
    std::shared_ptr<RawSession> raw_session;
    // Starts a Switch-Thread; by default a detached thread running
    // run_switch_thread (a thread that cannot be started stops the program).
    std::function<void(SwitchContext)> start_switch;
};

// Installs the handlers on the window's callbacks. Returns the flag
// `switch_in_progress` it creates (true while a Switch-Thread runs).
std::shared_ptr<std::atomic<bool>> register_window_callbacks(VerazedWindow& window, CallbackContext ctx);

// The handler of on_toggle_recording (no element of the window raises it):
// flips the header's recording byte and shows the new state.
void toggle_recording(const ShmMapping& shm, const UiWeak<VerazedWindow>& window);

}  // namespace tovu::verazed
