/*
 * Checks, restores and discards recovery snapshots and writes new ones for modified documents. The
 * check, the restore and the auto-save each run on a worker that shares a mutex and an empty
 * optional with this object; filling the optional means finished, and the repeated collect calls
 * take the result over without waiting. A start-up offer goes from check to question to restore,
 * and then the documents are handed to the session. An auto-save compares a document's revision
 * with the revision last written, so unchanged states are not written again. The snapshots written
 * at program end first wait for a running auto-save.
 */
#include "app/recovery_actions.hpp"

#include <fmt/format.h>

#include "instance/memory.hpp"
#include "tovu/core/log.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {

namespace {

constexpr std::string_view kTarget = "tovu_editor::app";

// What a recovery snapshot records about the document's file.
RecoveryMeta recovery_meta_of(const Document& doc) {
    // A document without a path leaves orig_path empty, and its restored copy then has no path
    // either.
    RecoveryMeta meta;
    if (doc.path) meta.orig_path = doc.path->string();
    meta.bits_per_sample = doc.source_format.bits_per_sample;
    meta.is_float = doc.source_format.is_float;
    meta.src_compressed = doc.source_compressed;
    return meta;
}

}  // namespace

RecoveryActions::RecoveryActions(EditorState& state, DocumentSession& session)
    : state_(state), window_(state.window()), pool_(state.pool()), session_(session) {}

// Sets a flag shared with the writer's copy of the job. The job itself stays in autosave_, so its
// outcome is still collected as usual; an id other than the one being written changes nothing.
void RecoveryActions::discard_autosave_of(std::uint64_t recovery_id) {
    if (autosave_ && autosave_->recovery_id == recovery_id) autosave_->discarded->store(true);
}

void RecoveryActions::discard_autosave() {
    if (autosave_) autosave_->discarded->store(true);
}

void RecoveryActions::restore_answered(std::vector<RecoveryEntry> entries, std::int32_t index) {
    if (index == 0)
        restore_recovery_entries(std::move(entries));
    else
        pool_.post([entries = std::move(entries)](std::stop_token) {
            // The files are removed on a worker, so the answer returns at once.
            for (const auto& e : entries) discard_recovery_entry(e);
        });
}

void RecoveryActions::collect_checks_and_restores() {
    if (recovery_check_) {
        std::optional<std::vector<RecoveryEntry>> checked;
        {
            std::lock_guard lock(*recovery_check_->mutex);
            checked = std::move(*recovery_check_->slot);
            // A moved-from optional still counts as filled, so it is emptied explicitly.
            recovery_check_->slot->reset();
        }
        if (checked) {
            // The job is cleared before the question goes up, so recovery_check_running() is
            // already false while the operator is being asked.
            recovery_check_.reset();
            ask_recovery(std::move(*checked));
        }
    }
    if (restore_job_) {
        std::optional<std::vector<RestoreResult>> results;
        {
            std::lock_guard lock(*restore_job_->mutex);
            results = std::move(*restore_job_->slot);
            restore_job_->slot->reset();
        }
        if (results) {
            restore_job_.reset();
            on_restored(std::move(*results));
        }
    }
}

void RecoveryActions::offer_recovery(std::vector<RecoveryEntry> entries) {
    if (entries.empty()) return;
    auto slot = std::make_shared<std::optional<std::vector<RecoveryEntry>>>();
    auto mutex = std::make_shared<std::mutex>();
    // The worker holds its own shares of slot and mutex, so both live until it has published,
    // whatever happens to this member.
    recovery_check_ = RecoveryCheck{slot, mutex};
    pool_.spawn("tovu-rec-check", [entries = std::move(entries), slot, mutex](std::stop_token) mutable {
        for (auto& entry : entries) {
            // A damaged entry stays in the list. Its damage text travels on to the question and,
            // after a restore, into the document.
            entry.damage = check_recovery_entry(entry);
            if (entry.damage) log::warn(kTarget, "Sicherung {} beschädigt: {}", entry.wav.string(), *entry.damage);
        }
        // The whole list is published in one step, so the tick sees either nothing or every entry
        // checked.
        std::lock_guard lock(*mutex);
        *slot = std::move(entries);
    });
}

void RecoveryActions::ask_recovery(std::vector<RecoveryEntry> entries) {
    state_.notice_makes_way();
    // The question is built first because the entries are moved into the prompt on the next line.
    const std::string question = recovery_question(entries);
    state_.ask(PendingPrompt{PendingPrompt::Kind::Restore, 0, std::move(entries), {}});
    state_.show_message_box(question, "Wiederherstellen", "Verwerfen", "");
}

