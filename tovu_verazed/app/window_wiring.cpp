/*
 * Connects the capture window with the audio thread in both directions. The callbacks turn user
 * input into shared-memory commands, requests, atomics and stored settings, which the audio loop
 * or device threads pick up later; several show the requested state in the window without waiting
 * for that. In the other direction a timer polls the atomics the audio loop publishes and redraws
 * only what changed. The handlers own their shared objects but hold the window weakly.
 */
#include "app/window_wiring.hpp"

#include <QString>

#include <algorithm>
#include <string>
#include <utility>

#include "device/device_choice.hpp"
#include "tovu/audio/channel_selection.hpp"
#include "tovu/audio/raw_session.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"
#include "window/window_fill.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kTarget = "tovu_verazed::callbacks";

}  // namespace

std::unique_ptr<QTimer> follow_capture_mode(VerazedWindow& window, std::shared_ptr<const CaptureShared> shared,
                                            std::shared_ptr<const ShmMapping> shm, std::chrono::milliseconds period) {
    // A QTimer fires in the event loop of the thread that made it, so this has to be called on the
    // UI thread for the lambda to touch the window.
    auto timer = std::make_unique<QTimer>();
    // The `shown` values live in the mutable lambda and carry over from tick to tick. The fault
    // starts as None, not as its present value, so a fault that already exists is shown at the
    // first tick.
    QObject::connect(timer.get(), &QTimer::timeout,
                     [weak = window.as_weak(), shared, shm, shown = shared->mode.load(), shown_fault = InputFault::None,
                      shown_short = std::uint32_t{0}]() mutable {
                         VerazedWindow* w = weak.get();
                         if (w == nullptr) return;
                         // Compared for inequality, not growth, so the reset to 0 at the start of
                         // a recording is shown too. It comes before the fault check, which may
                         // end the tick early.
                         if (const std::uint32_t short_seconds = shared->short_seconds.load();
                             short_seconds != shown_short) {
                             shown_short = short_seconds;
                             show_short_seconds(*w, short_seconds);
                         }
                         const CaptureMode now = shared->mode.load();
                         const InputFault fault = shared->input_fault.load();
                         // The audio loop's set_fault() writes the header before it stores this
                         // atomic, so a fault newly seen here finds its device name already
                         // written.
                         if (fault != shown_fault) {
                             shown_fault = fault;
                             shown = now;
                             if (fault == InputFault::None)
                                 clear_input_fault(*w, now == CaptureMode::Recording);
                             else
                                 show_input_fault(*w, fault, shm ? read_input_fault(*shm).device : std::string());
                             return;
                         }
                         // A refused device says why nothing is recorded, whatever the mode.
                         if (now == shown || fault != InputFault::None) return;
                         shown = now;
                         if (now == CaptureMode::Armed)
                             show_armed_state(*w);
                         else
                             show_recording_state(*w, now == CaptureMode::Recording);
                     });
    timer->start(period);
    return timer;
}

