#include "app/document_session.hpp"

#include <malloc.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "app/view_tick.hpp"
#include "instance/memory.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/core/log.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {

namespace {

constexpr std::string_view kTarget = "tovu_editor::app";

// Estimated memory of a file once loaded; nothing when it cannot be told.
std::optional<std::uint64_t> memory_need(const fs::path& path) {
    if (!audio::needs_ffmpeg_decode(path)) {
        auto format = audio::read_wav_format(path);
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        if (!format || ec || format->channels == 0 || format->bits_per_sample == 0) return std::nullopt;
        const std::uint64_t samples = size / (format->bits_per_sample / 8 == 0 ? 1 : format->bits_per_sample / 8);
        return 4 * format->channels * (samples / format->channels);
    }
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    const std::uint64_t factor = audio::file_extension_lower(path) == "flac" ? 4 : 25;
    if (size > UINT64_MAX / factor) return UINT64_MAX;
    return size * factor;
}

// The file may be loaded without asking first: its need is unknown or
// at most half of the memory available (else the operator is asked, or it
// is refused when it does not fit).
bool loads_without_asking(const MemoryCheck& check) {
    return !check.need || !check.available || *check.need <= *check.available / 2;
}

MemoryCheck check_memory(const fs::path& path, std::uint64_t batch) {
    MemoryCheck check{path, memory_need(path), std::nullopt, batch};
    if (check.need) check.available = mem_available_bytes();
    return check;
}

}  // namespace

fs::path document_path(const fs::path& given) {
    // A document is known by its absolute path: a relative one would mean
    // another file from another folder (in a recovery record, for one), and
    // two spellings of one file would become two documents with one lock.
    std::error_code ec;
    const fs::path absolute = given.empty() ? given : fs::absolute(given, ec);
    return ec ? given : absolute.lexically_normal();
}

struct EarlyLoad::Shared {
    std::mutex mutex;
    std::optional<MemoryCheck> check;
    std::shared_ptr<JobChannel> load;
    bool dropped = false;  // nobody takes the load over any more
    // Where the check goes once it is there.
    bool handed = false;
    std::shared_ptr<MemoryChecks> checks;
    std::shared_ptr<std::optional<MemoryCheck>> slot;
    std::uint64_t batch = 0;

    void deliver_locked() {
        if (!check || !slot) return;
        MemoryCheck c = *check;
        c.batch = batch;
        std::lock_guard lock(checks->mutex);
        *slot = std::move(c);
        slot.reset();
        checks.reset();
    }
};

EarlyLoad::EarlyLoad(fs::path path) : path_(std::move(path)), shared_(std::make_shared<Shared>()) {}

std::shared_ptr<EarlyLoad> EarlyLoad::start(ui::WorkerPool& pool, const fs::path& given) {
    std::shared_ptr<EarlyLoad> self(new EarlyLoad(document_path(given)));
    pool.post([&pool, shared = self->shared_, path = self->path_](std::stop_token) {
        MemoryCheck check = check_memory(path, 0);
        std::lock_guard lock(shared->mutex);
        if (!shared->dropped && loads_without_asking(check)) {
            try {
                shared->load = start_load(pool, path);
            } catch (const std::system_error&) {
                // No thread now: the documents area starts the load itself.
            }
        }
        shared->check = std::move(check);
        shared->deliver_locked();
    });
    return self;
}

EarlyLoad::~EarlyLoad() {
    std::lock_guard lock(shared_->mutex);
    shared_->dropped = true;
    if (shared_->load) shared_->load->cancel();
}

bool EarlyLoad::hand_check_to(std::shared_ptr<MemoryChecks> checks, std::shared_ptr<std::optional<MemoryCheck>> slot,
                              std::uint64_t batch) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->handed) return false;
    shared_->handed = true;
    shared_->checks = std::move(checks);
    shared_->slot = std::move(slot);
    shared_->batch = batch;
    shared_->deliver_locked();
    return true;
}

std::shared_ptr<JobChannel> EarlyLoad::take_load() {
    std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->load, nullptr);
}

