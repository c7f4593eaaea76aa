// The features' ports onto the capture window: DeviceView, RecordingView,
// SettingsView and TrayWindow implemented over VerazedWindow (its view
// models and window_fill.hpp). Each holds a weak handle of the window: once
// the window is gone, posted closures are dropped and calls do nothing.
// Make them on the UI thread; what may be called from which thread is said
// by each port.
#pragma once

#include <memory>

#include "device/device_view.hpp"
#include "recording/recording_view.hpp"
#include "settings/settings_view.hpp"
#include "tray/tray_window.hpp"
#include "window/verazed_window.hpp"

namespace tovu::verazed {

struct WindowViews {
    std::shared_ptr<DeviceView> devices;
    std::shared_ptr<RecordingView> recording;
    std::shared_ptr<SettingsView> settings;
    std::shared_ptr<TrayWindow> tray;
};

WindowViews make_window_views(VerazedWindow& window);

}  // namespace tovu::verazed
