#include "tovu/audio/device_names.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"

namespace tovu::audio {

namespace {

constexpr std::string_view kTarget = "tovu_audio_base::audio";

// How long a listing waits for the openings of its devices, all together.
constexpr auto kProbeWait = std::chrono::seconds(2);

// The devices whose opening by an earlier listing has not returned yet.
// Never destroyed: such an opening may outlive everything else.
struct PendingProbes {
    std::mutex mutex;
    std::set<std::pair<Direction, std::string>> ids;
};
PendingProbes& pending_probes() {
    static auto* pending = new PendingProbes;
    return *pending;
}

// probe(device) for every device, each on a thread of its own; none for a
// device that did not answer within the wait (or whose earlier probe has
// still not returned).
template <class T, class Probe>
std::vector<std::optional<T>> probe_devices(const std::vector<Device>& devices, Direction direction, Probe probe) {
    struct Answers {
        std::mutex mutex;
        std::condition_variable done;
        std::vector<std::optional<T>> results;
        std::size_t open = 0;
    };
    auto answers = std::make_shared<Answers>();
    answers->results.resize(devices.size());
    PendingProbes& pending = pending_probes();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        auto key = std::pair(direction, devices[i].id());
        {
            std::lock_guard lock(pending.mutex);
            if (!pending.ids.insert(key).second) continue;
        }
        {
            std::lock_guard lock(answers->mutex);
            ++answers->open;
        }
        try {
            std::thread([answers, i, key, device = devices[i], probe] {
                T result = probe(device);
                {
                    std::lock_guard lock(pending_probes().mutex);
                    pending_probes().ids.erase(key);
                }
                std::lock_guard lock(answers->mutex);
                answers->results[i] = std::move(result);
                --answers->open;
                answers->done.notify_all();
            }).detach();
        } catch (const std::system_error& e) {
            log::warn(kTarget, "Gerät '{}' nicht geprüft: {}", key.second, e.what());
            {
                std::lock_guard lock(pending.mutex);
                pending.ids.erase(key);
            }
            std::lock_guard lock(answers->mutex);
            --answers->open;
        }
    }
    std::unique_lock lock(answers->mutex);
    answers->done.wait_for(lock, kProbeWait, [&] { return answers->open == 0; });
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (!answers->results[i])
            log::info(kTarget, "Gerät '{}' antwortet nicht beim Öffnen", device_alsa_id(devices[i]));
    return answers->results;
}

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
    // A list someone is about to choose from: as the configuration is now.
    reread_alsa_config();
    auto devices = list_devices(Direction::Playback);
    if (!devices) {
        log::warn(kTarget, "Ausgabegeräte nicht auflistbar: {}", devices.error().message());
        return {};
    }
    const auto labels = unique_device_labels(*devices);
    const auto opens = probe_devices<bool>(*devices, Direction::Playback,
                                           [](const Device& d) { return device_opens(d, Direction::Playback); });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (opens[i].value_or(false)) out.push_back(labels[i]);
    return out;
}

Result<std::vector<InputDeviceInfo>> list_input_device_names() {
    // A list someone is about to choose from: as the configuration is now.
    reread_alsa_config();
    auto devices = list_devices(Direction::Capture);
    if (!devices)
        return std::unexpected(
            BaseError::audio(fmt::format("Geräte konnten nicht aufgelistet werden: {}", devices.error().message())));
    auto labels = unique_device_labels(*devices);
    struct Probed {
        std::optional<StreamConfig> config;
        bool busy = false;
    };
    const auto probed = probe_devices<Probed>(*devices, Direction::Capture, [](const Device& d) {
        if (auto cfg = default_config(d, Direction::Capture)) return Probed{*cfg, false};
        return Probed{std::nullopt, device_busy(d, Direction::Capture)};
    });
    std::vector<InputDeviceInfo> out;
    out.reserve(devices->size());
    for (std::size_t i = 0; i < devices->size(); ++i) {
        const Device& d = (*devices)[i];
        InputDeviceInfo info{labels[i], device_alsa_id(d), {0}, 0, false, probed[i].has_value()};
        if (probed[i] && probed[i]->config) {
            info.sample_rates = {probed[i]->config->sample_rate};
            info.channels = probed[i]->config->channels;
            info.can_capture = true;
        } else if (probed[i]) {
            info.can_capture = probed[i]->busy;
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