DocumentSession::DocumentSession(EditorState& state, ProcessingActions& processing)
    : state_(state), window_(state.window()), pool_(state.pool()), job_(state.running_job()), processing_(processing) {}

void DocumentSession::take_over_early_load(std::shared_ptr<EarlyLoad> load) {
    early_load_ = std::move(load);
}

bool DocumentSession::activate_if_open(const fs::path& path) {
    for (const Document& doc : state_.documents())
        if (doc.path && same_path(*doc.path, path)) return state_.documents().activate(doc.recovery_id);
    return false;
}

void DocumentSession::open_path(const fs::path& given) {
    open_paths({given});
}

void DocumentSession::open_paths(const std::vector<fs::path>& paths) {
    if (paths.empty()) return;
    const std::uint64_t batch = next_batch_++;
    open_batches_[batch] = OpenBatch{paths.size(), paths.size(), {}};
    for (const auto& path : paths) open_in_batch(path, batch);
}

void DocumentSession::open_in_batch(const fs::path& given, std::uint64_t batch) {
    const fs::path path = document_path(given);
    if (activate_if_open(path)) {
        settle_open(batch);
        return;
    }
    auto slot = std::make_shared<std::optional<MemoryCheck>>();
    {
        std::lock_guard lock(memory_checks_->mutex);
        memory_checks_->pending.push_back(slot);
    }
    // The file weighed since the start has its check made already (or
    // under way).
    if (early_load_ && same_path(early_load_->path(), path) && early_load_->hand_check_to(memory_checks_, slot, batch))
        return;
    pool_.post([checks = memory_checks_, slot, path, batch](std::stop_token) {
        MemoryCheck check = check_memory(path, batch);
        std::lock_guard lock(checks->mutex);
        *slot = std::move(check);
    });
}

void DocumentSession::settle_open(std::uint64_t batch, std::optional<std::string> refusal) {
    const auto it = open_batches_.find(batch);
    if (it == open_batches_.end()) return;
    OpenBatch& open = it->second;
    if (refusal) open.refusals.push_back(std::move(*refusal));
    if (open.unsettled > 0) --open.unsettled;
    if (open.unsettled > 0) return;
    const OpenBatch done = std::move(open);
    open_batches_.erase(it);
    // Every refusal is said in full in the notice, whatever the status line
    // has room for; several are listed together. A refusal alone stays in
    // the status line, also when a later file of the same open loaded.
    if (done.refusals.empty()) return;
    std::string text = done.files == 1
                           ? std::string("Datei nicht geöffnet:")
                           : fmt::format("{} von {} Dateien nicht geöffnet:", done.refusals.size(), done.files);
    for (const auto& line : done.refusals) text += "\n" + line;
    if (done.refusals.size() > 1) {
        log::error(kTarget, "{}", text);
        window_.status_text.set(
            fmt::format("{} Dateien nicht geöffnet – die Liste steht im Hinweis", done.refusals.size()));
    } else if (done.files > 1) {
        window_.status_text.set("Öffnen fehlgeschlagen: " + done.refusals.front());
    }
    state_.show_notice(std::move(text));
}

void DocumentSession::collect_memory_checks() {
    for (;;) {
        MemoryCheck check;
        {
            std::lock_guard lock(memory_checks_->mutex);
            if (memory_checks_->pending.empty() || !*memory_checks_->pending.front()) return;
            check = std::move(**memory_checks_->pending.front());
            memory_checks_->pending.pop_front();
        }
        after_memory_check(check);
    }
}

