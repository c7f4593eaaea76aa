/*
 * Opens the input device that recording begins with and converts the start threshold between dBFS
 * and amplitude. The device search runs in a fixed order under audio_lock and ends at the first
 * device that opens. A saved device that fails to open ends it too, because it is awaited and not
 * replaced. Opening fills the shared device state, from which the returned channel count is read.
 */
#include "device/device_choice.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "tovu/audio/channel_selection.hpp"
#include "tovu/audio/device_names.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/core/log.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kDeviceTarget = "tovu_verazed::device";

// Serves the trace alone. Default and a value outside the enumerators both reach the last return.
const char* backend_trace_name(settings::AudioBackend backend) {
    switch (backend) {
        case settings::AudioBackend::Asio:
            return "Asio";
        case settings::AudioBackend::Verazed:
            return "Verazed";
        case settings::AudioBackend::Default:
            break;
    }
    return "Default";
}

}  // namespace

// ---- device choice at start -----------------------------------------------------

DeviceChoice open_startup_device(audio::LockedDeviceState& device, const settings::VerazedConfig& cfg, bool test_mode,
                                 const TryingDevice& trying) {
    // Test mode leaves before the lock is taken: `trying` is not called and the device state stays
    // as it was.
    if (test_mode) return DeviceChoice{std::string(kTestDeviceName), std::nullopt, 2};
    auto try_next = [&](const std::string& name) {
        if (trying) trying(name);
    };

    // Held until the return, also while `trying` runs, so that callback has to be short: a
    // Switch-Thread gives up when it cannot get audio_lock within kSwitchLockWait.
    std::lock_guard lock(device.audio_lock);
    audio::DeviceState& state = device.state;
    const std::string wanted = cfg.source_device_id;
    stderr_trace("── Geräte-Öffnung ──");
    stderr_trace(fmt::format("Backend: {}", backend_trace_name(cfg.audio_backend)));
    stderr_trace(fmt::format("source_device_id: '{}'", cfg.source_device_id));
    stderr_trace(fmt::format("asio_device: '{}'", cfg.asio_device));
    stderr_trace(fmt::format("resolved device_id: '{}'", wanted));

    if (!wanted.empty()) {
        try_next(wanted);
        if (auto opened = audio::open_device(state, wanted); opened) {
            stderr_trace(fmt::format("OK: Gerät '{}' aus Config geöffnet", wanted));
            log::info(kDeviceTarget, "Audio-Verazed läuft auf (gespeichert): {}", wanted);
            return DeviceChoice{wanted, std::nullopt, state.channels};
        } else {
            const std::string e = opened.error().to_string();
            stderr_trace(fmt::format("'{}' nicht verfügbar: {} – warte, bis es auftaucht", wanted, e));
            log::warn(kDeviceTarget, "Konfiguriertes Gerät '{}' nicht verfügbar: {}. Warte auf Anschluss …", wanted, e);
            // No fall-through to the default device, which would record from an input the operator
            // did not pick. The name in missing_device is what install() needs to start the
            // watcher.
            return DeviceChoice{wanted, wanted, 2};
        }
    }

    stderr_trace("Kein gespeichertes Gerät – suche beliebiges Eingabegerät...");
    try_next(std::string(kDefaultDeviceName));
    if (auto opened = audio::open_default_device(state); opened) {
        const std::string name = state.device_name.value_or("?");
        stderr_trace(fmt::format("OK: Default-Gerät '{}' geöffnet ({} Kanäle)", name, state.channels));
        log::info(kDeviceTarget, "Audio-Verazed läuft auf (Default): {}", name);
        return DeviceChoice{name, std::nullopt, state.channels};
    } else {
        const std::string e = opened.error().to_string();
        stderr_trace(fmt::format("Default-Gerät nicht verfügbar: {}", e));
        log::warn(kDeviceTarget, "Default-Gerät nicht verfügbar: {}", e);
    }

    // A list that cannot be loaded is logged and ends like a list without a usable device, at the
    // last return.
    if (auto list = audio::list_input_device_names(); list) {
        stderr_trace(fmt::format("{} Eingabegeräte gefunden, probiere durch...", list->size()));
        for (const audio::InputDeviceInfo& entry : *list) {
            // ALSA's "null" device opens everywhere and delivers only zeros:
            // recording from it would record silence as if all were well.
            if (entry.alsa_id == kSilentAlsaDevice) {
                stderr_trace(fmt::format("  Überspringe '{}' (liefert nur Stille)", entry.label));
                continue;
            }
            stderr_trace(fmt::format("  Versuche '{}' ({} Kanäle)...", entry.label, entry.channels));
            log::info(kDeviceTarget, "Versuche Gerät: {}", entry.label);
            try_next(entry.label);
            if (auto opened = audio::open_device(state, entry.label); opened) {
                stderr_trace(fmt::format("  OK: '{}' geöffnet", entry.label));
                log::info(kDeviceTarget, "Audio-Verazed läuft auf: {}", entry.label);
                return DeviceChoice{entry.label, std::nullopt, state.channels};
            } else {
                const std::string e = opened.error().to_string();
                stderr_trace(fmt::format("  FEHLER: '{}': {}", entry.label, e));
                log::warn(kDeviceTarget, "  {} fehlgeschlagen: {}", entry.label, e);
            }
        }
        stderr_trace("Kein Gerät aus der Liste konnte geöffnet werden");
    } else {
        const std::string e = list.error().to_string();
        stderr_trace(fmt::format("FEHLER: Geräteliste konnte nicht geladen werden: {}", e));
        log::error(kDeviceTarget, "Geräteliste fehlgeschlagen: {}", e);
    }
    stderr_trace("KRITISCH: Kein einziges Eingabegerät gefunden!");
    // Without a missing_device nothing is awaited: no watcher follows from this result, and the
    // operator has to pick a device.
    return DeviceChoice{"", std::nullopt, 2};
}

// The text is an argument and not the format string, so braces in a device name are printed as
// they are. The flush puts the line out before a following device opening that may hang.
void stderr_trace(std::string_view text) {
    const std::string line = fmt::format("[tovu_verazed] {}\n", text);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// 0 dB gives 1.0, -20 dB gives 0.1 and kMinThresholdDb (-120 dB) gives 0.000001. The range is not
// checked here.
float threshold_from_db(float db) {
    return std::pow(10.0f, db / 20.0f);
}

// The lower bound keeps the logarithm finite: amplitude 0 gives 20 x -12 = -240 dB, which lies
// below kMinThresholdDb. An amplitude of 0.1 gives about -20 dB.
double threshold_to_db(float amplitude) {
    return 20.0 * std::log10(std::max(static_cast<double>(amplitude), 1e-12));
}

}  // namespace tovu::verazed
