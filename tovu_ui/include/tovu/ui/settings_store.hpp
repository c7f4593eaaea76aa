// A program's one settings store per settings file: it owns the file's
// record in memory. Every change is applied to that record at once, in the
// order it comes, from any thread; the store's own strand then writes them
// into the file as it is then (changes made while a save runs go out
// together in the next), so no save undoes another, not even one another
// program made to other fields of the file, and nobody waits on the disk
// for a change. One store per file and program: it is the file's only
// writer there.
//
// Loading follows the settings load rule (a broken file has been moved aside
// by the loader and the defaults are used). A file that is there but cannot
// be read is never overwritten: changes then stay in memory, and each save is
// logged as skipped.
//
// The outcome of each save is reported to the handler given with on_saved
// (called on the store's strand, before flush() returns) and kept for
// flush().
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovu/core/error.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/ui/serial_strand.hpp"

namespace tovu::ui {

// How one settings file is read and written, and how it is named in log lines.
template <class Record>
struct SettingsFile {
    std::string log_target;   // e.g. "tovu_verazed::settings"
    std::string file_name;    // e.g. "verazed_config.json"
    std::string record_name;  // e.g. "VerazedConfig"
    std::function<Result<Record>()> load;
    std::function<VoidResult(const Record&)> save;
    std::function<Record()> defaults;
};

// A loaded record and whether saves may go to its file.
template <class Record>
struct LoadedSettings {
    Record record;
    bool may_save = true;
    bool from_file = false;  // the record is what the file held (or its defaults where none)
};

// Loads `file`: a broken file gives the defaults (saves allowed), a file that
// cannot be read gives the defaults and no saves.
template <class Record>
LoadedSettings<Record> load_settings(const SettingsFile<Record>& file) {
    auto loaded = file.load();
    if (loaded) return {std::move(*loaded), true, true};
    const bool may_save = loaded.error().kind() != BaseError::Kind::Io;
    if (!may_save)
        log::warn(file.log_target, "{} nicht lesbar ({}) – Änderungen werden nicht gespeichert", file.file_name,
                  loaded.error().to_string());
    return {file.defaults(), may_save};
}

template <class Record>
class SettingsStore {
public:
    // Loads the file and starts the store's writer strand.
    static std::shared_ptr<SettingsStore> open(SettingsFile<Record> file) {
        auto loaded = load_settings(file);
        return std::make_shared<SettingsStore>(std::move(file), std::move(loaded.record), loaded.may_save,
                                               loaded.from_file);
    }
    // A store that starts from `record` (tests, and a load that failed);
    // `from_file` where the record is what the file held.
    SettingsStore(SettingsFile<Record> file, Record record, bool may_save, bool from_file = false)
        : file_(std::move(file)), record_(std::move(record)), may_save_(may_save) {
        if (from_file) written_ = record_;
    }
    // Changes still pending are written before the store goes.
    virtual ~SettingsStore() { (void)flush(); }
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // A copy of the record.
    Record get() const {
        std::lock_guard lock(mutex_);
        return record_;
    }
    // Applies `change` to the record now and has the writer save it soon.
    // The number of this change, for saved_outcome. The store keeps `change`
    // until its save succeeds and applies it again to the file as another
    // program left it (see save_latest), later and on its own thread: it must
    // hold what it sets by value, never refer to the caller's variables.
    std::uint64_t update(const std::function<void(Record&)>& change) {
        bool schedule = false;
        std::uint64_t version = 0;
        {
            std::lock_guard lock(mutex_);
            change(record_);
            pending_.push_back(change);
            version = ++version_;
            schedule = !save_queued_;
            save_queued_ = true;
        }
        if (schedule) strand_.post([this] { save_latest(); });
        return version;
    }
    // Without waiting: the outcome of the last save once change `version`
    // has been saved (or skipped), else none.
    std::optional<VoidResult> saved_outcome(std::uint64_t version) const {
        std::lock_guard lock(mutex_);
        if (saved_version_ < version) return std::nullopt;
        return last_save_;
    }
    // Waits until every change made so far is saved (or skipped); the
    // outcome of the last save.
    VoidResult flush() {
        std::unique_lock lock(mutex_);
        const std::uint64_t wanted = version_;
        cv_.wait(lock, [&] { return saved_version_ >= wanted; });
        return last_save_;
    }
    // True when the file could be loaded (or was created), so saves go to it.
    bool may_save() const { return may_save_; }
    // Called on the store's strand after each save with its outcome (a
    // skipped save counts as done). Set it before the first change.
    void on_saved(std::function<void(const VoidResult&)> handler) {
        std::lock_guard lock(mutex_);
        on_saved_ = std::move(handler);
    }

private:
    // The record as this store holds it; but where the file no longer holds
    // what this store last read or wrote (another program changed it: the
    // main program's settings form writes the capture's file too), the file
    // as it is now with this store's changes since then applied to it, so
    // that the save does not undo the other's.
    void save_latest() {
        std::unique_lock lock(mutex_);
        save_queued_ = false;
        const std::uint64_t version = version_;
        Record snapshot = record_;
        const std::vector<std::function<void(Record&)>> changes = std::move(pending_);
        pending_.clear();
        auto report = on_saved_;
        lock.unlock();
        VoidResult saved;
        if (may_save_) {
            // Only a regular file is read: the loader moves anything else
            // aside, and a save that cannot replace it must fail as before.
            std::error_code ec;
            const auto status = std::filesystem::symlink_status(work_dir() / file_.file_name, ec);
            if (written_ && !ec && status.type() == std::filesystem::file_type::regular) {
                if (auto current = file_.load(); current && !(*current == *written_)) {
                    for (const auto& change : changes) change(*current);
                    snapshot = std::move(*current);
                    lock.lock();
                    // What the file holds, and the changes made since.
                    record_ = snapshot;
                    for (const auto& change : pending_) change(record_);
                    lock.unlock();
                }
            }
            saved = file_.save(snapshot);
            if (!saved) {
                log::error(file_.log_target, "{} speichern fehlgeschlagen: {}", file_.record_name,
                           saved.error().to_string());
                // Kept for the next save, before those made since.
                lock.lock();
                pending_.insert(pending_.begin(), changes.begin(), changes.end());
                lock.unlock();
            } else {
                written_ = snapshot;
            }
        } else {
            log::warn(file_.log_target, "{} nicht gespeichert: die Datei ist nicht lesbar", file_.record_name);
        }
        // Reported before flush() sees it done.
        if (report) report(saved);
        lock.lock();
        saved_version_ = version;
        last_save_ = saved;
        lock.unlock();
        cv_.notify_all();
    }

    const SettingsFile<Record> file_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    Record record_;
    std::vector<std::function<void(Record&)>> pending_;  // changes not yet saved
    std::optional<Record> written_;                      // what the file held when last read or written (strand)
    const bool may_save_;
    std::uint64_t version_ = 0;        // changes made
    std::uint64_t saved_version_ = 0;  // changes written (or skipped)
    bool save_queued_ = false;         // a save job waits on the strand
    VoidResult last_save_;
    std::function<void(const VoidResult&)> on_saved_;
    SerialStrand strand_{"tovu-settings"};  // last: goes first, after its jobs ran
};

}  // namespace tovu::ui
