// The output and input device lists and the rule that tells devices of
// equal names apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovu/audio/alsa_device.hpp"
#include "tovu/core/error.hpp"

namespace tovu::audio {

struct OutputDevice {
    Device device;
    StreamConfig config;  // the device's default output configuration
};

// The output device whose display name or unique label ("Name (alsa-id)") is
// `name`, the first of several; the default output device when the name is
// empty or blank, matches no device, or the devices cannot be listed (logged).
// The caller decides the name (the main program from its settings:
// settings::playback_device_name). Audio/NoDevice when there is no default
// device; Audio/Stream "Keine Ausgabekonfiguration: …" when the device's
// default output configuration cannot be read.
Result<OutputDevice> find_output_device(std::string_view name);

// The device find_output_device describes, without opening it.
Result<Device> choose_output_device(std::string_view name);

// Labels of the devices that can play, as ALSA's configuration files define
// them now (reread_alsa_config): those the hints show for playback that can
// be opened for it (or are in use); labelled over all the hints show, so a
// label always names the device find_output_device takes for it. Empty when
// the devices cannot be listed. Probes the devices as
// list_input_device_names does: one that does not answer is left out.
std::vector<std::string> list_output_device_labels();

struct InputDeviceInfo {
    std::string label;
    std::string alsa_id;
    std::vector<std::uint32_t> sample_rates;  // one entry; 0 when unreadable
    std::uint16_t channels = 0;               // 0 when unreadable
    // It can be opened for recording (its configuration was read, or it is
    // in use right now, by this program or another).
    bool can_capture = false;
    // Its opening returned within the listing's wait. One that has not (a
    // `file` PCM whose input is a FIFO nobody writes to) is listed with
    // answered and can_capture false and no configuration.
    bool answered = true;
    bool operator==(const InputDeviceInfo&) const = default;
};

// The devices that can record, labelled, with their default input
// configuration, as ALSA's configuration files define them now
// (reread_alsa_config). Fails (Audio case) when the devices cannot be
// listed.
//
// Every device is opened on a thread of its own, all at once; the listing
// waits for them together at most two seconds, so one device whose opening
// blocks never holds up the list. Such an opening is left to return by
// itself; until it has, that device is not opened again (the next listing
// takes it as not answering at once).
Result<std::vector<InputDeviceInfo>> list_input_device_names();

// The device's name, or "Unbekannt".
std::string device_display_name(const Device& device);
// The device's ALSA identifier; an identifier of the form Device("…") gives
// only the text inside.
std::string device_alsa_id(const Device& device);
// The display name, or with `with_id` "Name (alsa-id)".
std::string device_unique_label(const Device& device, bool with_id);
// True when `name` is the display name, the label with identifier or the
// ALSA identifier itself (the PCM name).
bool device_matches_name(const Device& device, std::string_view name);
// Labels for a list of devices: with identifier exactly for the devices whose
// display name occurs more than once in the list; order kept.
std::vector<std::string> unique_device_labels(const std::vector<Device>& devices);

}  // namespace tovu::audio
