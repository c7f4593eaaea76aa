// The settings pages and the "Aktualisierung" page wired into the main
// window. UI thread.
#pragma once

#include <memory>

#include "settings_ui/about_panel.hpp"
#include "settings_ui/about_port.hpp"
#include "settings_ui/settings_panel.hpp"
#include "settings_ui/settings_port.hpp"

namespace tovu::ui {
class WorkerPool;
}

namespace tovu::rec::settings_ui {

// What the pages keep; it must live while the window does.
struct Panels {
    std::unique_ptr<SettingsPanel> settings;
    std::unique_ptr<AboutPanel> about;
};

// Each page is given only its own models: `settings` the settings pages',
// `about` the "Aktualisierung" page's. Update checks and installs run on
// `network`, so that a release server that does not answer holds up only them.
Panels install(const SettingsPort& settings, const AboutPort& about, SettingsPanelSetup setup,
               tovu::ui::WorkerPool& workers, tovu::ui::WorkerPool& network);

}  // namespace tovu::rec::settings_ui