void DocumentSession::after_memory_check(const MemoryCheck& check) {
    const fs::path& path = check.path;
    // It may have been loaded while the check ran.
    if (activate_if_open(path)) {
        settle_open(check.batch);
        return;
    }
    const auto& need = check.need;
    const auto& available = check.available;
    if (need && available) {
        const std::string name = file_name_text(path);
        if (*need > *available) {
            const std::string cause =
                fmt::format("braucht ~{} RAM, verfügbar {}", format_mem_size(*need), format_mem_size(*available));
            log::error(kTarget, "„{}“ nicht geladen: {}", path.string(), cause);
            window_.status_text.set(fmt::format("„{}“ nicht geladen: {}", name, cause));
            settle_open(check.batch, fmt::format("„{}“: {}", name, cause));
            return;
        }
        if (*available / 2 < *need) {
            state_.notice_makes_way();
            if (state_.prompt_open()) {
                log::error(kTarget, "„{}“ nicht geladen: eine andere Frage ist offen", path.string());
                window_.status_text.set(
                    fmt::format("„{}“ nicht geladen (Speicher-Rückfrage) – bitte erneut öffnen", name));
                settle_open(check.batch,
                            fmt::format("„{}“: nicht geladen (Speicher-Rückfrage) – bitte erneut öffnen", name));
                return;
            }
            // The answer comes when it comes: the open does not wait for it.
            settle_open(check.batch);
            state_.ask(PendingPrompt{PendingPrompt::Kind::LoadAnyway, 0, {}, path});
            state_.show_message_box(
                fmt::format("„{}“ braucht ~{} RAM, verfügbar sind {}. Bearbeiten, Speichern und Auto-Sicherung "
                            "brauchen zeitweise ein Mehrfaches. Trotzdem laden?",
                            name, format_mem_size(*need), format_mem_size(*available)),
                "Trotzdem laden", "Abbrechen", "");
            return;
        }
    }
    enqueue_load(path, check.batch);
}

void DocumentSession::enqueue_load(const fs::path& path, std::uint64_t batch) {
    bool known = job_ && job_->loading_path && same_path(*job_->loading_path, path);
    for (const auto& q : load_queue_) known = known || same_path(q.path, path);
    if (known)
        settle_open(batch);
    else
        load_queue_.push_back({path, batch});
    start_next_load();
}

void DocumentSession::start_next_load() {
    if (job_ || load_queue_.empty()) return;
    QueuedLoad next = std::move(load_queue_.front());
    load_queue_.pop_front();
    state_.show_progress(fmt::format("Lade {} …", next.path.string()), true);
    // The file read since the start goes on where it is.
    std::shared_ptr<JobChannel> channel;
    if (early_load_ && same_path(early_load_->path(), next.path))
        channel = std::exchange(early_load_, nullptr)->take_load();
    if (!channel) channel = load_job_starter_(pool_, next.path);
    job_ = EditorState::RunningJob::of(EditorState::RunningJob::Kind::Load, std::move(channel), true);
    job_->loading_path = next.path;
    job_->batch = next.batch;
}

void DocumentSession::adopt_document(Document doc, std::uint64_t recovery_id) {
    doc.recovery_id = recovery_id;
    doc.history.set_spill_dir(undo_spill_dir(state_.config(), recovery_id));
    state_.documents().add(std::move(doc));
}

void DocumentSession::close_document(std::uint64_t recovery_id) {
    if (!state_.documents().find(recovery_id)) return;
    // A closed document is no longer heard.
    processing_.stop_if_heard(recovery_id);
    state_.documents().close(recovery_id);
    if (hooks_.closed) hooks_.closed(recovery_id);
    pool_.post([recovery_id](std::stop_token) { remove_recovery_files(own_pid(), recovery_id); });
}

void DocumentSession::cancel_running_job() {
    if (!job_) return;
    if (job_->channel) job_->channel->cancel();
    // A load given up leaves nothing of its file.
    if (job_->partial_document) close_document(*job_->partial_document);
    // What was cancelled is no refusal.
    const std::uint64_t batch = job_->batch;
    job_.reset();
    settle_open(batch);
    while (!load_queue_.empty()) {
        const std::uint64_t queued = load_queue_.front().batch;
        load_queue_.pop_front();
        settle_open(queued);
    }
    if (hooks_.cancelled) hooks_.cancelled();
    window_.dialogs().progress_visible.set(false);
    window_.status_text.set("Abgebrochen");
}