void RecoveryActions::restore_recovery_entries(std::vector<RecoveryEntry> entries) {
    std::vector<std::uint64_t> ids;
    // The ids are drawn here, before the worker starts; ids[i] belongs to entries[i].
    for (std::size_t i = 0; i < entries.size(); ++i) ids.push_back(state_.new_recovery_id());
    auto slot = std::make_shared<std::optional<std::vector<RestoreResult>>>();
    auto mutex = std::make_shared<std::mutex>();
    restore_job_ = RestoreJob{slot, mutex};
    pool_.spawn("tovu-restore", [entries = std::move(entries), ids, slot, mutex](std::stop_token) {
        std::vector<RestoreResult> results;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const RecoveryEntry& entry = entries[i];
            // The result begins as a failure and is replaced by a more exact error or by the
            // document.
            RestoreResult r{path_display_name(entry.meta.orig_path), ids[i], std::unexpected(BaseError::io(""))};
            std::string error;
            auto wav = adopt_recovery_entry(entry, ids[i], &error);
            if (!wav) {
                r.document = std::unexpected(BaseError::io(error));
                // One entry that fails is reported as its own result, and the remaining entries
                // are still restored.
                results.push_back(std::move(r));
                continue;
            }
            Result<LoadedAudio> loaded = std::unexpected(BaseError::io(""));
            try {
                loaded = read_audio_for_document(*wav);
            } catch (const std::bad_alloc&) {
                loaded = std::unexpected(BaseError::io("zu wenig Speicher"));
            }
            if (!loaded) {
                r.document = std::unexpected(loaded.error());
            } else if (loaded->format.channels == 0) {
                r.document = std::unexpected(BaseError::io(fmt::format("Ungültige Kanalzahl in {}", wav->string())));
            } else {
                // The snapshot is stored as 32-bit float, so its own header says nothing about the
                // original's sample format. For a 16-bit integer original the record puts back 16
                // and false, while rate and channels come from the snapshot.
                SourceFormat format = loaded->format;
                format.bits_per_sample = entry.meta.bits_per_sample;
                format.is_float = entry.meta.is_float;
                // Zero channels were ruled out above, so the division is valid. It must come
                // before the samples are moved out: 96000 samples in stereo give 48000 frames.
                const std::uint64_t frames = loaded->samples.size() / loaded->format.channels;
                Document doc = make_document(std::move(loaded->samples), loaded->format.channels,
                                             loaded->format.sample_rate, format);
                if (entry.meta.orig_path) {
                    const fs::path orig(*entry.meta.orig_path);
                    doc.path = orig;
                    // With the error code exists() does not throw. If the original is gone or
                    // cannot be queried, the document keeps its path but gets no lock and no disk
                    // state.
                    std::error_code ec;
                    if (fs::exists(orig, ec)) {
                        auto lock = lock_document_file(orig);
                        doc.lock = std::move(lock.lock);
                        doc.lock_note = std::move(lock.notice);
                        doc.disk_state = read_disk_state(orig);
                    }
                }
                doc.source_compressed = entry.meta.src_compressed;
                // While this is set, a save onto the original path asks before replacing the file.
                doc.recovery_damage = entry.damage;
                doc.load_note = load_note_of(*loaded);
                // The snapshot's loss, not the file's: said as long as the document is shown.
                if (entry.damage)
                    doc.load_note = fmt::format(
                        "Aus beschädigter Sicherung: {} – „Speichern“ fragt, bevor es die Originaldatei ersetzt",
                        *entry.damage);
                // Equal revisions tell the auto-save that this state already has its snapshot,
                // while dirty marks it as not saved to the original. The first edit moves the
                // revision on and makes a new snapshot due.
                doc.revision = 0;
                doc.autosaved_revision = 0;
                doc.dirty = true;
                log::info("tovu_editor::document", "Wiederhergestellt: {} ({} Frames, {} Hz)", r.name, frames,
                          doc.sample_rate);
                r.document = std::move(doc);
            }
            results.push_back(std::move(r));
        }
        std::lock_guard lock(*mutex);
        *slot = std::move(results);
    });
}

void RecoveryActions::on_restored(std::vector<RestoreResult> results) {
    std::size_t restored = 0;
    std::string damaged;
    for (auto& r : results) {
        if (!r.document) {
            const std::string error = r.document.error().message();
            log::error(kTarget, "Wiederherstellung {}: {}", r.name, error);
            window_.status_text.set(fmt::format("Wiederherstellung {} fehlgeschlagen: {}", r.name, error));
            continue;
        }
        // Read before the document is moved into the session below.
        if (r.document->recovery_damage)
            damaged += fmt::format("{}„{}“ ({})", damaged.empty() ? "" : ", ", r.name, *r.document->recovery_damage);
        session_.adopt_document(std::move(*r.document), r.recovery_id);
        ++restored;
    }
    // With nothing restored neither text is set, and the last failure stays in the status line.
    if (restored > 0 && damaged.empty())
        window_.status_text.set(fmt::format(
            "{} Datei(en) wiederhergestellt – „Speichern“ übernimmt den Stand in die Originaldatei", restored));
    else if (restored > 0)
        window_.status_text.set(
            fmt::format("{} Datei(en) wiederhergestellt, beschädigt: {} – „Speichern“ fragt, "
                        "bevor es die Originaldatei ersetzt",
                        restored, damaged));
}

