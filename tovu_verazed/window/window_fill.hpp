// What the capture program writes into its window's view models: the first
// filling at start, the input-device list with the selection indices that
// follow the current device, and the updates behind the features' ports
// (DeviceView, RecordingView, SettingsView), which the program's adaptor
// (app/window_views.cpp) maps onto these functions. An update may touch more
// than one area (a device that runs changes the device panel and the status
// line). Everything here runs on the UI thread.
//
// Log targets "tovu_verazed::ui" and "tovu_verazed::callbacks".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/capture_state.hpp"
#include "device/device_view.hpp"
#include "settings/settings_feature.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/settings/rec_main.hpp"
#include "window/verazed_window.hpp"

namespace tovu::verazed {

// What start-up hands to fill_window.
// The status line while no input device is open.
inline constexpr const char* kNoInputDeviceText = "Kein Eingabegerät geöffnet – es wird nichts aufgenommen";

// The status line of a recording while its writes fail.
inline constexpr const char* kWriteFailingText = "Aufnahme steht – Schreibfehler";

struct WindowFill {
    std::uint16_t device_channels = 0;  // of the open device
    std::string device_name{};          // empty when no device is open
    std::vector<std::uint16_t> channels{};
    std::optional<float> start_threshold_db{};
    float lsb_amplitude = 0x1p-15f;       // of the open device: the threshold when none is set
    std::uint8_t output_format_code = 0;  // 0 raw, 1 wav64
    bool idle = false;                    // started with --no-record / --idle
    bool device_awaited = false;          // device_name is the saved device, not open yet
    settings::AudioBackend audio_backend = settings::AudioBackend::Default;  // from the settings
};

// The first filling of the window at start (threshold, backend, device,
// status line, channels and format). The device list comes later, from a
// listing off the UI thread (show_device_list).
void fill_window(VerazedWindow& window, const WindowFill& fill);

// A fresh listing of the input devices: device_names and device_ids, with
// the indices following current_device.
void show_device_list(VerazedWindow& window, const std::vector<DeviceEntry>& devices);
// device_index: position of the first entry whose PCM name is
// current_device, else of the first whose text is (byte for byte), -1 when
// none; asio_driver_index the same by text.
void sync_device_indices(VerazedWindow& window);

// ---- updates posted by threads and handlers ---------------------------------

// The device `name` (its PCM name or text) runs now; the status line says
// what the capture does with it in `mode`. With `input_fault` (the capture
// named a fault of its input meanwhile, such as the new device refused as
// far faster than real time) only the device shown changes: the status line
// and the notice keep saying the fault until the capture's next word on it.
void show_switch_success(VerazedWindow& window, const std::string& name, std::uint16_t channels, CaptureMode mode,
                         bool input_fault = false);
void show_status_text(VerazedWindow& window, const std::string& text);
// A switch that was refused before it began (the device in use stays):
// `text` in the status line, and the device and driver lists show the
// device in use again instead of the one picked.
void show_switch_refused(VerazedWindow& window, const std::string& text);
void show_watcher_success(VerazedWindow& window, const std::string& name, std::uint16_t channels, CaptureMode mode);
// The saved device `name` is missing at start: the notice and the status
// line say that the capture waits for it.
void show_device_awaited(VerazedWindow& window, const std::string& name);
// The wait for the saved device is given up: the notice goes.
void end_device_wait(VerazedWindow& window);
void show_input_level(VerazedWindow& window, float percent);
void show_clock_tick(VerazedWindow& window, const std::string& elapsed, const std::string& free_space,
                     bool low_disk_space);
void show_recording_state(VerazedWindow& window, bool recording);
void show_channel_selection(VerazedWindow& window, const std::string& channels_text, const std::string& label);
void show_output_format(VerazedWindow& window, const std::string& format_text);
void show_armed_state(VerazedWindow& window);
// The input device `device` is refused (it delivers far faster than real
// time) or delivers nothing: the status line and the notice name it. A name
// the header cut to its field is named whole when it is the device in use
// or one entry of the device list.
void show_input_fault(VerazedWindow& window, audio::InputFault fault, const std::string& device);
// The device delivered fewer frames than its rate in `seconds` seconds of
// the recording (0: nothing to say).
void show_short_seconds(VerazedWindow& window, std::uint32_t seconds);
// The lines of what the device did not deliver: "Das Eingabegerät lieferte
// N s lang nichts – dort fehlt Audio!" (none below half a second).
void show_gap_time(VerazedWindow& window, std::uint32_t ms);
// `count` writes of the raw file failed (0: nothing to say); `failing`:
// they still fail, so what comes in now is not kept whole, and the status
// line of a recording says that it stands (kWriteFailingText) until writing
// works again.
void show_write_errors(VerazedWindow& window, std::uint32_t count, bool failing);
// The fault is over (another stream runs): the notice goes, the status line
// shows the recording state.
void clear_input_fault(VerazedWindow& window, bool recording);

}  // namespace tovu::verazed
