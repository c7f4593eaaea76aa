// What the device feature (the listing, the switch, the watcher and the
// handlers of the device panel) needs of the window. The program's adaptor
// (app/window_views.cpp) implements it over the window; a test may implement
// it with a fake. Everything but post() is called on the UI thread only and
// does nothing once the window is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/capture_state.hpp"

namespace tovu::verazed {

// One entry of the device list: the text shown (the device's description)
// and the ALSA PCM name that is stored and opened.
struct DeviceEntry {
    std::string label;
    std::string id;
};

class DeviceView {
public:
    virtual ~DeviceView() = default;

    // Any thread: runs `fn` later on the UI thread (never before post
    // returns), in posting order, while the window exists; otherwise the
    // closure is dropped.
    virtual void post(std::function<void(DeviceView&)> fn) = 0;

    // A fresh listing of the input devices; the selection follows the
    // device that runs.
    virtual void show_device_list(const std::vector<DeviceEntry>& devices) = 0;
    // The device `name` (its PCM name or text) runs now after the operator's
    // switch; the status line says what the capture does with it in `mode`.
    // With `input_fault` the capture has named a fault of its input already:
    // what the window says of it stays until the capture's next word.
    virtual void show_switch_success(const std::string& name, std::uint16_t channels, CaptureMode mode,
                                     bool input_fault = false) = 0;
    // The awaited saved device runs now: as show_switch_success, and the
    // waiting notice goes.
    virtual void show_watcher_success(const std::string& name, std::uint16_t channels, CaptureMode mode) = 0;
    // A text for the status line (a failed switch).
    virtual void show_status_text(const std::string& text) = 0;
    // A switch refused before it began: the device in use stays, `text`
    // says why, and the lists show that device again, not the one picked.
    virtual void show_switch_refused(const std::string& text) = 0;
    // The saved device `name` is missing at start: the notice and the status
    // line say that the capture waits for it.
    virtual void show_device_awaited(const std::string& name) = 0;
    // The operator picked another device while the saved one was awaited:
    // the waiting notice goes.
    virtual void end_device_wait() = 0;
    // The backend chosen is "ASIO" (the badge beside the status line).
    virtual void show_backend_is_asio(bool asio) = 0;
};

}  // namespace tovu::verazed
