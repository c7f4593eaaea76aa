#include "settings_ui/install.hpp"

#include <utility>

namespace tovu::rec::settings_ui {

Panels install(const SettingsPort& window, SettingsPanelSetup setup, tovu::ui::WorkerPool& workers,
               tovu::ui::WorkerPool& network) {
    Panels p;
    p.settings = SettingsPanel::install(window, std::move(setup));
    p.about = AboutPanel::install(window, workers, network);
    return p;
}

}  // namespace tovu::rec::settings_ui
