// The settings feature put together: the handlers behind the channel field,
// the format drop-down and the threshold slider, and the start-up check of
// the stored values. Every handler runs on the UI thread and returns at
// once: the channel selection and the output format go to the audio thread
// as requests, the threshold as an atomic, and all three to the settings
// store.
//
// Log targets "tovu_verazed::callbacks" and "tovu_verazed" (the start-up check).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "audio/capture_state.hpp"
#include "settings/settings_model.hpp"
#include "settings/settings_store.hpp"
#include "settings/settings_view.hpp"

namespace tovu::verazed {

// "0,1": the channel numbers joined by "," without blanks.
std::string channel_list_text(std::span<const std::uint16_t> channels);
// "[0, 1]": the channel numbers in brackets, separated by ", ".
std::string channel_list_debug(std::span<const std::uint16_t> channels);

// Values from the settings file that the window cannot produce are brought
// into its ranges (a preroll of 1e30 s would grow without end while armed);
// each correction is logged and stored.
void clamp_capture_settings(SettingsStore& settings);

struct SettingsFeatureContext {
    std::shared_ptr<SettingsView> view;
    std::shared_ptr<CaptureShared> shared;
    std::shared_ptr<SettingsStore> settings;
};

// Installs the handlers on `model`. UI thread.
void install(SettingsModel& model, SettingsFeatureContext ctx);

}  // namespace tovu::verazed