void RecoveryActions::autosave_step() {
    const auto now = clock_();
    if (autosave_) {
        // Three states: the outer optional empty means still writing, the inner one empty means
        // written, and a string in it is the error.
        std::optional<std::optional<std::string>> outcome;
        {
            std::lock_guard lock(*autosave_->mutex);
            outcome = *autosave_->outcome;
        }
        if (!outcome) return;
        const AutosaveJob done = *autosave_;
        autosave_.reset();
        if (*outcome) {
            log::warn(kTarget, "Auto-Sicherung fehlgeschlagen: {}", **outcome);
            window_.status_text.set(fmt::format("Auto-Sicherung fehlgeschlagen: {}", **outcome));
            // A failure restarts the interval, so the next try waits its full length instead of
            // following on the next call.
            last_autosave_ = now;
            return;
        }
        // Records the revision captured at the start: if 7 was written and the document is now at
        // 9, it stays due. The interval is not restarted here, so the search below can start the
        // next due document in this same call.
        if (Document* doc = state_.documents().find(done.recovery_id)) doc->autosaved_revision = done.revision;
    }
    // An interval of 0 starts no new auto-save, but one already running has still been collected
    // above.
    if (state_.config().autosave_secs == 0 ||
        now - last_autosave_ < std::chrono::seconds(state_.config().autosave_secs))
        return;
    Document* chosen = nullptr;
    // An empty autosaved_revision differs from any revision, so a modified document without a
    // recorded snapshot is due.
    for (auto& d : state_.documents())
        if (d.modified() && d.autosaved_revision != d.revision) {
            chosen = &d;
            break;
        }
    if (!chosen) {
        // The interval starts anew once no document is left to write.
        last_autosave_ = now;
        return;
    }
    // The writer holds a snapshot of the samples; with too little memory
    // free the step is skipped until the next interval.
    if (const auto available = mem_available_bytes()) {
        // Four bytes for each sample plus 256 MiB in reserve: ten minutes of stereo at 48000 Hz
        // are 57600000 samples, so 230400000 + 268435456 = 498835456 bytes. If the free memory is
        // unknown, the check is skipped.
        const std::uint64_t need = 4 * chosen->samples.size() + (std::uint64_t{256} << 20);
        if (*available < need) {
            log::warn(kTarget, "Auto-Sicherung übersprungen: {} nötig, {} verfügbar", format_mem_size(need),
                      format_mem_size(*available));
            window_.status_text.set("Auto-Sicherung übersprungen: zu wenig freier Speicher");
            last_autosave_ = now;
            return;
        }
    }
    RecoveryMeta meta = recovery_meta_of(*chosen);
    // The copies in autosave_ and in the worker share mutex, outcome and flag; id and revision are
    // fixed at this moment.
    AutosaveJob job{std::make_shared<std::mutex>(), std::make_shared<std::optional<std::optional<std::string>>>(),
                    chosen->recovery_id, chosen->revision};
    autosave_ = job;
    pool_.spawn("tovu-autosave", [job, samples = chosen->samples, channels = std::uint16_t(chosen->ch()),
                                  rate = chosen->sample_rate, meta = std::move(meta)](std::stop_token) {
        std::optional<std::string> outcome;
        try {
            outcome = write_recovery_snapshot(
                own_pid(), job.recovery_id,
                [&](const fs::path& p) { return write_store_as_wav_f32(p, samples, channels, rate); }, meta);
        } catch (const std::bad_alloc&) {
            outcome = "zu wenig Speicher";
        }
        // Closed while it was written: no snapshot of a discarded document
        // may stay for a later start to offer.
        if (job.discarded->load()) remove_recovery_files(own_pid(), job.recovery_id);
        // Published last, after any removal, so whoever sees an outcome knows the writer has
        // finished with the files.
        std::lock_guard lock(*job.mutex);
        *job.outcome = std::move(outcome);
    });
}

void RecoveryActions::write_recovery_snapshots_now() {
    // A running auto-save writes the same files: it ends first.
    if (autosave_) {
        for (;;) {
            {
                // The lock ends with this block, before the sleep, because the writer needs the
                // mutex to publish its outcome.
                std::lock_guard lock(*autosave_->mutex);
                if (*autosave_->outcome) {
                    // Only a successful write is recorded. After a failure the revisions still
                    // differ, and the loop below writes that document again.
                    if (!**autosave_->outcome)
                        if (Document* doc = state_.documents().find(autosave_->recovery_id))
                            doc->autosaved_revision = autosave_->revision;
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        autosave_.reset();
    }
    for (const Document& doc : state_.documents()) {
        // A document edited during the auto-save is written again: saved at 7 and now at 8, it
        // does not match.
        if (!doc.modified() || doc.autosaved_revision == doc.revision) continue;
        const auto failed = write_recovery_snapshot(
            own_pid(), doc.recovery_id,
            [&](const fs::path& p) {
                return write_store_as_wav_f32(p, doc.samples, std::uint16_t(doc.ch()), doc.sample_rate);
            },
            recovery_meta_of(doc));
        // A failure is logged and the loop goes on, so the other documents still get their
        // snapshots.
        if (failed)
            log::error(kTarget, "Sicherung von {} fehlgeschlagen: {}", display_name(doc), *failed);
        else
            log::info(kTarget, "Gesichert für den nächsten Start: {}", display_name(doc));
    }
}

}  // namespace tovu::editor
