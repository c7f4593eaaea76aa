// The capture program's one settings store: the kit's store for
// verazed_config.json's record. Every change (the window's handlers, the
// device switch, the window geometry) is applied to that record at once and
// in the order it comes; the store's strand then writes the whole record, so
// no save undoes another and nobody waits on the disk for a change.
//
// Log target "tovu_verazed::settings".
#pragma once

#include <memory>

#include "tovu/settings/verazed.hpp"
#include "tovu/ui/settings_store.hpp"

namespace tovu::verazed {

class SettingsStore : public ui::SettingsStore<settings::VerazedConfig> {
public:
    // Loads the file and starts the store's writer.
    static std::shared_ptr<SettingsStore> load();
    // A store that starts from `record` (tests, and a load that failed).
    SettingsStore(settings::VerazedConfig record, bool may_save, bool from_file = false);
};

}  // namespace tovu::verazed