void register_window_callbacks(VerazedWindow& window, WiringContext ctx) {
    // One flag for all device picks. The handler only sets it; it travels on in the SwitchContext,
    // and picks are ignored until a holder there clears it.
    auto switch_in_progress = std::make_shared<std::atomic<bool>>(false);
    const UiWeak<VerazedWindow> weak = window.as_weak();

    window.on_switch_device([ctx, switch_in_progress, weak](const std::string& text) {
        const std::string name(trim_unicode_space(text));
        if (name.empty()) {
            log::warn(kTarget, "Leerer Gerätename – ignoriert");
            return;
        }
        // Tests and claims the flag in one step. It must follow the check for an empty name, or a
        // blank entry would leave the flag set with no switch started.
        if (switch_in_progress->exchange(true)) {
            log::warn(kTarget, "Gerätewechsel bereits im Gange – ignoriere");
            return;
        }
        // Ends the wait and tells whether there was one, so the waiting display is reset only when
        // needed.
        if (ctx.device_missing->exchange(false)) {
            log::info(kTarget, "Warten auf fehlendes Gerät abgebrochen (manueller Wechsel)");
            if (VerazedWindow* w = weak.get()) {
                w->set_waiting_for_device(false);
                w->set_waiting_device_text("");
            }
        }
        stderr_trace(fmt::format("Gerätewechsel angefordert -> '{}'", name));
        log::info(kTarget, "Wechsele zu Gerät: {}", name);
        ctx.start_switch(SwitchContext{name, switch_in_progress, ctx.device, ctx.shared, ctx.settings, weak});
    });

    window.on_refresh_devices([lister = ctx.lister] {
        log::info(kTarget, "Aktualisiere Geräteliste");
        lister->refresh(true);
    });

    window.on_set_backend([settings = ctx.settings, lister = ctx.lister, weak](const std::string& name) {
        // Exact and case-sensitive: "ASIO" selects Asio, while "asio" gives Default.
        const bool asio = name == "ASIO";
        stderr_trace(fmt::format("Backend gewechselt zu: {}", asio ? "Asio" : "Default"));
        settings->update([asio](config::VerazedConfig& cfg) {
            cfg.audio_backend = asio ? config::AudioBackend::Asio : config::AudioBackend::Default;
        });
        if (VerazedWindow* w = weak.get()) w->set_backend_is_asio(asio);
        lister->refresh(false);
        log::info(kTarget, "Audio-Backend = {} (wirkt beim nächsten Geräte-Open)", name);
    });

    // The same commands the main program sends; the audio thread obeys them.
    window.on_toggle_recording([shared = ctx.shared, shm = ctx.shm, weak] {
        // Idle and Armed both lead to Start. The mode is what the audio thread last published, so
        // two quick clicks while idle may both send Start; the loop does not begin a running
        // recording again.
        const bool start = shared->mode.load() != CaptureMode::Recording;
        send_shm_command(*shm, start ? ShmCommand::Start : ShmCommand::Stop);
        log::info(kTarget, "toggle_recording -> {}", start);
        post_to_ui(weak, [start](VerazedWindow& w) { show_recording_state(w, start); });
    });

    window.on_set_channels([shared = ctx.shared, settings = ctx.settings, weak](const std::string& text) {
        std::vector<std::uint16_t> channels = capture::parse_active_channels(text);
        if (channels.empty()) {
            log::warn(kTarget, "Ungültige Kanalauswahl: '{}' – ignoriert", text);
            return;
        }
        log::info(kTarget, "Kanalauswahl geändert: {}", channel_list_debug(channels));
        shared->requests.set_selection(channels);
        settings->update([&](config::VerazedConfig& cfg) { cfg.active_channels = channels; });
        std::string label = capture::channel_labels(channels, shared->device_channels.load());
        // The text is rebuilt from the parsed list, so the window shows the channels as
        // understood, not as typed.
        post_to_ui(weak, [text = channel_list_text(channels), label = std::move(label)](VerazedWindow& w) {
            show_channel_selection(w, text, label);
        });
    });

    window.on_set_output_format([shared = ctx.shared, settings = ctx.settings, weak](const std::string& name) {
        // " WAV64 " gives 1; anything other than wav64, such as "flac", falls back to RAW with 0.
        const bool wav64 = QString::fromStdString(name).trimmed().toLower() == QStringLiteral("wav64");
        shared->requests.set_output_format(wav64 ? 1 : 0);
        const char* label = wav64 ? "Wav64" : "RAW";
        log::info(kTarget, "Ausgabeformat geändert zu: {}", label);
        settings->update([wav64](config::VerazedConfig& cfg) {
            cfg.output_format = wav64 ? config::VerazedOutputFormat::Wav64 : config::VerazedOutputFormat::Raw;
        });
        post_to_ui(weak, [label = std::string(label)](VerazedWindow& w) { show_output_format(w, label); });
    });

    window.on_set_threshold([shared = ctx.shared, settings = ctx.settings](float db) {
        const float clamped = std::clamp(db, kMinThresholdDb, kMaxThresholdDb);
        const float amplitude = threshold_from_db(clamped);
        // The armed loop reads this for each block, so a new threshold takes effect without a
        // command.
        shared->threshold_amplitude.store(amplitude);
        settings->update([clamped](config::VerazedConfig& cfg) { cfg.start_threshold_db = clamped; });
        log::info(kTarget, "Signal-Schwelle gesetzt: {:.1f} dBFS (amp={:.8f})", clamped, amplitude);
    });

    window.on_arm_threshold([shm = ctx.shm, weak] {
        // Also ends a running recording: on this command the loop clears its recording flag and
        // empties the preroll.
        send_shm_command(*shm, ShmCommand::ArmThreshold);
        log::info(kTarget, "Auf Signal warten (capture-GUI)");
        post_to_ui(weak, [](VerazedWindow& w) { show_armed_state(w); });
    });
}

}  // namespace tovu::verazed
