#include "window/window_fill.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdio>

#include "device/device_choice.hpp"
#include "tovu/audio/channel_selection.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/core/log.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kUiTarget = "tovu_verazed::ui";
constexpr std::string_view kCallbacksTarget = "tovu_verazed::callbacks";

int index_of(const std::vector<std::string>& list, const std::string& value) {
    auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The device that now runs: its name, channel count, status line and list
// position. The status line names it only while it records.
void show_running_device(VerazedWindow& window, const std::string& name, std::uint16_t channels, CaptureMode mode) {
    window.set_device_open(true);
    window.set_current_device(name);
    window.set_device_channel_count(channels);
    sync_device_indices(window);
    const std::vector<std::string> labels = window.device_names();
    const int index = window.device_index();
    const std::string shown = index >= 0 && std::size_t(index) < labels.size() ? labels[std::size_t(index)] : name;
    switch (mode) {
        case CaptureMode::Recording:
            window.set_status_line(fmt::format("Aufnahme auf: {}", shown));
            break;
        case CaptureMode::Armed:
            show_armed_state(window);
            break;
        case CaptureMode::Idle:
            show_recording_state(window, false);
            break;
    }
}

}  // namespace

std::string channel_list_text(std::span<const std::uint16_t> channels) {
    return fmt::format("{}", fmt::join(channels, ","));
}

std::string channel_list_debug(std::span<const std::uint16_t> channels) {
    return fmt::format("[{}]", fmt::join(channels, ", "));
}

void show_device_list(VerazedWindow& window, const std::vector<DeviceEntry>& devices) {
    std::vector<std::string> labels, ids;
    for (const DeviceEntry& d : devices) {
        labels.push_back(d.label);
        ids.push_back(d.id);
    }
    window.set_device_names(labels);
    window.set_device_ids(ids);
    sync_device_indices(window);
}

void fill_window(VerazedWindow& window, const WindowFill& fill) {
    const float threshold_db =
        fill.start_threshold_db ? *fill.start_threshold_db : static_cast<float>(threshold_to_db(fill.lsb_amplitude));
    window.set_threshold_db(threshold_db);

    const char* backend = "Default";
    if (fill.audio_backend == config::AudioBackend::Asio) backend = "ASIO";
    if (fill.audio_backend == config::AudioBackend::Verazed) backend = "tovu_verazed";
    window.set_backend_name(backend);
    window.set_backend_is_asio(fill.audio_backend == config::AudioBackend::Asio);
    window.set_backend_index(0);
    window.set_backend_names({"Default"});
    window.set_backend_description("ALSA (Linux-Standard)");

    window.set_device_open(!fill.device_name.empty() && !fill.device_awaited);
    if (!fill.device_name.empty()) {
        window.set_current_device(fill.device_name);
        window.set_device_channel_count(fill.device_channels);
        sync_device_indices(window);
        show_recording_state(window, !fill.idle);
    } else {
        window.set_device_channel_count(0);
        window.set_status_line(kNoInputDeviceText);
        log::warn(kUiTarget, "Kein Audio-Eingabegerät beim Start verfügbar");
    }

    window.set_active_channels_text(channel_list_text(fill.channels));
    window.set_channel_layout_text(capture::channel_labels(fill.channels, fill.device_channels));
    window.set_output_format_text(fill.output_format_code == 1 ? "Wav64" : "RAW");
}

void sync_device_indices(VerazedWindow& window) {
    const std::string current = window.current_device();
    const int by_id = index_of(window.device_ids(), current);
    window.set_device_index(by_id >= 0 ? by_id : index_of(window.device_names(), current));
    window.set_asio_driver_index(index_of(window.asio_driver_names(), current));
}

void show_switch_success(VerazedWindow& window, const std::string& name, std::uint16_t channels, CaptureMode mode) {
    show_running_device(window, name, channels, mode);
    log::info(kCallbacksTarget, "UI aktualisiert: current_device='{}', Kanäle={}", name, channels);
}

void show_status_text(VerazedWindow& window, const std::string& text) {
    window.set_status_line(text);
}

void show_watcher_success(VerazedWindow& window, const std::string& name, std::uint16_t channels, CaptureMode mode) {
    window.set_waiting_for_device(false);
    window.set_waiting_device_text("");
    show_running_device(window, name, channels, mode);
}

void show_input_level(VerazedWindow& window, float percent) {
    window.set_input_level(percent);
}

void show_clock_tick(VerazedWindow& window, const std::string& elapsed, const std::string& free_space,
                     bool low_disk_space) {
    window.set_elapsed_text(elapsed);
    window.set_low_disk_space(low_disk_space);
    window.set_free_space_text(free_space);
}

void show_recording_state(VerazedWindow& window, bool recording) {
    // Without an input device nothing is recorded, whatever the mode says.
    if (!window.device_open()) {
        window.set_status_line(kNoInputDeviceText);
        return;
    }
    window.set_status_line(recording ? "Aufnahme läuft" : "Bereit (keine Aufnahme)");
}

void show_channel_selection(VerazedWindow& window, const std::string& channels_text, const std::string& label) {
    window.set_active_channels_text(channels_text);
    window.set_channel_layout_text(label);
}

void show_output_format(VerazedWindow& window, const std::string& format_text) {
    window.set_output_format_text(format_text);
}

void show_armed_state(VerazedWindow& window) {
    if (!window.device_open()) {
        window.set_status_line(kNoInputDeviceText);
        return;
    }
    window.set_status_line("Wartet auf Signal …");
}

void show_input_fault(VerazedWindow& window, InputFault fault, const std::string& device) {
    if (fault == InputFault::None) return;
    window.set_device_open(false);
    window.set_status_line(fmt::format("Eingabegerät „{}“ liefert schneller als in Echtzeit – keine Aufnahme", device));
    window.set_waiting_for_device(true);
    window.set_waiting_device_text(
        fmt::format("Eingabegerät „{}“ liefert Samples viel schneller als in Echtzeit – es ist kein echtes "
                    "Aufnahmegerät. Davon wird nichts aufgenommen: bitte ein anderes Eingabegerät wählen.",
                    device));
}

void show_short_seconds(VerazedWindow& window, std::uint32_t seconds) {
    if (seconds == 0) {
        window.set_short_seconds_text("");
        return;
    }
    window.set_short_seconds_text(
        fmt::format("Das Eingabegerät lieferte in {} zu wenig Samples – dort fehlt Audio!",
                    seconds == 1 ? std::string("einer Sekunde") : fmt::format("{} Sekunden", seconds)));
}

void clear_input_fault(VerazedWindow& window, bool recording) {
    window.set_waiting_for_device(false);
    window.set_waiting_device_text("");
    window.set_device_open(true);
    show_recording_state(window, recording);
}

std::string format_elapsed(std::uint64_t seconds) {
    return fmt::format("{}:{:02}:{:02}", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

std::string format_free_space(std::optional<std::uint64_t> bytes) {
    if (!bytes) return "Unbekannt";
    if (*bytes > 1'000'000'000ULL) return fmt::format("{:.1f} GB", static_cast<double>(*bytes) / 1e9);
    return fmt::format("{:.0f} MB", static_cast<double>(*bytes) / 1e6);
}

bool is_low_disk_space(std::optional<std::uint64_t> bytes) {
    return bytes && *bytes < 1'000'000'000ULL;
}

}  // namespace tovu::verazed
