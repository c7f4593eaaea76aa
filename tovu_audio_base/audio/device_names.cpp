#include "tovu/audio/device_names.hpp"

#include <algorithm>
#include <map>

#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"

namespace tovu::audio {

namespace {

constexpr std::string_view kTarget = "tovu_audio_base::audio";

}  // namespace

std::string device_display_name(const Device& device) {
    return device.name().value_or("Unbekannt");
}

std::string device_alsa_id(const Device& device) {
    std::string_view id = device.id();
    constexpr std::string_view open = "Device(\"";
    constexpr std::string_view close = "\")";
    if (id.size() >= open.size() + close.size() && id.starts_with(open) && id.ends_with(close))
        id = id.substr(open.size(), id.size() - open.size() - close.size());
    return std::string(id);
}

std::string device_unique_label(const Device& device, bool with_id) {
    std::string name = device_display_name(device);
    if (!with_id) return name;
    return name + " (" + device_alsa_id(device) + ")";
}

bool device_matches_name(const Device& device, std::string_view name) {
    return name == device_display_name(device) || name == device_unique_label(device, true) ||
           name == device_alsa_id(device);
}

std::vector<std::string> unique_device_labels(const std::vector<Device>& devices) {
    std::map<std::string, std::size_t> counts;
    for (const auto& d : devices) ++counts[device_display_name(d)];
    std::vector<std::string> out;
    out.reserve(devices.size());
    for (const auto& d : devices) out.push_back(device_unique_label(d, counts[device_display_name(d)] > 1));
    return out;
}

std::vector<std::string> list_output_device_labels() {
    auto devices = list_devices(Direction::Playback);
    if (!devices) {
        log::warn(kTarget, "Ausgabegeräte nicht auflistbar: {}", devices.error().message());
        return {};
    }
    return unique_device_labels(*devices);
}

Result<std::vector<InputDeviceInfo>> list_input_device_names() {
    // A list someone is about to choose from: as the configuration is now.
    reread_alsa_config();
    auto devices = list_devices(Direction::Capture);
    if (!devices)
        return std::unexpected(
            BaseError::audio(fmt::format("Geräte konnten nicht aufgelistet werden: {}", devices.error().message())));
    auto labels = unique_device_labels(*devices);
    std::vector<InputDeviceInfo> out;
    out.reserve(devices->size());
    for (std::size_t i = 0; i < devices->size(); ++i) {
        const Device& d = (*devices)[i];
        InputDeviceInfo info{labels[i], device_alsa_id(d), {0}, 0, false};
        if (auto cfg = default_config(d, Direction::Capture)) {
            info.sample_rates = {cfg->sample_rate};
            info.channels = cfg->channels;
            info.can_capture = true;
        } else {
            info.can_capture = device_busy(d, Direction::Capture);
        }
        log::debug(kTarget, "Gerät gefunden: '{}' (ALSA-ID: {})", info.label, info.alsa_id);
        out.push_back(std::move(info));
    }
    return out;
}

Result<Device> choose_output_device(std::string_view name) {
    const std::string_view wanted = trim_unicode_space(name).empty() ? std::string_view{} : name;
    if (!wanted.empty()) {
        if (auto devices = list_devices(Direction::Playback)) {
            auto it = std::find_if(devices->begin(), devices->end(),
                                   [&](const Device& d) { return device_matches_name(d, wanted); });
            if (it != devices->end()) return std::move(*it);
        } else {
            log::warn(kTarget, "Ausgabegeräte nicht auflistbar ({}), nutze Standardgerät", devices.error().message());
        }
    }
    if (auto device = default_device(Direction::Playback)) return std::move(*device);
    return std::unexpected(BaseError::no_device());
}

Result<OutputDevice> find_output_device(std::string_view name) {
    auto device = choose_output_device(name);
    if (!device) return std::unexpected(device.error());
    auto cfg = default_config(*device, Direction::Playback);
    if (!cfg) return std::unexpected(BaseError::stream("Keine Ausgabekonfiguration: " + cfg.error().message()));
    return OutputDevice{std::move(*device), *cfg};
}

}  // namespace tovu::audio
