/*
 * Collects hand-overs from any thread in one pending batch and writes them to disk on a thread of
 * its own. submit() merges under the mutex: whole states replace the one waiting, edits queue up
 * in order. run() takes the batch, lets write() work on it with the mutex released, and puts what
 * write() left in it back into the pending batch. The counters submitted_ and tried_ tell flush()
 * and the loop how far the passes have come; report() publishes the problem text before tried_
 * moves on.
 */
#include "session_model/session_writer.hpp"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/settings/settings_file.hpp"

namespace tovu::rec {

namespace {

constexpr const char* kLogTarget = "tovu_rec_main::session";

settings::SessionConfig empty_session_record() {
    return {};
}

// The session record with the edits applied, every other field kept as the
// file has it (a broken record starts empty).
VoidResult update_session_record(const std::function<void(settings::SessionConfig&)>& change) {
    return settings::update_settings(settings::load_session_config, settings::save_session_config, empty_session_record,
                                     change);
}

}  // namespace

// The thread starts inside the initialiser list, so thread_ has to stay the last member: run()
// uses markers_, the mutex and the counters at once, and a member declared after it might not be
// constructed yet.
SessionWriter::SessionWriter(SessionWriterSetup setup)
    : setup_(std::move(setup)), markers_(setup_.marker_dir, setup_.markers_on_disk), thread_([this] { run(); }) {
    setup_.markers_on_disk.clear();
    setup_.markers_on_disk.shrink_to_fit();
}

SessionWriter::~SessionWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    // The final pass still uses the members, so they must outlive the thread.
    thread_.join();
}

void SessionWriter::submit(SessionWrite write) {
    {
        std::lock_guard lock(mutex_);
        // Snapshots may arrive out of order: while generation 7 waits, a 6 or another 7 is ignored
        // and an 8 replaces it.
        if (write.markers && (!pending_.markers || write.markers->generation > pending_.markers->generation))
            pending_.markers = std::move(write.markers);
        if (write.titles) pending_.titles = std::move(write.titles);
        // Edits are functions on a record, not states, so a later one cannot stand in for an
        // earlier one; they are queued.
        if (write.session_record_edit) pending_.record_edits.push_back(std::move(write.session_record_edit));
        if (write.settings_edit)
            pending_.settings_edits.push_back({std::move(write.settings_edit), std::move(write.settings_tried)});
        if (write.shared_edit) pending_.shared_edits.push_back(std::move(*write.shared_edit));
        if (write.exports) pending_.exports = std::move(write.exports);
        ++submitted_;
    }
    cv_.notify_all();
}

void SessionWriter::flush() {
    std::unique_lock lock(mutex_);
    // Fixed at entry, so hand-overs made during the wait do not prolong it: with submitted_ at 5
    // this returns once tried_ reaches 5, even if a sixth has come in.
    const std::uint64_t target = submitted_;
    cv_.wait(lock, [&] { return tried_ >= target || stop_; });
}

std::string SessionWriter::problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

void SessionWriter::run() {
    // Linux limits a thread name to 15 characters, and this one uses them all; with a longer one
    // the call fails and the name is not set.
    pthread_setname_np(pthread_self(), "tovu-session-io");
    // The folder's listing before the first change: the first deletion need
    // not wait for it.
    markers_.learn_folder();
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto has_new = [&] { return tried_ < submitted_; };
        // After a failure the wait may simply time out; the work put back is then still pending
        // and gets its retry below.
        if (failing_ && !stop_) {
            cv_.wait_for(lock, setup_.retry_every, [&] { return has_new() || stop_; });
        } else {
            cv_.wait(lock, [&] { return has_new() || stop_; });
        }
        // Read before the pass: a stop that arrives during the writing leads to one more round,
        // which picks up what was handed over meanwhile.
        const bool last = stop_;
        // A hand-over without content still raised submitted_, so it is counted as tried here, or
        // a flush() would wait on it.
        if (pending_.empty()) {
            tried_ = submitted_;
            cv_.notify_all();
            if (last) return;
            continue;
        }
        Pending work = std::move(pending_);
        // A moved-from optional stays engaged, so without this reset empty() would report markers
        // that are no longer there.
        pending_ = {};
        // Taken under the same lock as the work: if hand-over 5 arrives while 4 is being written,
        // tried_ becomes 4 and the next pass starts without waiting.
        const std::uint64_t covered = submitted_;
        lock.unlock();
        std::optional<std::string> problem;
        try {
            problem = write(work);
        } catch (const std::exception& e) {
            problem = e.what();
        }
        lock.lock();
        // What failed goes back in front of what came meanwhile.
        if (work.markers && !pending_.markers) pending_.markers = std::move(work.markers);
        if (work.titles && !pending_.titles) pending_.titles = std::move(work.titles);
        if (work.exports && !pending_.exports) pending_.exports = std::move(work.exports);
        // Order is kept: with A and B failed and C new, the queue becomes A, B, C.
        pending_.record_edits.insert(pending_.record_edits.begin(), std::make_move_iterator(work.record_edits.begin()),
                                     std::make_move_iterator(work.record_edits.end()));
        pending_.settings_edits.insert(pending_.settings_edits.begin(),
                                       std::make_move_iterator(work.settings_edits.begin()),
                                       std::make_move_iterator(work.settings_edits.end()));
        pending_.shared_edits.insert(pending_.shared_edits.begin(), std::make_move_iterator(work.shared_edits.begin()),
                                     std::make_move_iterator(work.shared_edits.end()));
        failing_ = problem.has_value();
        // report() locks the mutex itself, and its callback should not run under it.
        lock.unlock();
        report(std::move(problem));
        lock.lock();
        // Covered once reported: a flush returns with the problem text current.
        tried_ = covered;
        cv_.notify_all();
        if (last) return;
    }
}

