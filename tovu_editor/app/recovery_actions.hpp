// The recovery area: the start-up's offer of snapshots, their restore, the
// auto-save of modified documents and the snapshots written at a
// termination signal.
#pragma once

#include <vector>

#include "app/save_actions.hpp"

namespace tovu::editor {

class RecoveryActions : public SaveActions {
public:
    using SaveActions::SaveActions;

    // The start-up's recovery offer (from scan_recovery_folder): a worker
    // checks each snapshot against its record, then the tick asks (a
    // damaged one named with its loss).
    void offer_recovery(std::vector<RecoveryEntry> entries);

    // The program is ending without asking (a termination signal): writes
    // the recovery snapshot of every modified document that has none of its
    // present state, so the next start offers it. On the calling thread.
    void write_recovery_snapshots_now();

protected:
    void ask_recovery(std::vector<RecoveryEntry> entries);
    void restore_recovery_entries(std::vector<RecoveryEntry> entries);
    void on_restored(std::vector<RestoreResult> results);
    void autosave_step();
};

}  // namespace tovu::editor
