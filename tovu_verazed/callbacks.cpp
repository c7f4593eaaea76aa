/*
 * Turns the window's user actions into changes of state shared with the capture side: the
 * shared-memory header, a few atomics, the raw session and the saved settings.
 * register_window_callbacks installs the handlers, which keep copies of what they need from the
 * context and a weak handle to the window. AudioLoop reads recording, armed and the threshold
 * while it runs, so those actions need no message to its thread. A device change is handed to
 * start_switch, with one shared flag admitting a single switch at a time.
 */
#include "tovu_verazed/callbacks.hpp"

#include <QString>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "tovu/audio/channel_selection.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/verazed.hpp"
#include "tovu_verazed/app.hpp"
#include "tovu_verazed/ui.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kTarget = "tovu_verazed::callbacks";

// Loads the settings, changes one field and saves them. None when the file
// could not be loaded (nothing is stored then), else the save's outcome.
template <class Change>
std::optional<VoidResult> store_setting(Change&& change) {
    // Reading the file anew for each change keeps the fields that other handlers have saved since.
    auto cfg = config::load_verazed_config();
    if (!cfg) return std::nullopt;
    std::forward<Change>(change)(*cfg);
    return config::save_verazed_config(*cfg);
}

}  // namespace

void toggle_recording(const ShmMapping& shm, const UiWeak<VerazedWindow>& window) {
    AudioShmHeader& header = shm.header();
    // Holds the new state, not the current one: a header value of 0 gives true and is stored as 1.
    // AudioLoop reads the field once per cycle, so a batch already being processed is finished
    // under the old state.
    const bool recording = shm_load(header.recording) == 0;
    shm_store(header.recording, recording ? 1 : 0);
    log::info(kTarget, "toggle_recording -> {}", recording);
    post_to_ui(window, [recording](VerazedWindow& w) { show_recording_state(w, recording); });
}

