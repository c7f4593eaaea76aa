// The recovery area: the start-up's offer of snapshots, their restore, the
// auto-save of modified documents and the snapshots written at a
// termination signal.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/document_session.hpp"

namespace tovu::editor {

class RecoveryActions {
public:
    // Restored documents join the documents area's tabs.
    RecoveryActions(EditorState& state, DocumentSession& session);

    // The clock of the auto-save interval (tests set their own).
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void set_clock(Clock clock) {
        clock_ = std::move(clock);
        last_autosave_ = clock_();
    }

    // The start-up's recovery offer (from scan_recovery_folder): a worker
    // checks each snapshot against its record, then the tick asks (a
    // damaged one named with its loss).
    void offer_recovery(std::vector<RecoveryEntry> entries);

    // The program is ending without asking (a termination signal): writes
    // the recovery snapshot of every modified document that has none of its
    // present state, so the next start offers it. On the calling thread.
    void write_recovery_snapshots_now();

    bool recovery_check_running() const { return recovery_check_.has_value(); }
    // The answer to the offer: 0 restores the snapshots, any other discards them.
    void restore_answered(std::vector<RecoveryEntry> entries, std::int32_t index);
    // The tick's part: the checked snapshots asked about, the restored ones
    // taken in; once a second the auto-save.
    void collect_checks_and_restores();
    void autosave_step();
    // A snapshot still being written of a closed document (or of every
    // document, when the program shuts down) is deleted by its writer.
    void discard_autosave_of(std::uint64_t recovery_id);
    void discard_autosave();

private:
    struct RestoreJob {
        std::shared_ptr<std::optional<std::vector<RestoreResult>>> slot;
        std::shared_ptr<std::mutex> mutex;
    };
    // The snapshots being checked before the recovery question.
    struct RecoveryCheck {
        std::shared_ptr<std::optional<std::vector<RecoveryEntry>>> slot;
        std::shared_ptr<std::mutex> mutex;
    };
    struct AutosaveJob {
        std::shared_ptr<std::mutex> mutex;
        std::shared_ptr<std::optional<std::optional<std::string>>> outcome;
        std::uint64_t recovery_id = 0;
        std::uint64_t revision = 0;
        // The document was closed while its snapshot was being written: the
        // writer deletes what it wrote.
        std::shared_ptr<std::atomic<bool>> discarded = std::make_shared<std::atomic<bool>>(false);
    };

    void ask_recovery(std::vector<RecoveryEntry> entries);
    void restore_recovery_entries(std::vector<RecoveryEntry> entries);
    void on_restored(std::vector<RestoreResult> results);

    EditorState& state_;
    EditorWindow& window_;
    ui::WorkerPool& pool_;
    DocumentSession& session_;
    std::optional<RestoreJob> restore_job_;
    std::optional<RecoveryCheck> recovery_check_;
    std::optional<AutosaveJob> autosave_;
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point last_autosave_ = std::chrono::steady_clock::now();
};

}  // namespace tovu::editor
