/*
 * Connects the device panel's callbacks to the worker threads, the settings store and the view.
 * The handlers hold shared pointers, so they and their threads can outlive the call that installs
 * them. Two atomic flags order the device work: one admits a single switch at a time, the other
 * decides whether the watcher or a manual pick ends the wait for the saved device.
 */
#include "device/device_feature.hpp"

#include <fmt/format.h>

#include <utility>

#include "device/device_choice.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kTarget = "tovu_verazed::callbacks";

}  // namespace

DeviceFeature install(DevicePanelModel& panel, DeviceFeatureContext ctx) {
    DeviceFeature feature;
    feature.lister = std::make_shared<DeviceLister>(ctx.view, ctx.start_listing, ctx.listing);
    feature.lister->refresh(false);

    // Set by the handler and cleared by run_switch_thread on each of its return paths; a path that
    // left it set would block later picks.
    auto switch_in_progress = std::make_shared<std::atomic<bool>>(false);
    panel.on_switch_device([ctx, switch_in_progress](const std::string& text) {
        const std::string name(trim_unicode_space(text));
        if (name.empty()) {
            log::warn(kTarget, "Leerer Gerätename – ignoriert");
            return;
        }
        // Tested before device_missing is touched, so an ignored pick does not end the wait for
        // the saved device.
        if (switch_in_progress->exchange(true)) {
            log::warn(kTarget, "Gerätewechsel bereits im Gange – ignoriere");
            return;
        }
        // The watcher makes the same exchange after opening the device. Whoever gets true wins, so
        // a watcher that comes second reports nothing.
        if (ctx.device_missing->exchange(false)) {
            log::info(kTarget, "Warten auf fehlendes Gerät abgebrochen (manueller Wechsel)");
            ctx.view->end_device_wait();
        }
        stderr_trace(fmt::format("Gerätewechsel angefordert -> '{}'", name));
        log::info(kTarget, "Wechsele zu Gerät: {}", name);
        // `mutable` lets the context be moved out, so this callable is good for one run.
        ctx.start_switch([sc = SwitchContext{name, switch_in_progress, ctx.device, ctx.shared, ctx.settings, ctx.view}](
                             std::stop_token) mutable { run_switch_thread(std::move(sc)); });
    });

    panel.on_refresh_devices([lister = feature.lister] {
        log::info(kTarget, "Aktualisiere Geräteliste");
        lister->refresh(true);
    });

    panel.on_set_backend([settings = ctx.settings, lister = feature.lister, view = ctx.view](const std::string& name) {
        const bool asio = name == "ASIO";
        stderr_trace(fmt::format("Backend gewechselt zu: {}", asio ? "Asio" : "Default"));
        settings->update([asio](settings::VerazedConfig& cfg) {
            cfg.audio_backend = asio ? settings::AudioBackend::Asio : settings::AudioBackend::Default;
        });
        view->show_backend_is_asio(asio);
        lister->refresh(false);
        log::info(kTarget, "Audio-Backend = {} (wirkt beim nächsten Geräte-Open)", name);
    });

    // device_missing must already be true here: it is not set in this function, and the watcher
    // ends at its first check when it is false.
    if (ctx.missing_device) {
        const std::string& name = *ctx.missing_device;
        ctx.view->show_device_awaited(name);
        ctx.start_watcher([wc = DeviceWatcherContext{
                               .view = ctx.view,
                               .shared = ctx.shared,
                               .device_missing = ctx.device_missing,
                               .device = ctx.device,
                               .saved_name = name,
                               .start_threshold_db = ctx.start_threshold_db,
                           }](std::stop_token stop) { device_watcher(wc, stop); });
    }
    return feature;
}

}  // namespace tovu::verazed