std::optional<std::string> SessionWriter::write(Pending& work) {
    // The title list rides in the markers' batch, renamed after them: a
    // title never lands naming a marker whose file did not.
    std::optional<FileWrite> titles;
    if (work.titles) {
        auto text = settings::track_list_text(*work.titles);
        if (!text) {
            log::warn(kLogTarget, "Titelliste nicht speicherbar: {}", text.error().to_string());
            work.titles.reset();  // cannot get better by waiting
        } else {
            titles = FileWrite{setup_.track_list, std::move(*text)};
        }
    }
    if (work.markers || titles) {
        const MarkerSnapshot none;
        const auto outcome = markers_.write_changed(work.markers ? *work.markers : none, std::move(titles));
        // Checked before the problem, so a list that landed is not written again when the same
        // outcome also carries an error.
        if (outcome.after_landed) work.titles.reset();
        if (outcome.problem) return *outcome.problem;
    }
    if (work.markers) {
        // Reached only after the batch above went through, so a marker file is not deleted while a
        // newer title list that may have dropped its marker is still unsaved.
        if (auto gone = markers_.delete_gone(*work.markers)) return "Marker: " + *gone;
        work.markers.reset();
    }
    if (!work.record_edits.empty()) {
        auto saved = update_session_record([&](settings::SessionConfig& rec) {
            for (const auto& edit : work.record_edits) edit(rec);
        });
        if (!saved) return "session.json: " + saved.error().message();
        work.record_edits.clear();
    }
    // The settings files are tried each on its own: every one that fails is
    // named.
    std::vector<std::string> problems;
    if (!work.settings_edits.empty()) {
        // Each edit is applied to a copy: one that fails leaves the record as
        // it was and is dropped (it cannot get better by waiting), so it never
        // holds up the edits after it.
        std::vector<std::pair<TriedCallback, std::string>> failed;
        auto saved = settings::update_main_config([&](settings::MainConfig& rec) {
            std::erase_if(work.settings_edits, [&](SettingsEdit& e) {
                try {
                    settings::MainConfig next = rec;
                    e.edit(next);
                    rec = std::move(next);
                    return false;
                } catch (const std::exception& ex) {
                    log::error(kLogTarget, "Einstellungsänderung verworfen: {}", ex.what());
                    failed.emplace_back(std::move(e.tried), ex.what());
                    return true;
                }
            });
        });
        for (auto& [tried, what] : failed)
            if (tried) tried(std::unexpected(BaseError::config(what)));
        // The exchange empties the callback, so a retry of the same edit does not report a second
        // time.
        for (SettingsEdit& e : work.settings_edits)
            if (auto tried = std::exchange(e.tried, nullptr)) tried(saved);
        if (saved)
            work.settings_edits.clear();
        else
            problems.push_back("main_config.json: " + saved.error().message());
    }
    // A file whose change failed keeps its later changes waiting behind it.
    std::vector<std::string> failed_files;
    std::erase_if(work.shared_edits, [&](SharedFileEdit& e) {
        // With changes A1, B1, A2 and A1 failing, B1 is still tried, while A2 stays queued with
        // its callback uncalled.
        if (std::ranges::find(failed_files, e.file) != failed_files.end()) return false;
        VoidResult saved;
        bool dropped = false;
        try {
            saved = e.save();
        } catch (const std::exception& ex) {
            log::error(kLogTarget, "Einstellungsänderung ({}) verworfen: {}", e.file, ex.what());
            saved = std::unexpected(BaseError::config(ex.what()));
            dropped = true;
        }
        if (auto tried = std::exchange(e.tried, nullptr)) tried(saved);
        // A change that threw leaves the queue like a saved one; it neither blocks later changes
        // of its file nor enters the problem text.
        if (saved || dropped) return true;
        failed_files.push_back(e.file);
        problems.push_back(e.file + ": " + saved.error().message());
        return false;
    });
    if (work.exports) {
        if (setup_.export_record.empty()) {
            // Without a path there is nothing to write; left set, the record would go back to
            // pending and be taken up again by later passes.
            work.exports.reset();
        } else if (auto r = write_file_atomic(setup_.export_record, export_record_text(*work.exports)); !r) {
            problems.push_back(std::string(kExportRecordFile) + ": " + r.error().message());
        } else {
            work.exports.reset();
        }
    }
    if (problems.empty()) return std::nullopt;
    std::string text;
    for (const std::string& p : problems) text += (text.empty() ? "" : "; ") + p;
    return text;
}

void SessionWriter::report(std::optional<std::string> problem) {
    std::string text = problem ? "Speichern fehlgeschlagen (" + *problem + ") – neuer Versuch läuft" : std::string();
    {
        std::lock_guard lock(mutex_);
        // Retries that fail with the same text are logged and passed on once. A first pass that
        // succeeds is silent too, as both texts are empty.
        if (text == problem_) return;
        problem_ = text;
    }
    if (problem)
        log::warn(kLogTarget, "{}", text);
    else
        log::info(kLogTarget, "Sitzungsdateien wieder gespeichert");
    if (setup_.on_problem) setup_.on_problem(text);
}

}  // namespace tovu::rec
