// The capture program's one settings store: it owns verazed_config.json's
// record in memory. Every change (the window's handlers, the device switch,
// the window geometry) is applied to that record at once and in the order
// it comes; a thread of the store then writes the whole record, so no save
// undoes another and nobody waits on the disk for a change.
//
// Loading follows the settings load rule (a broken file is moved aside and
// the defaults are used). A file that is there but cannot be read is never
// overwritten: changes then stay in memory, and each save is logged as
// skipped.
//
// Log target "tovu_verazed::settings".
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "tovu/core/error.hpp"
#include "tovu/settings/verazed.hpp"

namespace tovu::verazed {

class SettingsStore {
public:
    // Loads the file and starts the store's writer thread.
    static std::shared_ptr<SettingsStore> load();
    // A store that starts from `record` (tests, and a load that failed).
    SettingsStore(config::VerazedConfig record, bool may_save);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // A copy of the record.
    config::VerazedConfig get() const;
    // Applies `change` to the record now and has the writer save it soon.
    void update(const std::function<void(config::VerazedConfig&)>& change);
    // Waits until every change made so far is saved (or skipped); the
    // outcome of the last save.
    VoidResult flush();
    // True when the file could be loaded (or was created), so saves go to it.
    bool may_save() const { return may_save_; }

private:
    void writer(std::stop_token stop);

    mutable std::mutex mutex_;
    std::condition_variable_any cv_;
    config::VerazedConfig record_;
    const bool may_save_;
    std::uint64_t version_ = 0;        // changes made
    std::uint64_t saved_version_ = 0;  // changes written (or skipped)
    VoidResult last_save_;
    std::jthread thread_;
};

}  // namespace tovu::verazed
