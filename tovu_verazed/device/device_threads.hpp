// The threads behind a change of input device: the watcher that waits for
// a missing saved device, the Switch-Thread behind the window's device
// choice, and the listing of the input devices (which opens every device,
// so it never runs on the UI thread). Results reach the window as closures
// posted through DeviceView.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "audio/capture_state.hpp"
#include "common/workers.hpp"
#include "device/device_view.hpp"
#include "settings/settings_store.hpp"
#include "tovu/audio/device_names.hpp"
#include "tovu/audio/input_device.hpp"

namespace tovu::verazed {

// What the device watcher holds.
struct DeviceWatcherContext {
    std::shared_ptr<DeviceView> view;
    std::shared_ptr<CaptureShared> shared;
    std::shared_ptr<std::atomic<bool>> device_missing;
    std::shared_ptr<audio::LockedDeviceState> device;
    std::string saved_name;
    std::optional<float> start_threshold_db;
    std::chrono::milliseconds interval{2000};
};

// Thread body: every `interval` tries to open the saved device until it
// opens, the wait is given up (device_missing cleared), the program ends or
// the thread is asked to stop. The raw file and the header follow the
// device's rate when the audio thread reads its first samples. Log target
// "tovu_verazed".
void device_watcher(DeviceWatcherContext ctx, std::stop_token stop);

// What a Switch-Thread holds.
struct SwitchContext {
    std::string name;
    std::shared_ptr<std::atomic<bool>> switch_in_progress;
    std::shared_ptr<audio::LockedDeviceState> device;
    std::shared_ptr<CaptureShared> shared;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<DeviceView> view;
};

// How long a switch waits for the device lock (an opening that does not
// return holds it): then it is reported as failed.
inline constexpr std::chrono::seconds kSwitchLockWait{2};

// Thread body: switches the stream to `name`, stores it as the saved device
// on success and reports the outcome to the window; clears
// switch_in_progress at its end. Waits at most kSwitchLockWait for the
// device. Log target "tovu_verazed::callbacks".
void run_switch_thread(SwitchContext ctx);

// The input devices as the window lists them; a failure is a text.
using DeviceListing = std::function<Result<std::vector<audio::InputDeviceInfo>>()>;

// Lists the input devices on a thread of its own (one listing at a time;
// a request while one runs is dropped) and hands the result to the UI
// thread. `verbose` also reports the list (or the failure) on the standard
// error output and in the log, as the operator's refresh does.
class DeviceLister {
public:
    // `start` runs a body on a new thread.
    DeviceLister(std::shared_ptr<DeviceView> view, StartThread start, DeviceListing listing = {});
    void refresh(bool verbose);

private:
    std::shared_ptr<DeviceView> view_;
    StartThread start_;
    DeviceListing listing_;
    std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace tovu::verazed