void DocumentSession::shut_down() {
    if (hooks_.shutting_down) hooks_.shutting_down();
    remove_own_recovery_files();
    state_.request_quit();
}

void DocumentSession::collect_load_progress() {
    if (!job_ || job_->kind != EditorState::RunningJob::Kind::Load || job_->reload_of || !job_->loading_path ||
        !job_->channel)
        return;
    auto progress = job_->channel->take_load_progress();
    if (!progress || progress->format.channels == 0) return;
    const fs::path& path = *job_->loading_path;
    Document* doc = job_->partial_document ? state_.documents().find(*job_->partial_document) : nullptr;
    if (job_->partial_document && !doc) return;  // closed meanwhile
    if (!doc) {
        Document fresh = make_document(progress->samples, progress->format.channels, progress->format.sample_rate,
                                       progress->format, std::move(progress->peaks));
        fresh.path = path;
        fresh.loading = true;
        fresh.expected_frames = progress->expected_frames;
        fresh.source_compressed = audio::needs_ffmpeg_decode(path);
        apply_initial_zoom(fresh);
        const std::uint64_t id = state_.new_recovery_id();
        adopt_document(std::move(fresh), id);
        job_->partial_document = id;
        // What is read so far is there to be seen, not dimmed behind the
        // progress.
        window_.dialogs().progress_over_document.set(true);
    } else {
        doc->samples = progress->samples;
        doc->peaks = std::move(progress->peaks);
        ++doc->revision;
        state_.documents().mark_redraw();
    }
    const Frame frames = progress->samples.size() / progress->format.channels;
    window_.dialogs().progress_text.set(
        progress->expected_frames > 0
            ? fmt::format("Lade {} … {} %", path.string(), frames * 100 / progress->expected_frames)
            : fmt::format("Lade {} … {} s gelesen", path.string(),
                          frames / std::max<Frame>(progress->format.sample_rate, 1)));
}

void DocumentSession::on_loaded(LoadResult result, std::optional<std::uint64_t> reload_of,
                                std::optional<std::uint64_t> partial_document) {
    if (!reload_of) {
        // The document shown while loading goes; the whole one takes its place.
        Document* partial = partial_document ? state_.documents().find(*partial_document) : nullptr;
        if (!result.document) {
            if (partial) close_document(*partial_document);
            log::error(kTarget, "{}", result.document.error().message());
            window_.status_text.set("Öffnen fehlgeschlagen: " + result.document.error().message());
            return;
        }
        apply_initial_zoom(*result.document);
        if (partial) {
            Document& whole = *result.document;
            whole.recovery_id = partial->recovery_id;
            whole.history.set_spill_dir(undo_spill_dir(state_.config(), whole.recovery_id));
            *partial = std::move(whole);
        } else {
            adopt_document(std::move(*result.document), state_.new_recovery_id());
        }
        state_.documents().mark_redraw();
        window_.status_text.set("");
        // The pyramids of the views shown while loading (a new one every
        // tenth of a second, on the reading thread) are freed by now; their
        // memory goes back to the system instead of staying with the
        // allocator's free lists (tens of MB for an hour).
        ::malloc_trim(0);
        return;
    }
    // "Neu laden": the file's new content replaces the document's samples.
    Document* doc = state_.documents().find(*reload_of);
    if (!doc) return;
    if (!result.document) {
        window_.status_text.set("Neu laden fehlgeschlagen: " + result.document.error().message());
        state_.documents().mark_redraw();
        return;
    }
    Document& fresh = *result.document;
    // Unsaved edits the reload discards stay one undo step away, the
    // document's format with them when the file's channels or rate changed.
    const bool keep_edits = doc->modified();
    if (keep_edits) {
        UndoStep step;
        step.label = "Neu laden";
        step.selection_before = doc->selection;
        step.cursor_before = doc->cursor;
        step.cursor_after = std::min(doc->cursor, fresh.frames());
        step.edits.push_back(Replace{doc->samples, fresh.samples, 0});
        if (fresh.channels != doc->channels || fresh.sample_rate != doc->sample_rate)
            step.format =
                FormatChange{{doc->channels, doc->sample_rate, doc->source_format, doc->source_compressed},
                             {fresh.channels, fresh.sample_rate, fresh.source_format, fresh.source_compressed}};
        doc->history.push_step(std::move(step));
        doc->selection.reset();
        doc->cursor = std::min(doc->cursor, fresh.frames());
    }
    doc->samples = std::move(fresh.samples);
    doc->channels = fresh.channels;
    doc->sample_rate = fresh.sample_rate;
    doc->source_format = fresh.source_format;
    doc->source_compressed = fresh.source_compressed;
    doc->load_note = std::move(fresh.load_note);
    doc->chunk_note = std::move(fresh.chunk_note);
    doc->disk_state = fresh.disk_state;
    // The newer lock of the same file stays; the older one lets go without
    // deleting its file.
    if (fresh.lock) doc->lock = std::move(fresh.lock);
    // The reloaded state is the saved one; the history before it stays only
    // behind the reload's own step.
    if (keep_edits)
        doc->history.mark_saved_at(doc->history.depth());
    else
        doc->history.reset_saved();
    // A document restored from a crash snapshot is the file's content now.
    doc->dirty = false;
    // The file's log speaks of the file now on disk, not of the steps before it.
    doc->logged_steps = doc->history.held_log_entries();
    doc->logged_path = doc->path;
    refresh_after_edit(*doc);
    // What the status line said of the steps before ("Rückgängig: …") no
    // longer names the next step: the reload lies on top of them, or they
    // are gone. As after an open, the line starts empty.
    window_.status_text.set("");
    log::info("tovu_editor::document", "Neu geladen: {}", result.path.string());
    state_.documents().mark_redraw();
}

