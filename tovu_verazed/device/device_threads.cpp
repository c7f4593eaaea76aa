#include "device/device_threads.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/workers.hpp"
#include "device/device_choice.hpp"
#include "tovu/core/log.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kTarget = "tovu_verazed";
constexpr std::string_view kCallbacksTarget = "tovu_verazed::callbacks";
constexpr std::string_view kUiTarget = "tovu_verazed::ui";

std::uint16_t channels_or_two(std::uint16_t channels) {
    return channels == 0 ? 2 : channels;
}

}  // namespace

void device_watcher(DeviceWatcherContext ctx, std::stop_token stop) {
    for (;;) {
        if (!sleep_for(stop, ctx.interval)) return;
        if (!ctx.shared->running.load() || !ctx.device_missing->load()) return;

        bool opened = false;
        std::uint16_t channels = 2;
        std::uint32_t rate = 0;
        float lsb = 0.0f;
        {
            std::lock_guard lock(ctx.device->audio_lock);
            opened = audio::open_device(ctx.device->state, ctx.saved_name).has_value();
            if (opened) {
                channels = channels_or_two(ctx.device->state.channels);
                rate = ctx.device->state.sample_rate;
                lsb = ctx.device->state.lsb_amplitude;
                ctx.shared->device_channels.store(channels);
                ctx.shared->input_open.store(true);
            }
        }
        if (!opened) continue;

        if (!ctx.device_missing->exchange(false)) {
            log::info(kTarget, "Gerät '{}' aufgetaucht, aber manuell gewechselt – ignoriert", ctx.saved_name);
            return;
        }
        log::info(kTarget, "Gerät '{}' verfügbar geworden: {} Kanäle, {} Hz", ctx.saved_name, channels, rate);
        if (!ctx.start_threshold_db) ctx.shared->threshold_amplitude.store(lsb);
        ctx.view->post([name = ctx.saved_name, channels, shared = ctx.shared](DeviceView& v) {
            v.show_watcher_success(name, channels, shared->mode.load());
        });
        return;
    }
}

void run_switch_thread(SwitchContext ctx) {
    log::info(kCallbacksTarget, "Switch-Thread: gestartet");
    log::info(kCallbacksTarget, "Switch-Thread: warte auf audio_lock...");
    VoidResult result;
    std::uint16_t channels = 2;
    {
        // An opening of the device that does not return (a pipe without a
        // writer) holds the lock: the switch gives up instead of waiting
        // for it without end.
        std::unique_lock lock(ctx.device->audio_lock, std::defer_lock);
        if (!lock.try_lock_for(kSwitchLockWait)) {
            log::error(kCallbacksTarget,
                       "Gerätewechsel zu '{}' nicht möglich: das Öffnen des bisherigen Eingabegeräts kehrt seit über "
                       "{} s nicht zurück",
                       ctx.name, kSwitchLockWait.count());
            stderr_trace(fmt::format("FEHLER: Gerätewechsel '{}' gescheitert: Eingabegerät antwortet nicht", ctx.name));
            ctx.view->post([text = fmt::format("Fehler: Wechsel zu „{}“ nicht möglich – das bisherige Eingabegerät "
                                               "antwortet nicht (sein Öffnen hängt). Bitte später erneut versuchen.",
                                               ctx.name)](DeviceView& v) { v.show_switch_refused(text); });
            ctx.switch_in_progress->store(false);
            return;
        }
        log::info(kCallbacksTarget, "Switch-Thread: audio_lock erhalten, rufe switch_device auf");
        result = audio::switch_device(ctx.device->state, ctx.name);
        if (result) {
            channels = channels_or_two(ctx.device->state.channels);
            ctx.shared->device_channels.store(channels);
            ctx.shared->input_open.store(true);
        }
    }

    if (!result) {
        const std::string e = result.error().to_string();
        stderr_trace(fmt::format("FEHLER: Gerätewechsel '{}' gescheitert: {}", ctx.name, e));
        log::error(kCallbacksTarget, "Gerätewechsel fehlgeschlagen: {}", e);
        ctx.view->post([text = fmt::format("Fehler: {}", e)](DeviceView& v) { v.show_status_text(text); });
        ctx.switch_in_progress->store(false);
        return;
    }

    stderr_trace(fmt::format("OK: Gerät '{}' aktiv ({} Kanäle)", ctx.name, channels));
    log::info(kCallbacksTarget, "Verwenden '{}' – {} Kanäle ermittelt", ctx.name, channels);
    // A device of another rate: the audio thread sets the raw file aside
    // when it reads the new device's first samples.
    ctx.settings->update([name = ctx.name](settings::VerazedConfig& cfg) { cfg.source_device_id = name; });
    log::info(kCallbacksTarget, "Gerät '{}' als Standard gespeichert", ctx.name);
    log::info(kCallbacksTarget, "Gerätewechsel erfolgreich: {} ({} Kanäle)", ctx.name, channels);
    // Read when the window takes it: the new device may have been refused
    // before (a device far faster than real time is refused at once).
    ctx.view->post([name = ctx.name, channels, shared = ctx.shared](DeviceView& v) {
        v.show_switch_success(name, channels, shared->mode.load(),
                              shared->input_fault.load() != audio::InputFault::None);
    });
    ctx.switch_in_progress->store(false);
}

DeviceLister::DeviceLister(std::shared_ptr<DeviceView> view, StartThread start, DeviceListing listing)
    : view_(std::move(view)), start_(std::move(start)), listing_(std::move(listing)) {
    if (!listing_) listing_ = [] { return audio::list_input_device_names(); };
}

void DeviceLister::refresh(bool verbose) {
    if (busy_->exchange(true)) return;
    start_([view = view_, listing = listing_, busy = busy_, verbose](std::stop_token) {
        auto devices = listing();
        busy->store(false);
        if (!devices) {
            if (verbose) {
                const std::string text = devices.error().to_string();
                stderr_trace(fmt::format("FEHLER: Geräteliste: {}", text));
                log::error(kUiTarget, "Geräteliste fehlgeschlagen: {}", text);
            }
            return;
        }
        if (verbose) {
            stderr_trace(fmt::format("Geräteliste aktualisiert: {} Geräte", devices->size()));
            for (const auto& d : *devices)
                if (d.answered)
                    stderr_trace(
                        fmt::format("  '{}' ({} Kanäle, [{}])", d.label, d.channels, fmt::join(d.sample_rates, ", ")));
                else
                    stderr_trace(fmt::format("  '{}' (antwortet nicht beim Öffnen)", d.label));
        }
        // Only what can record: no plugin without a device behind it, no
        // server that is not running, not ALSA's null device (it records
        // nothing, as fast as it can). A device whose opening has not
        // returned yet is there (it may be the one in use, or wait for its
        // source) and stays in the list.
        std::vector<DeviceEntry> entries;
        for (const auto& d : *devices)
            if ((d.can_capture || !d.answered) && d.alsa_id != kSilentAlsaDevice)
                entries.push_back({d.label, d.alsa_id});
        view->post([entries = std::move(entries)](DeviceView& v) { v.show_device_list(entries); });
    });
}

}  // namespace tovu::verazed
