/*
 * Writes device, recording and settings values into the view models behind the window. Two helpers
 * set the recording line and the status line as a pair; a recording line that is not empty marks
 * the status line as belonging to a recording, and show_write_errors relies on that when it swaps
 * the text. The flag device_open must be set before show_recording_state or show_armed_state runs,
 * because both fall back to the no-device text without it. The list indices are derived, so
 * sync_device_indices has to run after a change of the current device or of the lists.
 */
#include "window/window_fill.hpp"

#include <fmt/format.h>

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

// The status line while the capture does not record.
void say_not_recording(VerazedWindow& window, UiText text) {
    // The empty recording line keeps show_write_errors from replacing this text when a write error
    // is reported later.
    window.recording().set_recording_line(QString());
    window.recording().set_status_line(text);
}

// The status line of a recording: `line` while its writes work; while they
// fail nothing of it reaches the disk, and the line says so.
void say_recording(VerazedWindow& window, const QString& line) {
    RecordingModel& recording = window.recording();
    // The line is stored even while writes fail, so that show_write_errors can put it back once
    // they work again.
    recording.set_recording_line(line);
    recording.set_status_line(recording.write_failing() ? QString::fromUtf8(kWriteFailingText) : line);
}

// The first exact match wins when a value occurs twice; -1 means it is not in the list.
int index_of(const QStringList& list, const QString& value) {
    return static_cast<int>(list.indexOf(value));
}

// The device list shows `name` with its channels as the device in use.
void show_device_in_use(VerazedWindow& window, const std::string& name, std::uint16_t channels) {
    DevicePanelModel& devices = window.devices();
    // The name goes in before the sync, which reads it back to find the list positions.
    devices.set_current_device(name);
    devices.set_device_channel_count(channels);
    sync_device_indices(window);
}