void DocumentSession::check_disk_change() {
    // The file's metadata is read on a worker; its answer is weighed at the
    // next check, against the document it was asked for.
    if (disk_check_) {
        std::optional<DiskCheck> done;
        {
            std::lock_guard lock(disk_check_->mutex);
            if (!disk_check_->done) return;
            done = disk_check_->check;
        }
        disk_check_.reset();
        Document* doc = state_.documents().find(done->recovery_id);
        // A reading taken while the editor itself changed what it knows of
        // the file (a save, a reload, "Ignorieren") says nothing about others.
        if (!state_.prompt_open() && !job_ && doc && doc == state_.documents().active() && doc->path &&
            *doc->path == done->path && doc->disk_state == done->known) {
            const bool changed = done->state ? doc->disk_state != done->state : doc->disk_state.has_value();
            if (changed) ask_file_changed(doc->recovery_id);
        }
    }
    if (state_.prompt_open() || job_) return;
    Document* doc = state_.documents().active();
    if (!doc || !doc->path) return;
    auto slot = std::make_shared<DiskCheckSlot>();
    slot->check = DiskCheck{doc->recovery_id, *doc->path, doc->disk_state, std::nullopt};
    disk_check_ = slot;
    pool_.post([slot](std::stop_token) {
        auto state = read_disk_state(slot->check.path);
        std::lock_guard lock(slot->mutex);
        slot->check.state = state;
        slot->done = true;
    });
}

void DocumentSession::ask_file_changed(std::uint64_t recovery_id) {
    Document* doc = state_.documents().find(recovery_id);
    if (!doc || !doc->path) return;
    state_.notice_makes_way();
    state_.ask(PendingPrompt{PendingPrompt::Kind::FileChanged, recovery_id, {}, {}});
    const std::string question =
        fmt::format("„{}“ wurde außerhalb des Editors geändert. Neu laden?", file_name_text(*doc->path));
    state_.show_message_box(doc->modified() ? question +
                                                  " Die ungespeicherten Änderungen werden dabei verworfen; "
                                                  "„Rückgängig“ holt sie zurück."
                                            : question,
                            "Neu laden", "Ignorieren", "");
}