std::shared_ptr<std::atomic<bool>> register_window_callbacks(VerazedWindow& window, CallbackContext ctx) {
    auto switch_in_progress = std::make_shared<std::atomic<bool>>(false);
    const UiWeak<VerazedWindow> weak = window.as_weak();
    // Must come before on_switch_device is registered, since that handler copies start_switch; a
    // default set later would not reach it.
    if (!ctx.start_switch) {
        ctx.start_switch = [](SwitchContext sc) {
            spawn_detached("tovu-switch", [sc = std::move(sc)]() mutable { run_switch_thread(std::move(sc)); });
        };
    }

    window.on_switch_device([switch_in_progress, missing = ctx.device_missing, weak, device = ctx.device,
                             device_channels = ctx.device_channels, start = ctx.start_switch](const std::string& text) {
        const std::string name(trim_unicode_space(text));
        if (name.empty()) {
            log::warn(kTarget, "Leerer Gerätename – ignoriert");
            return;
        }
        // Claimed only after the empty-name check, so a rejected name cannot block later switches.
        // This handler does not reset the flag: it travels in the SwitchContext, and until it is
        // cleared there, further requests are ignored.
        if (switch_in_progress->exchange(true)) {
            log::warn(kTarget, "Gerätewechsel bereits im Gange – ignoriere");
            return;
        }
        // The exchange both ends the wait and tells whether there was one, so the waiting display
        // is reset only if it was in use.
        if (missing->exchange(false)) {
            log::info(kTarget, "Warten auf fehlendes Gerät abgebrochen (manueller Wechsel)");
            if (VerazedWindow* w = weak.get()) {
                w->set_waiting_for_device(false);
                w->set_waiting_device_text("");
            }
        }
        stderr_trace(fmt::format("Gerätewechsel angefordert -> '{}'", name));
        log::info(kTarget, "Wechsele zu Gerät: {}", name);
        start(SwitchContext{name, switch_in_progress, device, device_channels, weak});
    });

    window.on_refresh_devices([weak] {
        log::info(kTarget, "Aktualisiere Geräteliste");
        post_to_ui([weak] { refresh_device_list_verbose(weak); });
    });

    window.on_refresh_asio_list([] {});

    window.on_set_backend([weak](const std::string& name) {
        // The match is exact: "asio" in lower case selects Default.
        const bool asio = name == "ASIO";
        stderr_trace(fmt::format("Backend gewechselt zu: {}", asio ? "Asio" : "Default"));
        const auto saved = store_setting([asio](config::VerazedConfig& cfg) {
            cfg.audio_backend = asio ? config::AudioBackend::Asio : config::AudioBackend::Default;
        });
        // Two layers: an empty optional means the settings could not be loaded, a contained error
        // means the save failed. Only the latter is reported here, and the window is updated in
        // either case.
        if (saved && !*saved) {
            const std::string e = saved->error().to_string();
            log::error(kTarget, "VerazedConfig speichern fehlgeschlagen: {}", e);
            stderr_trace(fmt::format("FEHLER: Config speichern fehlgeschlagen: {}", e));
        }
        if (VerazedWindow* w = weak.get()) {
            w->set_backend_is_asio(asio);
            refresh_device_list(*w);
        }
        log::info(kTarget, "Audio-Backend = {} (wirkt beim nächsten Geräte-Open)", name);
    });

    window.on_toggle_recording([shm = ctx.shm, weak] { toggle_recording(*shm, weak); });

    window.on_set_channels(
        [device_channels = ctx.device_channels, raw_session = ctx.raw_session, weak](const std::string& text) {
            std::vector<std::uint16_t> channels = capture::parse_active_channels(text);
            // An empty result rejects the input before anything is touched, so the previous
            // selection stays in force.
            if (channels.empty()) {
                log::warn(kTarget, "Ungültige Kanalauswahl: '{}' – ignoriert", text);
                return;
            }
            log::info(kTarget, "Kanalauswahl geändert: {}", channel_list_debug(channels));
            raw_session->set_channels(channels);
            const std::uint16_t device_count = device_channels->get();
            std::string label = capture::channel_labels(channels, device_count);
            (void)store_setting([&](config::VerazedConfig& cfg) { cfg.active_channels = channels; });
            // The window gets the text rebuilt from the parsed list, not what was typed.
            post_to_ui(weak, [text = channel_list_text(channels), label = std::move(label)](VerazedWindow& w) {
                show_channel_selection(w, text, label);
            });
        });

    window.on_set_output_format([code = ctx.output_format_code, shm = ctx.shm, weak](const std::string& name) {
        // Case and surrounding blanks are ignored, so " WAV64 " gives 1; any other name falls back
        // to raw, 0.
        const bool wav64 = QString::fromStdString(name).trimmed().toLower() == QStringLiteral("wav64");
        const std::uint8_t value = wav64 ? 1 : 0;
        code->exchange(value);
        shm_store(shm->header().output_format, value);
        const char* label = wav64 ? "Wav64" : "RAW";
        log::info(kTarget, "Ausgabeformat geändert zu: {}", label);
        (void)store_setting([wav64](config::VerazedConfig& cfg) {
            cfg.output_format = wav64 ? config::VerazedOutputFormat::Wav64 : config::VerazedOutputFormat::Raw;
        });
        post_to_ui(weak, [label = std::string(label)](VerazedWindow& w) { show_output_format(w, label); });
    });

    window.on_set_threshold([threshold = ctx.threshold_amplitude](float db) {
        // The range is -120 to 0 dBFS: an input of 3 becomes 0, and -200 becomes -120. The
        // settings keep the clamped decibels, while AudioLoop compares peaks with the amplitude
        // and loads it anew for each run it judges, so a change also applies during an armed wait.
        const float clamped = std::clamp(db, -120.0f, 0.0f);
        const float amplitude = threshold_from_db(clamped);
        threshold->store(amplitude);
        (void)store_setting([clamped](config::VerazedConfig& cfg) { cfg.start_threshold_db = clamped; });
        log::info(kTarget, "Signal-Schwelle gesetzt: {:.1f} dBFS (amp={:.8f})", clamped, amplitude);
    });

    window.on_arm_threshold([shm = ctx.shm, armed = ctx.armed, weak] {
        // Recording is cleared before arming. The other way round, a trigger between the two
        // stores would set recording to 1 and this store would wipe it, ending the take just
        // started.
        shm_store(shm->header().recording, 0);
        armed->store(true);
        log::info(kTarget, "Auf Signal warten (capture-GUI)");
        post_to_ui(weak, [](VerazedWindow& w) { show_armed_state(w); });
    });

    // The same flag the switch handler tests, so the caller can see or claim a running switch.
    return switch_in_progress;
}

}  // namespace tovu::verazed
