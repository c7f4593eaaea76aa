// The handlers behind the capture window's callbacks: device switch, device
// list refresh, backend, recording, channel selection, output format, start
// threshold and arming. Every handler runs on the UI thread and returns at
// once: the recording commands go through the shared-memory header like the
// main program's (the audio thread obeys them), the channel selection and
// the output format go to the audio thread as requests, settings go to the
// settings store, and device work runs on threads of its own.
//
// Log target "tovu_verazed::callbacks".
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include <QTimer>

#include "audio/capture_state.hpp"
#include "device/device_threads.hpp"
#include "settings/settings_store.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/audio/input_device.hpp"
#include "window/verazed_window.hpp"

namespace tovu::verazed {

// The shared objects the handlers act on.
struct WiringContext {
    std::shared_ptr<CaptureShared> shared;
    std::shared_ptr<ShmMapping> shm;
    std::shared_ptr<audio::LockedDeviceState> device;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<std::atomic<bool>> device_missing;
    std::shared_ptr<DeviceLister> lister;
    // Starts a Switch-Thread (the program's Workers).
    std::function<void(SwitchContext)> start_switch;
};

// Installs the handlers on the window's callbacks. A device pick while a
// Switch-Thread runs is ignored.
void register_window_callbacks(VerazedWindow& window, WiringContext ctx);

// Shows the audio thread's recording state in the status line whenever it
// changes, whoever caused the change (the window, the main program's
// commands, the signal trigger), a refused input device (named by the
// header of `shm`) while it is refused, and the seconds the device
// delivered too little in: checked every `period`. The state at
// the call is taken as shown. Runs until the returned timer is destroyed.
std::unique_ptr<QTimer> follow_capture_mode(VerazedWindow& window, std::shared_ptr<const CaptureShared> shared,
                                            std::shared_ptr<const ShmMapping> shm,
                                            std::chrono::milliseconds period = std::chrono::milliseconds(50));

}  // namespace tovu::verazed
