/*
 * Binds the kit's generic store to the capture record, using one file description for loading and
 * for the store itself.
 */
#include "settings/settings_store.hpp"

namespace tovu::verazed {

namespace {

ui::SettingsFile<settings::VerazedConfig> verazed_file() {
    return {"tovu_verazed::settings",
            "verazed_config.json",
            "VerazedConfig",
            [] { return settings::load_verazed_config(); },
            [](const settings::VerazedConfig& c) { return settings::save_verazed_config(c); },
            [] { return settings::default_verazed_config(); }};
}

}  // namespace

std::shared_ptr<SettingsStore> SettingsStore::load() {
    auto loaded = ui::load_settings(verazed_file());
    // The load's outcome travels with the record: when an existing file can't be read, may_save is
    // false and later changes hold in memory only.
    return std::make_shared<SettingsStore>(std::move(loaded.record), loaded.may_save, loaded.from_file);
}

SettingsStore::SettingsStore(settings::VerazedConfig record, bool may_save, bool from_file)
    : ui::SettingsStore<settings::VerazedConfig>(verazed_file(), std::move(record), may_save, from_file) {}

}  // namespace tovu::verazed
