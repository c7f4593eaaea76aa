/*
 * Builds the settings panel, then the about panel, and returns both to the caller, who owns them;
 * `setup` is moved into the first.
 */
#include "settings_ui/install.hpp"

#include <utility>

namespace tovu::rec::settings_ui {

Panels install(const SettingsPort& settings, const AboutPort& about, SettingsPanelSetup setup,
               tovu::ui::WorkerPool& workers, tovu::ui::WorkerPool& network) {
    Panels p;
    p.settings = SettingsPanel::install(settings, std::move(setup));
    p.about = AboutPanel::install(about, workers, network);
    return p;
}

}  // namespace tovu::rec::settings_ui
