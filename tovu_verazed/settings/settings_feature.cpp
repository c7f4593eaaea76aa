/*
 * Carries each change of a recording setting from the model's callback to the audio side, then
 * into the settings record, and for channels and format back to the view as a posted closure. The
 * handlers hold copies of the context's shared pointers, so the shared objects live at least as
 * long as the handlers do. The start-up check works on the store alone and touches neither the
 * audio side nor the view.
 */
#include "settings/settings_feature.hpp"

#include <QString>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_thread.hpp"
#include "device/device_choice.hpp"
#include "tovu/audio/channel_selection.hpp"
#include "tovu/core/log.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kTarget = "tovu_verazed::callbacks";
constexpr std::string_view kStartTarget = "tovu_verazed";

}  // namespace

std::string channel_list_text(std::span<const std::uint16_t> channels) {
    return fmt::format("{}", fmt::join(channels, ","));
}

std::string channel_list_debug(std::span<const std::uint16_t> channels) {
    return fmt::format("[{}]", fmt::join(channels, ", "));
}

void clamp_capture_settings(SettingsStore& settings) {
    const settings::VerazedConfig cfg = settings.get();
    std::optional<float> threshold = cfg.start_threshold_db;
    float preroll = cfg.start_preroll_secs;
    // The range test is negated so that NaN, which fails both comparisons, enters the branch too.
    // An unset threshold stays unset.
    if (threshold && !(*threshold >= kMinThresholdDb && *threshold <= kMaxThresholdDb)) {
        // std::clamp would hand NaN back unchanged, so NaN is mapped to the lower limit by hand.
        const float fixed =
            std::isnan(*threshold) ? kMinThresholdDb : std::clamp(*threshold, kMinThresholdDb, kMaxThresholdDb);
        log::warn(kStartTarget, "start_threshold_db {} außerhalb {}…{} dB – korrigiert auf {}", *threshold,
                  kMinThresholdDb, kMaxThresholdDb, fixed);
        threshold = fixed;
    }
    if (!(preroll >= 0.0f && preroll <= kMaxPrerollSecs)) {
        // A preroll of -2 becomes 0 and 1e30 becomes kMaxPrerollSecs, while NaN becomes 1 second.
        const float fixed = std::isnan(preroll) ? 1.0f : std::clamp(preroll, 0.0f, kMaxPrerollSecs);
        log::warn(kStartTarget, "start_preroll_secs {} außerhalb 0…{} s – korrigiert auf {}", preroll, kMaxPrerollSecs,
                  fixed);
        preroll = fixed;
    }
    // Values already in range compare equal, so nothing is written. A NaN from the file differs
    // from its replacement, so that correction is stored as well.
    if (threshold != cfg.start_threshold_db || preroll != cfg.start_preroll_secs) {
        settings.update([threshold, preroll](settings::VerazedConfig& c) {
            c.start_threshold_db = threshold;
            c.start_preroll_secs = preroll;
        });
    }
}

void install(SettingsModel& model, SettingsFeatureContext ctx) {
    model.on_set_channels([shared = ctx.shared, settings = ctx.settings, view = ctx.view](const std::string& text) {
        std::vector<std::uint16_t> channels = audio::parse_active_channels(text);
        // Text without a usable channel ends here: the audio side and the record keep the former
        // selection, while the model still holds the typed text, because applyChannels() stored it
        // before the call.
        if (channels.empty()) {
            log::warn(kTarget, "Ungültige Kanalauswahl: '{}' – ignoriert", text);
            return;
        }
        log::info(kTarget, "Kanalauswahl geändert: {}", channel_list_debug(channels));
        shared->requests.set_selection(channels);
        settings->update([channels](settings::VerazedConfig& cfg) { cfg.active_channels = channels; });
        std::string label = audio::channel_labels(channels, shared->device_channels.load());
        // The text is rebuilt from the parsed numbers and replaces what was typed in the field.
        view->post([text = channel_list_text(channels), label = std::move(label)](SettingsView& v) {
            v.show_channel_selection(text, label);
        });
    });

    model.on_set_output_format(
        [shared = ctx.shared, settings = ctx.settings, view = ctx.view](const std::string& name) {
            // Case and surrounding blanks don't matter, so " WAV64 " matches; any other name, the
            // empty one included, selects RAW.
            const bool wav64 = QString::fromStdString(name).trimmed().toLower() == QStringLiteral("wav64");
            shared->requests.set_output_format(wav64 ? 1 : 0);
            const char* label = wav64 ? "Wav64" : "RAW";
            log::info(kTarget, "Ausgabeformat geändert zu: {}", label);
            settings->update([wav64](settings::VerazedConfig& cfg) {
                cfg.output_format = wav64 ? settings::VerazedOutputFormat::Wav64 : settings::VerazedOutputFormat::Raw;
            });
            view->post([label = std::string(label)](SettingsView& v) { v.show_output_format(label); });
        });

    model.on_set_threshold([shared = ctx.shared, settings = ctx.settings](float db) {
        const float clamped = std::clamp(db, kMinThresholdDb, kMaxThresholdDb);
        // The audio side gets an amplitude and the record keeps dB, both taken from the same
        // clamped value.
        const float amplitude = threshold_from_db(clamped);
        shared->threshold_amplitude.store(amplitude);
        settings->update([clamped](settings::VerazedConfig& cfg) { cfg.start_threshold_db = clamped; });
        log::info(kTarget, "Signal-Schwelle gesetzt: {:.1f} dBFS (amp={:.8f})", clamped, amplitude);
    });
}

}  // namespace tovu::verazed
