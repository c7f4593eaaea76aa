#include "settings/settings_store.hpp"

namespace tovu::verazed {

namespace {

ui::SettingsFile<config::VerazedConfig> verazed_file() {
    return {"tovu_verazed::settings",
            "verazed_config.json",
            "VerazedConfig",
            [] { return config::load_verazed_config(); },
            [](const config::VerazedConfig& c) { return config::save_verazed_config(c); },
            [] { return config::default_verazed_config(); }};
}

}  // namespace

std::shared_ptr<SettingsStore> SettingsStore::load() {
    auto loaded = ui::load_settings(verazed_file());
    return std::make_shared<SettingsStore>(std::move(loaded.record), loaded.may_save);
}

SettingsStore::SettingsStore(config::VerazedConfig record, bool may_save)
    : ui::SettingsStore<config::VerazedConfig>(verazed_file(), std::move(record), may_save) {}

}  // namespace tovu::verazed