void DocumentSession::file_changed_answered(std::uint64_t recovery_id, std::int32_t index) {
    Document* doc = state_.documents().find(recovery_id);
    if (!doc || !doc->path) return;
    if (index == 0) {
        if (job_) {
            window_.status_text.set("Neu laden fehlgeschlagen: ein anderer Auftrag läuft");
            return;
        }
        state_.show_progress(fmt::format("Lade {} …", doc->path->string()), true);
        job_ = EditorState::RunningJob::of(EditorState::RunningJob::Kind::Load, load_job_starter_(pool_, *doc->path),
                                           true);
        job_->reload_of = recovery_id;
    } else if (index == 1) {
        doc->disk_state = read_disk_state(*doc->path);
    }
}

void DocumentSession::document_close_requested(std::int32_t index) {
    if (index < 0 || std::size_t(index) >= state_.documents().size()) return;
    Document& doc = state_.documents().at(std::size_t(index));
    if (doc.loading) {
        cancel_running_job();  // closes it
        return;
    }
    if (!doc.modified()) {
        close_document(doc.recovery_id);
        return;
    }
    state_.ask(PendingPrompt{PendingPrompt::Kind::CloseDocument, doc.recovery_id, {}, {}});
    state_.show_message_box(fmt::format("„{}“ hat ungespeicherte Änderungen.", display_name(doc)), "Speichern",
                            "Verwerfen", "Abbrechen");
}

void DocumentSession::document_tab_selected(std::int32_t index) {
    if (index < 0 || std::size_t(index) >= state_.documents().size()) return;
    state_.documents().activate(state_.documents().at(std::size_t(index)).recovery_id);
}

bool DocumentSession::close_requested() {
    if (job_) {
        // A save or an export keeps the window until it has ended (or the
        // operator cancelled it); the progress says so.
        if (job_->kind == EditorState::RunningJob::Kind::Save || job_->kind == EditorState::RunningJob::Kind::Export) {
            const bool save = job_->kind == EditorState::RunningJob::Kind::Save;
            job_->note = !job_->cancellable ? "Das Fenster bleibt offen, bis das Speichern fertig ist."
                         : save ? "Das Fenster bleibt offen, bis das Speichern fertig ist. „Abbrechen“ beendet es; "
                                  "die Datei bleibt dann, wie sie war."
                                : "Das Fenster bleibt offen, bis der Export fertig ist. „Abbrechen“ beendet ihn; "
                                  "die Zieldatei bleibt dann, wie sie war.";
            window_.status_text.set(job_->note);
            state_.publish_progress_lines();
            return false;
        }
        if (!job_->cancellable) return false;
        cancel_running_job();
    }
    std::size_t modified = 0;
    for (const auto& d : state_.documents()) modified += d.modified() ? 1 : 0;
    if (modified > 0) {
        state_.ask(PendingPrompt{PendingPrompt::Kind::Quit, 0, {}, {}});
        state_.show_message_box(fmt::format("{} Datei(en) mit ungespeicherten Änderungen.", modified), "Alle speichern",
                                "Verwerfen", "Abbrechen");
        return false;
    }
    shut_down();
    return true;
}

void DocumentSession::job_cancel_clicked() {
    if (job_ && job_->cancellable) cancel_running_job();
}

void DocumentSession::apply_initial_zoom(Document& doc) {
    const std::uint32_t w = view_pixels(window_.waveform_width.get());
    if (w < 50) return;
    const Frame base = std::max<Frame>((doc.view_frames() + w - 1) / w, 1);
    const double target = std::max(double(doc.sample_rate / 120), 1.0);
    const double z = std::round(std::log2(double(base) / target));
    if (std::isnan(z) || z < 0.0) {
        doc.zoom = 0;
        return;
    }
    doc.zoom = std::int32_t(std::min<double>(z, double(std::bit_width(base))));
}

void DocumentSession::install() {
    window_.dialogs().job_cancel_clicked.install([this] { job_cancel_clicked(); });
    window_.document_close_requested.install([this](std::int32_t i) { document_close_requested(i); });
    window_.document_tab_selected.install([this](std::int32_t i) { document_tab_selected(i); });
}

}  // namespace tovu::editor
