// Which input device the capture program records from: the choice at start
// (the saved device, else the default one, else every listed device in
// turn), and the start threshold's conversions.
//
// Lines with the prefix "[tovu_verazed]" go to the standard error output.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tovu/audio/input_device.hpp"
#include "tovu/settings/verazed.hpp"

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

// ALSA's device that discards what is played and records zeros.
inline constexpr std::string_view kSilentAlsaDevice = "null";

// Name of the "device" of the test mode.
inline constexpr std::string_view kTestDeviceName = "Test Sine Generator";

// Called with the name of each device before it is opened.
using TryingDevice = std::function<void(const std::string& name)>;

// Name of the default device while it is being opened.
inline constexpr std::string_view kDefaultDeviceName = "Standard-Eingabegerät";

// Opens the saved device of `cfg` (source_device_id), else the default
// device, else the first listed device that opens. Test mode opens nothing.
// Holds audio_lock throughout. Log target "tovu_verazed::device".
DeviceChoice open_startup_device(audio::LockedDeviceState& device, const settings::VerazedConfig& cfg, bool test_mode,
                                 const TryingDevice& trying = {});

// Writes "[tovu_verazed] <text>" and a line break to the standard error
// output in one call.
void stderr_trace(std::string_view text);

// Range of the start threshold the window offers, in dBFS.
inline constexpr float kMinThresholdDb = -120.0f;
inline constexpr float kMaxThresholdDb = 0.0f;

// The threshold amplitude for `db` dBFS: 10^(db/20).
float threshold_from_db(float db);
// The dBFS of a threshold amplitude: 20 x log10(amplitude), the amplitude
// raised to at least 10^-12.
double threshold_to_db(float amplitude);

}  // namespace tovu::verazed