// The device that now runs: its name, channel count, status line and list
// position. The status line names it only while it records.
void show_running_device(VerazedWindow& window, const std::string& name, std::uint16_t channels, CaptureMode mode) {
    DevicePanelModel& devices = window.devices();
    // Must come before the switch below: the armed and idle branches check this flag and would
    // otherwise report that no device is open.
    window.recording().set_device_open(true);
    show_device_in_use(window, name, channels);
    const QStringList labels = devices.device_names();
    const int index = devices.device_index();
    // Prefers the readable list text over the name passed in. The index may stem from the id list,
    // so it is checked against the labels too: index 2 with only two labels, or -1 for a device
    // not listed, falls back to `name`.
    const std::string shown = index >= 0 && index < labels.size() ? labels[index].toStdString() : name;
    switch (mode) {
        case CaptureMode::Recording:
            // Set directly and not through show_recording_state, whose general text does not name
            // the device.
            say_recording(window, QString::fromStdString(fmt::format("Aufnahme auf: {}", shown)));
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

void show_device_list(VerazedWindow& window, const std::vector<DeviceEntry>& devices) {
    // Two parallel lists: position i in both belongs to the same device, which is why one
    // device_index serves for ids and labels alike.
    std::vector<std::string> labels, ids;
    for (const DeviceEntry& d : devices) {
        labels.push_back(d.label);
        ids.push_back(d.id);
    }
    window.devices().set_device_names(labels);
    window.devices().set_device_ids(ids);
    // Runs after both lists are replaced, as the old indices may point at other entries now.
    sync_device_indices(window);
}

void fill_window(VerazedWindow& window, const WindowFill& fill) {
    DevicePanelModel& devices = window.devices();
    RecordingModel& recording = window.recording();
    SettingsModel& settings = window.settings();
    // A threshold that is present wins, even one of 0 dB, because the test is for presence and not
    // for the value. Only without one is it derived from the sample step of the device.
    const float threshold_db =
        fill.start_threshold_db ? *fill.start_threshold_db : static_cast<float>(threshold_to_db(fill.lsb_amplitude));
    settings.set_threshold_db(threshold_db);

    const char* backend = "Default";
    if (fill.audio_backend == settings::AudioBackend::Asio) backend = "ASIO";
    if (fill.audio_backend == settings::AudioBackend::Verazed) backend = "tovu_verazed";
    devices.set_backend_name(backend);
    devices.set_backend_is_asio(fill.audio_backend == settings::AudioBackend::Asio);
    // The choice list has a single entry and index 0 selects it whatever the settings say; the
    // setting shows in the backend name and the ASIO flag.
    devices.set_backend_index(0);
    devices.set_backend_names({"Default"});
    devices.set_backend_description("ALSA (Linux-Standard)");

    // A name alone does not mean an open device. With a name set and device_awaited true the flag
    // is false, so the panel shows the device while show_recording_state below reports that none
    // is open.
    recording.set_device_open(!fill.device_name.empty() && !fill.device_awaited);
    if (!fill.device_name.empty()) {
        devices.set_current_device(fill.device_name);
        devices.set_device_channel_count(fill.device_channels);
        // Yields -1 while the lists are still empty; show_device_list syncs again when it fills
        // them.
        sync_device_indices(window);
        show_recording_state(window, !fill.idle);
    } else {
        devices.set_device_channel_count(0);
        say_not_recording(window, kNoInputDeviceText);
        log::warn(kUiTarget, "Kein Audio-Eingabegerät beim Start verfügbar");
    }

    settings.set_active_channels_text(channel_list_text(fill.channels));
    settings.set_channel_layout_text(audio::channel_labels(fill.channels, fill.device_channels));
    // Any code other than 1 is shown as RAW, not just 0.
    settings.set_output_format_text(fill.output_format_code == 1 ? "Wav64" : "RAW");
}

void sync_device_indices(VerazedWindow& window) {
    DevicePanelModel& devices = window.devices();
    const QString current = devices.current_device();
    // The current device may be stored as PCM name or as text, so ids are searched first and texts
    // only when no id matches. With ids "hw:0", "hw:1" and texts "Mic", "Line", the current device
    // "Line" gives -1 by id and then index 1 by text.
    const int by_id = index_of(devices.device_ids(), current);
    devices.set_device_index(by_id >= 0 ? by_id : index_of(devices.device_names(), current));
    devices.set_asio_driver_index(index_of(devices.asio_driver_names(), current));
}

void show_switch_success(VerazedWindow& window, const std::string& name, std::uint16_t channels, CaptureMode mode,
                         bool input_fault) {
    // The fault branch leaves device_open and the status line untouched; show_running_device would
    // set both and so hide the fault.
    if (input_fault) {
        show_device_in_use(window, name, channels);
    } else {
        show_running_device(window, name, channels, mode);
    }
    log::info(kCallbacksTarget, "UI aktualisiert: current_device='{}', Kanäle={}", name, channels);
}

void show_status_text(VerazedWindow& window, const std::string& text) {
    // Clears the recording line as well, so the text counts as not belonging to a recording.
    say_not_recording(window, text);
}

void show_switch_refused(VerazedWindow& window, const std::string& text) {
    say_not_recording(window, text);
    // The device in use stays: the lists show it again, not the one picked.
    sync_device_indices(window);
}

void show_watcher_success(VerazedWindow& window, const std::string& name, std::uint16_t channels, CaptureMode mode) {
    // Takes back the notice that show_device_awaited put up; show_switch_success leaves that
    // notice alone.
    window.devices().set_waiting_for_device(false);
    window.devices().set_waiting_device_text("");
    show_running_device(window, name, channels, mode);
}

void show_device_awaited(VerazedWindow& window, const std::string& name) {
    window.devices().set_waiting_for_device(true);
    window.devices().set_waiting_device_text(
        fmt::format("Eingabegerät '{}' nicht verfügbar – warte auf Anschluss …", name));
    // device_open is not changed here. While it is false, a later show_recording_state replaces
    // this text by the no-device one.
    say_not_recording(window, fmt::format("Warte auf Gerät: {}", name));
}

// The status line keeps its last text, such as the one from show_device_awaited, until another
// update sets it.
void end_device_wait(VerazedWindow& window) {
    window.devices().set_waiting_for_device(false);
    window.devices().set_waiting_device_text("");
}

void show_input_level(VerazedWindow& window, float percent) {
    window.recording().set_input_level(percent);
}

void show_clock_tick(VerazedWindow& window, const std::string& elapsed, const std::string& free_space,
                     bool low_disk_space) {
    window.recording().set_elapsed_text(elapsed);
    window.recording().set_low_disk_space(low_disk_space);
    window.recording().set_free_space_text(free_space);
}

// Takes the general texts without a device name; fill_window, show_running_device in idle mode and
// clear_input_fault end here.
void show_recording_state(VerazedWindow& window, bool recording) {
    // Without an input device nothing is recorded, whatever the mode says.
    if (!window.recording().device_open()) {
        say_not_recording(window, kNoInputDeviceText);
        return;
    }
    if (recording)
        say_recording(window, QStringLiteral("Aufnahme läuft"));
    else
        say_not_recording(window, "Bereit (keine Aufnahme)");
}

void show_channel_selection(VerazedWindow& window, const std::string& channels_text, const std::string& label) {
    window.settings().set_active_channels_text(channels_text);
    window.settings().set_channel_layout_text(label);
}

void show_output_format(VerazedWindow& window, const std::string& format_text) {
    window.settings().set_output_format_text(format_text);
}

void show_armed_state(VerazedWindow& window) {
    if (!window.recording().device_open()) {
        say_not_recording(window, kNoInputDeviceText);
        return;
    }
    // Armed counts as not recording, so the recording line is empty and failing writes do not
    // change this text.
    say_not_recording(window, "Wartet auf Signal …");
}

namespace {

// The whole name of a device that the header names, perhaps cut to its
// field: the device in use, or the one entry of the device list (by PCM name
// or text) it is, else as the header names it.
std::string whole_device_name(const VerazedWindow& window, const std::string& shown) {
    const DevicePanelModel& devices = window.devices();
    const std::string current = devices.current_device().toStdString();
    // Checked before the lists, so the device in use wins even when several entries would fit the
    // cut name.
    if (audio::input_name_of(shown, current)) return current;
    std::optional<std::string> found;
    for (const QStringList& names : {devices.device_ids(), devices.device_names()})
        for (const QString& name : names) {
            std::string whole = name.toStdString();
            // The same string met again, in the other list or as a duplicate, is still one
            // candidate and is skipped.
            if (!audio::input_name_of(shown, whole) || found == whole) continue;
            // A second, different match makes the name ambiguous, and the shown form is returned
            // rather than a guess. If "USB Audio A" and "USB Audio B" both fit "USB Au", the
            // result stays "USB Au". An id and a text of one device that both fit but differ count
            // as two matches as well.
            if (found) return shown;
            found = std::move(whole);
        }
    return found.value_or(shown);
}

}  // namespace

void show_input_fault(VerazedWindow& window, audio::InputFault fault, const std::string& shown_name) {
    const std::string device = whole_device_name(window, shown_name);
    std::string status;
    std::string notice;
    switch (fault) {
        case audio::InputFault::None:
        case audio::InputFault::Opening:
        case audio::InputFault::NotAnswering:
            // These states leave the window as it is, including a fault notice that is already up.
            return;
        case audio::InputFault::TooFast:
            status = fmt::format("Eingabegerät „{}“ liefert schneller als in Echtzeit – keine Aufnahme", device);
            notice = fmt::format(
                "Eingabegerät „{}“ liefert Samples viel schneller als in Echtzeit – es ist kein echtes "
                "Aufnahmegerät. Davon wird nichts aufgenommen: bitte ein anderes Eingabegerät wählen.",
                device);
            break;
        case audio::InputFault::Silent:
            status = fmt::format("Eingabegerät „{}“ liefert nichts – keine Aufnahme", device);
            notice = fmt::format(
                "Eingabegerät „{}“ liefert keine Samples – es wird immer wieder neu geöffnet. Bis es wieder "
                "liefert, wird nichts aufgenommen.",
                device);
            break;
        case audio::InputFault::Ended:
            status = fmt::format("Eingabegerät „{}“ liefert nichts mehr (beendet) – keine Aufnahme", device);
            notice = fmt::format(
                "Eingabegerät „{}“ hat aufgehört zu liefern (beendet oder getrennt) – es wird neu geöffnet. Bis "
                "es wieder liefert, wird nichts aufgenommen.",
                device);
            break;
    }
    // Keeps a later show_recording_state or show_armed_state from claiming a recording or a wait
    // for signal; clear_input_fault sets the flag again.
    window.recording().set_device_open(false);
    say_not_recording(window, status);
    // The fault shares the notice of the device wait, so end_device_wait and show_watcher_success
    // remove it too.
    window.devices().set_waiting_for_device(true);
    window.devices().set_waiting_device_text(notice);
}

void show_short_seconds(VerazedWindow& window, std::uint32_t seconds) {
    if (seconds == 0) {
        window.recording().set_short_seconds_text("");
        return;
    }
    // One second is spelled out to keep the grammar right: 1 gives "in einer Sekunde", 3 gives "in
    // 3 Sekunden".
    window.recording().set_short_seconds_text(
        fmt::format("Das Eingabegerät lieferte in {} zu wenig Samples – dort fehlt Audio!",
                    seconds == 1 ? std::string("einer Sekunde") : fmt::format("{} Sekunden", seconds)));
}

void show_gap_time(VerazedWindow& window, std::uint32_t ms) {
    // 499 ms still clears the line, 500 ms is the first value that shows a text.
    window.recording().set_gap_text(ms < 500 ? std::string() : audio::gap_time_text(ms));
}

void show_write_errors(VerazedWindow& window, std::uint32_t count, bool failing) {
    RecordingModel& recording = window.recording();
    // A count of 0 switches the failing state off even if `failing` is true. The flag is set first
    // because the status line below is chosen by it.
    recording.set_write_failing(count != 0 && failing);
    // With an empty recording line the status line says something else and is left alone. During
    // "Aufnahme läuft", 3 errors still failing bring up kWriteFailingText; the same 3 no longer
    // failing bring "Aufnahme läuft" back.
    if (!recording.recording_line().isEmpty())
        recording.set_status_line(recording.write_failing() ? QString::fromUtf8(kWriteFailingText)
                                                            : recording.recording_line());
    if (count == 0) {
        window.recording().set_write_error_text("");
        return;
    }
    // The error text stays after writing works again, in its past form, until a count of 0 clears
    // it.
    window.recording().set_write_error_text(failing ? audio::write_errors_failing_text(count)
                                                    : audio::write_errors_past_text(count));
}

void clear_input_fault(VerazedWindow& window, bool recording) {
    window.devices().set_waiting_for_device(false);
    window.devices().set_waiting_device_text("");
    // Must precede show_recording_state, which would otherwise still report that no device is
    // open.
    window.recording().set_device_open(true);
    show_recording_state(window, recording);
}

}  // namespace tovu::verazed
