// The device feature put together: the handlers behind the device panel
// (a device pick, the refresh button, the backend drop-down), the listing of
// the input devices and, when the saved device is missing at start, the
// notice and the watcher that waits for it. Every handler runs on the UI
// thread and returns at once: device work runs on threads of its own, the
// backend goes to the settings store. A device pick while a Switch-Thread
// runs is ignored.
//
// Log target "tovu_verazed::callbacks".
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "audio/capture_state.hpp"
#include "common/workers.hpp"
#include "device/device_panel_model.hpp"
#include "device/device_threads.hpp"
#include "device/device_view.hpp"
#include "settings/settings_store.hpp"
#include "tovu/audio/input_device.hpp"

namespace tovu::verazed {

struct DeviceFeatureContext {
    std::shared_ptr<DeviceView> view;
    std::shared_ptr<CaptureShared> shared;
    std::shared_ptr<audio::LockedDeviceState> device;
    std::shared_ptr<SettingsStore> settings;
    // Set while the saved device is awaited; a pick of another device ends
    // the wait.
    std::shared_ptr<std::atomic<bool>> device_missing;
    // Start the listing ("tovu-devlist"), a Switch-Thread ("tovu-switch")
    // and the watcher ("tovu-watcher") on the program's Workers.
    StartThread start_listing;
    StartThread start_switch;
    StartThread start_watcher;
    // The saved device when it was missing at start: the window says so and
    // the watcher waits for it.
    std::optional<std::string> missing_device{};
    std::optional<float> start_threshold_db{};
    // How the devices are listed (empty: ALSA's list).
    DeviceListing listing{};
};

// What the feature keeps running; the program holds it until the end.
struct DeviceFeature {
    std::shared_ptr<DeviceLister> lister;
};

// Installs the handlers on `panel`, starts the first listing and, for a
// missing saved device, the watcher. UI thread.
DeviceFeature install(DevicePanelModel& panel, DeviceFeatureContext ctx);

}  // namespace tovu::verazed
