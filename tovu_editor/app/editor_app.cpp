#include "app/editor_app.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>

#include <fmt/format.h>

#include "fileio/document_files.hpp"
#include "instance/memory.hpp"
#include "proclog/file_log.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/audio/wav_writer.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"

namespace tovu::editor {

namespace {

constexpr std::string_view kTarget = "tovu_editor::app";

std::uint32_t own_pid() {
    return static_cast<std::uint32_t>(::getpid());
}

std::string file_name_text(const fs::path& path) {
    return to_utf8_lossy(path.filename().string());
}

std::string still_loading_text(const Document& doc) {
    return fmt::format("„{}“ wird noch geladen – Bearbeiten, Speichern und Wiedergabe erst nach dem Laden",
                       doc.path ? file_name_text(*doc.path) : display_name(doc));
}

// "{} MiB" below 1 GiB, "{:.1} GiB" with a decimal comma from there.
std::string format_mem_size(std::uint64_t bytes) {
    if (bytes < (std::uint64_t{1} << 30)) return fmt::format("{} MiB", bytes >> 20);
    std::string text = fmt::format("{:.1f} GiB", double(bytes) / double(std::uint64_t{1} << 30));
    for (char& c : text)
        if (c == '.') c = ',';
    return text;
}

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

// What a recovery snapshot records about the document's file.
RecoveryMeta recovery_meta_of(const Document& doc) {
    RecoveryMeta meta;
    if (doc.path) meta.orig_path = doc.path->string();
    meta.bits_per_sample = doc.source_format.bits_per_sample;
    meta.is_float = doc.source_format.is_float;
    meta.src_compressed = doc.source_compressed;
    return meta;
}

bool same_path(const fs::path& a, const fs::path& b) {
    return a == b || a.string() == b.string();
}

}  // namespace

ui::SettingsFile<config::EditorConfig> editor_settings_file() {
    return {
        "tovu_editor::app",         std::string(config::kEditorConfigFile), "EditorConfig", config::load_editor_config,
        config::save_editor_config, config::default_editor_config};
}

std::optional<fs::path> undo_spill_dir(const config::EditorConfig& config, std::uint64_t recovery_id) {
    if (!config.undo_disk) return std::nullopt;
    return work_dir() / "editor_undo" / fmt::format("{}_{}", own_pid(), recovery_id);
}

VoidResult write_store_as_wav_f32(const fs::path& path, const SampleStore& samples, std::uint16_t channels,
                                  std::uint32_t sample_rate) {
    const std::uint16_t ch = channels == 0 ? 1 : channels;
    // A snapshot of unsaved work: the user's alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::unexpected(io_error_errno(errno));
    auto fail = [&](BaseError e) -> VoidResult {
        ::close(fd);
        return std::unexpected(std::move(e));
    };
    auto writer = audio::WavStreamWriter::start(
        fd, {audio::WavSampleFormat::Float32, ch, sample_rate, samples.size() / ch, /*allow_rf64=*/false});
    if (!writer) return fail(writer.error());
    std::vector<float> block(1 << 16);
    for (std::uint64_t pos = 0; pos < samples.size(); pos += block.size()) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(block.size(), samples.size() - pos));
        samples.read(pos, std::span(block.data(), n));
        if (auto w = writer->write(std::span(block.data(), n)); !w) return fail(w.error());
    }
    if (auto f = writer->finish(); !f) return fail(f.error());
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        return fail(io_error_errno(errno));
    }
    if (::close(fd) != 0) return std::unexpected(io_error_errno(errno));
    return {};
}

EditorApp::EditorApp(EditorWindow& window, config::EditorConfig cfg, std::shared_ptr<EditorSettingsStore> store,
                     ui::WorkerPool& pool)
    : config(std::move(cfg)),
      window_(window),
      store_(std::move(store)),
      pool_(pool),
      last_autosave_(std::chrono::steady_clock::now()) {
    if (store_) {
        // The store's strand reports each save; the tick shows a failure.
        store_->on_saved([mutex = config_outcome_mutex_, slot = config_outcome_](const VoidResult& saved) {
            std::lock_guard lock(*mutex);
            *slot = saved;
        });
    }
}

EditorApp::~EditorApp() {
    if (store_) store_->on_saved({});
    if (job_ && job_->channel) job_->channel->cancel();
}

void EditorApp::wire() {
    ui_thread_ = std::this_thread::get_id();
    auto& d = window_.dialogs();
    d.message_box_answered.install([this](std::int32_t i) { message_box_answered(i); });
    d.job_cancel_clicked.install([this] { job_cancel_clicked(); });
    window_.document_close_requested.install([this](std::int32_t i) { document_close_requested(i); });
    window_.document_tab_selected.install([this](std::int32_t i) { document_tab_selected(i); });
    wire_waveform();
    wire_dialogs();
    wire_options();
    // Nothing reaches the application once the window is going away, or
    // from a thread other than the UI thread.
    const auto allow = [this] { return handler_may_run(); };
    window_.visit_callbacks([&](auto& callback) { callback.guard(allow); });
}

Document* EditorApp::find(std::uint64_t recovery_id) {
    for (auto& d : documents)
        if (d.recovery_id == recovery_id) return &d;
    return nullptr;
}

std::optional<std::size_t> EditorApp::index_of(std::uint64_t recovery_id) const {
    for (std::size_t i = 0; i < documents.size(); ++i)
        if (documents[i].recovery_id == recovery_id) return i;
    return std::nullopt;
}

bool EditorApp::show_message_box(const std::string& text, const std::string& b1, const std::string& b2,
                                 const std::string& b3) {
    if (b1.empty() && b2.empty() && b3.empty()) {
        log::error(kTarget, "Frage ohne Antwortknopf nicht gezeigt: {}", text);
        return false;
    }
    auto& d = window_.dialogs();
    d.message_box_text.set(text);
    d.message_box_button_1_text.set(b1);
    d.message_box_button_2_text.set(b2);
    d.message_box_button_3_text.set(b3);
    d.message_box_visible.set(true);
    return true;
}

void EditorApp::show_progress(const std::string& text, bool cancellable) {
    auto& d = window_.dialogs();
    d.progress_text.set(text);
    d.progress_log_text.set("");
    d.progress_cancellable.set(cancellable);
    d.progress_visible.set(true);
}

void EditorApp::save_config_reporting() {
    if (!store_) return;
    store_->update([snapshot = config](config::EditorConfig& rec) { rec = snapshot; });
}

// ---- opening ----

bool EditorApp::activate_if_open(const fs::path& path) {
    for (std::size_t i = 0; i < documents.size(); ++i) {
        if (documents[i].path && same_path(*documents[i].path, path)) {
            active = i;
            redraw = true;
            return true;
        }
    }
    return false;
}

void EditorApp::open_path(const fs::path& given) {
    open_paths({given});
}

void EditorApp::open_paths(const std::vector<fs::path>& paths) {
    if (paths.empty()) return;
    const std::uint64_t batch = next_batch_++;
    open_batches_[batch] = OpenBatch{paths.size(), paths.size(), {}};
    for (const auto& path : paths) open_in_batch(path, batch);
}

void EditorApp::open_in_batch(const fs::path& given, std::uint64_t batch) {
    // A document is known by its absolute path: a relative one would mean
    // another file from another folder (in a recovery record, for one), and
    // two spellings of one file would become two documents with one lock.
    std::error_code ec;
    const fs::path absolute = given.empty() ? given : fs::absolute(given, ec);
    const fs::path path = ec ? given : absolute.lexically_normal();
    if (activate_if_open(path)) {
        settle_open(batch);
        return;
    }
    auto slot = std::make_shared<std::optional<MemoryCheck>>();
    {
        std::lock_guard lock(memory_checks_->mutex);
        memory_checks_->pending.push_back(slot);
    }
    pool_.post([checks = memory_checks_, slot, path, batch](std::stop_token) {
        MemoryCheck check{path, memory_need(path), std::nullopt, batch};
        if (check.need) check.available = mem_available_bytes();
        std::lock_guard lock(checks->mutex);
        *slot = std::move(check);
    });
}

void EditorApp::settle_open(std::uint64_t batch, std::optional<std::string> refusal) {
    const auto it = open_batches_.find(batch);
    if (it == open_batches_.end()) return;
    OpenBatch& open = it->second;
    if (refusal) open.refusals.push_back(std::move(*refusal));
    if (open.unsettled > 0) --open.unsettled;
    if (open.unsettled > 0) return;
    const OpenBatch done = std::move(open);
    open_batches_.erase(it);
    // One refusal stays in the status line; several are listed together.
    if (done.refusals.size() < 2) return;
    std::string text = fmt::format("{} von {} Dateien nicht geöffnet:", done.refusals.size(), done.files);
    for (const auto& line : done.refusals) text += "\n" + line;
    log::error(kTarget, "{}", text);
    window_.status_text.set(
        fmt::format("{} Dateien nicht geöffnet – die Liste steht im Hinweis", done.refusals.size()));
    show_notice(std::move(text));
}

void EditorApp::show_notice(std::string text) {
    if (pending_prompt) {
        notices_.push_back(std::move(text));
        return;
    }
    pending_prompt = PendingPrompt{PendingPrompt::Kind::Notice, 0, {}, {}};
    show_message_box(text, "OK", "", "");
}

void EditorApp::notice_makes_way() {
    if (!pending_prompt || pending_prompt->kind != PendingPrompt::Kind::Notice) return;
    notices_.push_front(window_.dialogs().message_box_text.get());
    pending_prompt.reset();
    window_.dialogs().message_box_visible.set(false);
}

void EditorApp::collect_memory_checks() {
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

void EditorApp::after_memory_check(const MemoryCheck& check) {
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
            notice_makes_way();
            if (pending_prompt) {
                log::error(kTarget, "„{}“ nicht geladen: eine andere Frage ist offen", path.string());
                window_.status_text.set(
                    fmt::format("„{}“ nicht geladen (Speicher-Rückfrage) – bitte erneut öffnen", name));
                settle_open(check.batch,
                            fmt::format("„{}“: nicht geladen (Speicher-Rückfrage) – bitte erneut öffnen", name));
                return;
            }
            // The answer comes when it comes: the open does not wait for it.
            settle_open(check.batch);
            pending_prompt = PendingPrompt{PendingPrompt::Kind::LoadAnyway, 0, {}, path};
            show_message_box(
                fmt::format("„{}“ braucht ~{} RAM, verfügbar sind {}. Bearbeiten, Speichern und Auto-Sicherung "
                            "brauchen zeitweise ein Mehrfaches. Trotzdem laden?",
                            name, format_mem_size(*need), format_mem_size(*available)),
                "Trotzdem laden", "Abbrechen", "");
            return;
        }
    }
    enqueue_load(path, check.batch);
}

void EditorApp::enqueue_load(const fs::path& path, std::uint64_t batch) {
    bool known = job_ && job_->loading_path && same_path(*job_->loading_path, path);
    for (const auto& q : load_queue) known = known || same_path(q.path, path);
    if (known)
        settle_open(batch);
    else
        load_queue.push_back({path, batch});
    start_next_load();
}

void EditorApp::start_next_load() {
    if (job_ || load_queue.empty()) return;
    QueuedLoad next = std::move(load_queue.front());
    load_queue.pop_front();
    show_progress(fmt::format("Lade {} …", next.path.string()), true);
    job_ = RunningJob::of(RunningJob::Kind::Load, load_job_starter(pool_, next.path), true);
    job_->loading_path = next.path;
    job_->batch = next.batch;
}

void EditorApp::adopt_document(Document doc, std::uint64_t recovery_id) {
    doc.recovery_id = recovery_id;
    doc.history.set_spill_dir(undo_spill_dir(config, recovery_id));
    documents.push_back(std::move(doc));
    active = documents.size() - 1;
    redraw = true;
}

// ---- closing, saving, cancelling ----

void EditorApp::close_document(std::uint64_t recovery_id) {
    const auto index = index_of(recovery_id);
    if (!index) return;
    // A closed document is no longer heard.
    if (playing && playing_document == recovery_id) stop_playback();
    documents.erase(documents.begin() + std::ptrdiff_t(*index));
    if (autosave_ && autosave_->recovery_id == recovery_id) autosave_->discarded->store(true);
    pool_.post([recovery_id](std::stop_token) { remove_recovery_files(own_pid(), recovery_id); });
    if (active != 0 && active >= documents.size()) active = documents.empty() ? 0 : documents.size() - 1;
    redraw = true;
}

Document* EditorApp::editable_doc() {
    Document* doc = active_doc();
    if (doc && doc->loading) {
        window_.status_text.set(still_loading_text(*doc));
        return nullptr;
    }
    return doc;
}

bool EditorApp::start_save(std::uint64_t recovery_id, const fs::path& target) {
    Document* doc = find(recovery_id);
    if (doc && doc->loading) {
        window_.status_text.set(still_loading_text(*doc));
        return false;
    }
    if (!doc || job_) return false;
    if (doc->recovery_damage && !doc->recovery_damage_accepted && doc->path && same_path(*doc->path, target)) {
        pending_prompt = PendingPrompt{PendingPrompt::Kind::SaveDamaged, recovery_id, {}, target};
        show_message_box(fmt::format("„{}“ ist aus einer beschädigten Sicherung wiederhergestellt ({}). Die "
                                     "Originaldatei kann mehr enthalten. Trotzdem die Originaldatei damit ersetzen?",
                                     file_name_text(target), *doc->recovery_damage),
                         "Ersetzen", "Abbrechen", "");
        return false;
    }
    SaveJob job;
    job.target = target;
    job.samples = doc->samples;
    if (doc->path && doc->source_compressed) job.source_path = doc->path;
    job.source_format = doc->source_format;
    job.sample_rate = doc->sample_rate;
    job.channels = static_cast<std::uint16_t>(doc->ch());
    job.save_rate = config.save_rate;
    job.save_format = static_cast<SaveFormat>(config.save_format);
    job.dither_16bit = config.dither_16bit;
    job.backup = doc->path && same_path(*doc->path, target);
    // A save through the encoder can be cancelled: an encoder that hangs
    // would otherwise hold the editor for good. A WAV save always ends.
    const bool encoded = audio::needs_ffmpeg_decode(target);
    show_progress(fmt::format("Speichere {} …", target.string()), encoded);
    job_ =
        RunningJob::of(RunningJob::Kind::Save, editor::start_save(pool_, std::move(job), identity_of(*doc)), encoded);
    return true;
}

void EditorApp::cancel_running_job() {
    if (!job_) return;
    if (job_->channel) job_->channel->cancel();
    // A load given up leaves nothing of its file.
    if (job_->partial_document) close_document(*job_->partial_document);
    // What was cancelled is no refusal.
    const std::uint64_t batch = job_->batch;
    job_.reset();
    settle_open(batch);
    while (!load_queue.empty()) {
        const std::uint64_t queued = load_queue.front().batch;
        load_queue.pop_front();
        settle_open(queued);
    }
    save_chain_.reset();
    window_.dialogs().progress_visible.set(false);
    window_.status_text.set("Abgebrochen");
}

void EditorApp::continue_save_chain() {
    while (save_chain_ && !job_) {
        if (save_chain_->remaining.empty()) {
            const SaveChain done = *save_chain_;
            save_chain_.reset();
            if (done.quit)
                shut_down();
            else
                close_document(done.close_document);
            return;
        }
        const std::uint64_t id = save_chain_->remaining.front();
        save_chain_->remaining.pop_front();
        Document* doc = find(id);
        if (!doc || !doc->modified()) continue;  // closed or saved meanwhile
        if (!doc->path) {
            window_.status_text.set("Kein Dateipfad – „Speichern unter“ nutzen");
            save_chain_.reset();
            return;
        }
        if (!start_save(id, *doc->path)) save_chain_.reset();
        return;
    }
}

void EditorApp::shut_down() {
    if (autosave_) autosave_->discarded->store(true);  // a snapshot still being written goes too
    remove_own_recovery_files();
    quit_requested_ = true;
}

// ---- results ----

void EditorApp::collect_job() {
    if (!job_ || !job_->channel) return;
    auto result = job_->channel->take();
    if (!result) return;
    const auto reload_of = job_->reload_of;
    const auto partial_document = job_->partial_document;
    const std::uint64_t batch = job_->batch;
    job_.reset();
    window_.dialogs().progress_visible.set(false);
    if (auto* loaded = std::get_if<LoadResult>(&*result)) {
        const std::string name = file_name_text(loaded->path);
        std::optional<std::string> refusal;
        if (!loaded->document) refusal = fmt::format("„{}“: {}", name, loaded->document.error().message());
        on_loaded(std::move(*loaded), reload_of, partial_document);
        settle_open(batch, std::move(refusal));
    } else if (auto* saved = std::get_if<SaveResult>(&*result))
        on_saved(std::move(*saved));
    else if (auto* loudness = std::get_if<LoudnessResult>(&*result))
        on_loudness(std::move(*loudness));
    else if (auto* exported = std::get_if<ExportResult>(&*result)) {
        if (exported->outcome) {
            window_.status_text.set(exported->outcome->message);
            pool_.post([target = exported->target, detail = exported->outcome->log_detail](std::stop_token) {
                append_file_log(target, "Export", detail);
            });
        } else {
            window_.status_text.set("MP3-Export fehlgeschlagen: " + exported->outcome.error().message());
        }
    }
    continue_save_chain();
    start_next_load();
}

void EditorApp::collect_load_progress() {
    if (!job_ || job_->kind != RunningJob::Kind::Load || job_->reload_of || !job_->loading_path || !job_->channel)
        return;
    auto progress = job_->channel->take_load_progress();
    if (!progress || progress->format.channels == 0) return;
    const fs::path& path = *job_->loading_path;
    Document* doc = job_->partial_document ? find(*job_->partial_document) : nullptr;
    if (job_->partial_document && !doc) return;  // closed meanwhile
    if (!doc) {
        Document fresh = make_document(progress->samples, progress->format.channels, progress->format.sample_rate,
                                       progress->format, std::move(progress->peaks));
        fresh.path = path;
        fresh.loading = true;
        fresh.expected_frames = progress->expected_frames;
        fresh.source_compressed = audio::needs_ffmpeg_decode(path);
        apply_initial_zoom(fresh);
        const std::uint64_t id = next_recovery_id++;
        adopt_document(std::move(fresh), id);
        job_->partial_document = id;
    } else {
        doc->samples = progress->samples;
        doc->peaks = std::move(progress->peaks);
        ++doc->revision;
        redraw = true;
    }
    const Frame frames = progress->samples.size() / progress->format.channels;
    window_.dialogs().progress_text.set(
        progress->expected_frames > 0
            ? fmt::format("Lade {} … {} %", path.string(), frames * 100 / progress->expected_frames)
            : fmt::format("Lade {} … {} s gelesen", path.string(),
                          frames / std::max<Frame>(progress->format.sample_rate, 1)));
}

void EditorApp::on_loaded(LoadResult result, std::optional<std::uint64_t> reload_of,
                          std::optional<std::uint64_t> partial_document) {
    if (!reload_of) {
        // The document shown while loading goes; the whole one takes its place.
        Document* partial = partial_document ? find(*partial_document) : nullptr;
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
            whole.history.set_spill_dir(undo_spill_dir(config, whole.recovery_id));
            *partial = std::move(whole);
        } else {
            adopt_document(std::move(*result.document), next_recovery_id++);
        }
        redraw = true;
        window_.status_text.set("");
        // The pyramids of the views shown while loading (a new one every
        // tenth of a second, on the reading thread) are freed by now; their
        // memory goes back to the system instead of staying with the
        // allocator's free lists (tens of MB for an hour).
        ::malloc_trim(0);
        return;
    }
    // "Neu laden": the file's new content replaces the document's samples.
    Document* doc = find(*reload_of);
    if (!doc) return;
    if (!result.document) {
        window_.status_text.set("Neu laden fehlgeschlagen: " + result.document.error().message());
        redraw = true;
        return;
    }
    Document& fresh = *result.document;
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
    doc->history.reset_saved();
    refresh_after_edit(*doc);
    log::info("tovu_editor::document", "Neu geladen: {}", result.path.string());
    redraw = true;
}

void EditorApp::on_saved(SaveResult result) {
    if (!result.outcome) {
        window_.status_text.set("Speichern fehlgeschlagen: " + result.outcome.error().message());
        save_chain_.reset();
        return;
    }
    window_.status_text.set(result.outcome->message);
    pool_.post([target = result.target, detail = result.outcome->log_detail](std::stop_token) {
        append_file_log(target, "Gespeichert", detail);
    });
    // Only the document the save was made of, and only while it is open: a
    // document closed meanwhile gets no path and no lock.
    Document* doc = find(result.document.recovery_id);
    if (!doc) return;
    if (!doc->path || !same_path(*doc->path, result.target)) {
        doc->lock.reset();
        auto lock = lock_document_file(result.target);
        doc->lock = std::move(lock.lock);
        doc->lock_note = std::move(lock.notice);
        doc->path = result.target;
    }
    doc->source_compressed = audio::needs_ffmpeg_decode(result.target);
    // Saved is the state the save was made of; edits made while it ran stay
    // unsaved. Every change advances the revision once, so when the changes
    // since were only new steps on top, that state is still the one at the
    // captured undo position. After an undo (or steps dropped from the
    // bottom) the saved state is no longer in the history: no position
    // counts as saved then.
    const std::uint64_t changes = doc->revision - result.document.revision;
    const std::size_t depth = doc->history.depth();
    if (changes == 0)
        doc->history.mark_saved();
    else if (depth >= result.document.undo_depth && depth - result.document.undo_depth == changes)
        doc->history.mark_saved_at(result.document.undo_depth);
    else
        doc->history.mark_saved_at(std::nullopt);
    doc->disk_state = read_disk_state(result.target);
    ++doc->revision;
    doc->dirty = false;
    // The file now holds what the document holds.
    if (doc->recovery_damage) doc->load_note.reset();
    doc->recovery_damage.reset();
    doc->autosaved_revision.reset();
    pool_.post([id = doc->recovery_id](std::stop_token) { remove_recovery_files(own_pid(), id); });
}

// ---- recovery ----

void EditorApp::offer_recovery(std::vector<RecoveryEntry> entries) {
    if (entries.empty()) return;
    auto slot = std::make_shared<std::optional<std::vector<RecoveryEntry>>>();
    auto mutex = std::make_shared<std::mutex>();
    recovery_check_ = RecoveryCheck{slot, mutex};
    pool_.spawn("tovu-rec-check", [entries = std::move(entries), slot, mutex](std::stop_token) mutable {
        for (auto& entry : entries) {
            entry.damage = check_recovery_entry(entry);
            if (entry.damage) log::warn(kTarget, "Sicherung {} beschädigt: {}", entry.wav.string(), *entry.damage);
        }
        std::lock_guard lock(*mutex);
        *slot = std::move(entries);
    });
}

void EditorApp::ask_recovery(std::vector<RecoveryEntry> entries) {
    notice_makes_way();
    const std::string question = recovery_question(entries);
    pending_prompt = PendingPrompt{PendingPrompt::Kind::Restore, 0, std::move(entries), {}};
    show_message_box(question, "Wiederherstellen", "Verwerfen", "");
}

void EditorApp::restore_recovery_entries(std::vector<RecoveryEntry> entries) {
    std::vector<std::uint64_t> ids;
    for (std::size_t i = 0; i < entries.size(); ++i) ids.push_back(next_recovery_id++);
    auto slot = std::make_shared<std::optional<std::vector<RestoreResult>>>();
    auto mutex = std::make_shared<std::mutex>();
    restore_job_ = RestoreJob{slot, mutex};
    pool_.spawn("tovu-restore", [entries = std::move(entries), ids, slot, mutex](std::stop_token) {
        std::vector<RestoreResult> results;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const RecoveryEntry& entry = entries[i];
            RestoreResult r{path_display_name(entry.meta.orig_path), ids[i], std::unexpected(BaseError::io(""))};
            std::string error;
            auto wav = adopt_recovery_entry(entry, ids[i], &error);
            if (!wav) {
                r.document = std::unexpected(BaseError::io(error));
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
                SourceFormat format = loaded->format;
                format.bits_per_sample = entry.meta.bits_per_sample;
                format.is_float = entry.meta.is_float;
                const std::uint64_t frames = loaded->samples.size() / loaded->format.channels;
                Document doc = make_document(std::move(loaded->samples), loaded->format.channels,
                                             loaded->format.sample_rate, format);
                if (entry.meta.orig_path) {
                    const fs::path orig(*entry.meta.orig_path);
                    doc.path = orig;
                    std::error_code ec;
                    if (fs::exists(orig, ec)) {
                        auto lock = lock_document_file(orig);
                        doc.lock = std::move(lock.lock);
                        doc.lock_note = std::move(lock.notice);
                        doc.disk_state = read_disk_state(orig);
                    }
                }
                doc.source_compressed = entry.meta.src_compressed;
                doc.recovery_damage = entry.damage;
                doc.load_note = load_note_of(*loaded);
                // The snapshot's loss, not the file's: said as long as the document is shown.
                if (entry.damage)
                    doc.load_note = fmt::format(
                        "Aus beschädigter Sicherung: {} – „Speichern“ fragt, bevor es die Originaldatei ersetzt",
                        *entry.damage);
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

void EditorApp::on_restored(std::vector<RestoreResult> results) {
    std::size_t restored = 0;
    std::string damaged;
    for (auto& r : results) {
        if (!r.document) {
            const std::string error = r.document.error().message();
            log::error(kTarget, "Wiederherstellung {}: {}", r.name, error);
            window_.status_text.set(fmt::format("Wiederherstellung {} fehlgeschlagen: {}", r.name, error));
            continue;
        }
        if (r.document->recovery_damage)
            damaged += fmt::format("{}„{}“ ({})", damaged.empty() ? "" : ", ", r.name, *r.document->recovery_damage);
        adopt_document(std::move(*r.document), r.recovery_id);
        ++restored;
    }
    if (restored > 0 && damaged.empty())
        window_.status_text.set(fmt::format(
            "{} Datei(en) wiederhergestellt – „Speichern“ übernimmt den Stand in die Originaldatei", restored));
    else if (restored > 0)
        window_.status_text.set(
            fmt::format("{} Datei(en) wiederhergestellt, beschädigt: {} – „Speichern“ fragt, "
                        "bevor es die Originaldatei ersetzt",
                        restored, damaged));
}

void EditorApp::autosave_step() {
    const auto now = clock_();
    if (autosave_) {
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
            last_autosave_ = now;
            return;
        }
        if (Document* doc = find(done.recovery_id)) doc->autosaved_revision = done.revision;
    }
    if (config.autosave_secs == 0 || now - last_autosave_ < std::chrono::seconds(config.autosave_secs)) return;
    Document* chosen = nullptr;
    for (auto& d : documents)
        if (d.modified() && d.autosaved_revision != d.revision) {
            chosen = &d;
            break;
        }
    if (!chosen) {
        last_autosave_ = now;
        return;
    }
    // The writer holds a snapshot of the samples; with too little memory
    // free the step is skipped until the next interval.
    if (const auto available = mem_available_bytes()) {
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
        std::lock_guard lock(*job.mutex);
        *job.outcome = std::move(outcome);
    });
}

void EditorApp::write_recovery_snapshots_now() {
    // A running auto-save writes the same files: it ends first.
    if (autosave_) {
        for (;;) {
            {
                std::lock_guard lock(*autosave_->mutex);
                if (*autosave_->outcome) {
                    if (!**autosave_->outcome)
                        if (Document* doc = find(autosave_->recovery_id)) doc->autosaved_revision = autosave_->revision;
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        autosave_.reset();
    }
    for (const Document& doc : documents) {
        if (!doc.modified() || doc.autosaved_revision == doc.revision) continue;
        const auto failed = write_recovery_snapshot(
            own_pid(), doc.recovery_id,
            [&](const fs::path& p) {
                return write_store_as_wav_f32(p, doc.samples, std::uint16_t(doc.ch()), doc.sample_rate);
            },
            recovery_meta_of(doc));
        if (failed)
            log::error(kTarget, "Sicherung von {} fehlgeschlagen: {}", display_name(doc), *failed);
        else
            log::info(kTarget, "Gesichert für den nächsten Start: {}", display_name(doc));
    }
}

void EditorApp::tick() {
    ++tick_counter;
    publish_progress_lines();
    collect_memory_checks();
    collect_load_progress();
    collect_job();
    collect_spilled_undo();
    if (recovery_check_) {
        std::optional<std::vector<RecoveryEntry>> checked;
        {
            std::lock_guard lock(*recovery_check_->mutex);
            checked = std::move(*recovery_check_->slot);
            recovery_check_->slot->reset();
        }
        if (checked) {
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
    collect_settings_save();
    if (!pending_prompt && !notices_.empty()) {
        std::string text = std::move(notices_.front());
        notices_.pop_front();
        show_notice(std::move(text));
    }
    // Once a second: the auto-save and whether the active file changed on disk.
    if (tick_counter % 20 == 0) {
        autosave_step();
        check_disk_change();
    }
    {
        std::optional<VoidResult> saved;
        {
            std::lock_guard lock(*config_outcome_mutex_);
            saved = std::move(*config_outcome_);
            config_outcome_->reset();
        }
        if (saved && !*saved) {
            const std::string text = "Konfiguration speichern fehlgeschlagen: " + saved->error().to_string();
            log::warn(kTarget, "{}", text);
            window_.status_text.set(text);
        }
    }
    publish();
}

// ---- handlers ----

void EditorApp::message_box_answered(std::int32_t index) {
    window_.dialogs().message_box_visible.set(false);
    if (!pending_prompt) return;
    PendingPrompt prompt = std::move(*pending_prompt);
    pending_prompt.reset();
    switch (prompt.kind) {
        case PendingPrompt::Kind::CloseDocument:
            if (!find(prompt.document)) return;
            if (index == 0) {
                save_chain_ = SaveChain{{prompt.document}, false, prompt.document};
                continue_save_chain();
            } else if (index == 1) {
                close_document(prompt.document);
            }
            return;
        case PendingPrompt::Kind::Quit:
            if (index == 0) {
                SaveChain chain{{}, true, 0};
                for (const auto& d : documents)
                    if (d.modified()) chain.remaining.push_back(d.recovery_id);
                save_chain_ = std::move(chain);
                continue_save_chain();
            } else if (index == 1) {
                shut_down();
            }
            return;
        case PendingPrompt::Kind::FileChanged: {
            Document* doc = find(prompt.document);
            if (!doc || !doc->path) return;
            if (index == 0) {
                if (job_) {
                    window_.status_text.set("Neu laden fehlgeschlagen: ein anderer Auftrag läuft");
                    return;
                }
                show_progress(fmt::format("Lade {} …", doc->path->string()), true);
                job_ = RunningJob::of(RunningJob::Kind::Load, load_job_starter(pool_, *doc->path), true);
                job_->reload_of = prompt.document;
            } else if (index == 1) {
                doc->disk_state = read_disk_state(*doc->path);
            }
            return;
        }
        case PendingPrompt::Kind::Restore:
            if (index == 0)
                restore_recovery_entries(std::move(prompt.entries));
            else
                pool_.post([entries = std::move(prompt.entries)](std::stop_token) {
                    for (const auto& e : entries) discard_recovery_entry(e);
                });
            return;
        case PendingPrompt::Kind::LoadAnyway:
            if (index == 0) enqueue_load(prompt.path);
            return;
        case PendingPrompt::Kind::DeleteAllMarkers: {
            Document* doc = find(prompt.document);
            if (index != 0 || !doc) return;
            const std::size_t count = doc->markers.size();
            doc->markers.clear();
            redraw = true;
            window_.status_text.set(fmt::format("{} Marker gelöscht", count));
            return;
        }
        case PendingPrompt::Kind::ExportOverwrite: {
            const Document* doc = find(prompt.document);
            if (index == 0 && doc && !job_) start_export_job(*doc, prompt.path);
            return;
        }
        case PendingPrompt::Kind::SaveDamaged: {
            Document* doc = find(prompt.document);
            if (index != 0 || !doc) return;
            doc->recovery_damage_accepted = true;
            if (!start_save(prompt.document, prompt.path) && job_)
                window_.status_text.set("Speichern nicht gestartet: ein anderer Auftrag läuft");
            return;
        }
        case PendingPrompt::Kind::NewPresetOverEdits:
            if (index == 0 && !store_shown_preset()) return;
            if (index == 0 || index == 1) add_preset();
            return;
        case PendingPrompt::Kind::DeletePreset:
            if (index == 0) delete_preset(prompt.preset);
            return;
        case PendingPrompt::Kind::Notice:
            return;
    }
}

void EditorApp::document_close_requested(std::int32_t index) {
    if (index < 0 || std::size_t(index) >= documents.size()) return;
    Document& doc = documents[std::size_t(index)];
    if (doc.loading) {
        cancel_running_job();  // closes it
        return;
    }
    if (!doc.modified()) {
        close_document(doc.recovery_id);
        return;
    }
    pending_prompt = PendingPrompt{PendingPrompt::Kind::CloseDocument, doc.recovery_id, {}, {}};
    show_message_box(fmt::format("„{}“ hat ungespeicherte Änderungen.", display_name(doc)), "Speichern", "Verwerfen",
                     "Abbrechen");
}

void EditorApp::document_tab_selected(std::int32_t index) {
    if (index < 0 || std::size_t(index) >= documents.size()) return;
    active = std::size_t(index);
    redraw = true;
}

bool EditorApp::close_requested() {
    if (job_) {
        // A save or an export keeps the window until it has ended (or the
        // operator cancelled it); the progress says so.
        if (job_->kind == RunningJob::Kind::Save || job_->kind == RunningJob::Kind::Export) {
            const bool save = job_->kind == RunningJob::Kind::Save;
            job_->note = !job_->cancellable ? "Das Fenster bleibt offen, bis das Speichern fertig ist."
                         : save ? "Das Fenster bleibt offen, bis das Speichern fertig ist. „Abbrechen“ beendet es; "
                                  "die Datei bleibt dann, wie sie war."
                                : "Das Fenster bleibt offen, bis der Export fertig ist. „Abbrechen“ beendet ihn; "
                                  "die Zieldatei bleibt dann, wie sie war.";
            window_.status_text.set(job_->note);
            publish_progress_lines();
            return false;
        }
        if (!job_->cancellable) return false;
        cancel_running_job();
    }
    std::size_t modified = 0;
    for (const auto& d : documents) modified += d.modified() ? 1 : 0;
    if (modified > 0) {
        pending_prompt = PendingPrompt{PendingPrompt::Kind::Quit, 0, {}, {}};
        show_message_box(fmt::format("{} Datei(en) mit ungespeicherten Änderungen.", modified), "Alle speichern",
                         "Verwerfen", "Abbrechen");
        return false;
    }
    shut_down();
    return true;
}

void EditorApp::ask_file_changed(std::uint64_t recovery_id) {
    Document* doc = find(recovery_id);
    if (!doc || !doc->path) return;
    notice_makes_way();
    pending_prompt = PendingPrompt{PendingPrompt::Kind::FileChanged, recovery_id, {}, {}};
    show_message_box(fmt::format("„{}“ wurde außerhalb des Editors geändert. Neu laden?", file_name_text(*doc->path)),
                     "Neu laden", "Ignorieren", "");
}

void EditorApp::publish_progress_lines() {
    // The running job's progress lines, shown under its title, and why the
    // window stays open.
    if (!job_ || !job_->channel) return;
    std::string lines;
    for (const auto& line : job_->channel->progress_lines()) {
        if (!lines.empty()) lines += '\n';
        lines += line;
    }
    if (!job_->note.empty()) lines += (lines.empty() ? "" : "\n") + job_->note;
    window_.dialogs().progress_log_text.set(std::move(lines));
}

void EditorApp::job_cancel_clicked() {
    if (job_ && job_->cancellable) cancel_running_job();
}

void EditorApp::apply_initial_zoom(Document& doc) {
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

void EditorApp::on_loudness(LoudnessResult result) {
    if (!result.outcome) {
        window_.status_text.set("LUFS-Normalisierung: " + result.outcome.error());
        return;
    }
    Document* doc = find(result.document.recovery_id);
    if (!doc) return;  // closed meanwhile
    const std::size_t ch = doc->ch();
    const auto& processed = result.outcome->samples;
    if (doc->revision != result.document.revision || result.end * ch > doc->samples.size() ||
        processed.size() != (result.end - result.start) * ch) {
        window_.status_text.set("LUFS-Normalisierung verworfen (Datei geändert)");
        return;
    }
    std::string detail;
    for (const auto& line : result.outcome->report) {
        if (!detail.empty()) detail += '\n';
        detail += line;
    }
    SampleStore removed = doc->samples.slice(result.start * ch, processed.size());
    apply_processing_step(*doc, "Normalisieren (LUFS)",
                          Replace{std::move(removed), SampleStore(std::move(result.outcome->samples)), result.start});
    if (doc->path)
        pool_.post([path = *doc->path, target = result.target_lufs, detail](std::stop_token) {
            append_file_log(path, fmt::format("LUFS-Normalisierung auf {:.1f} LUFS (im Editor)", target), detail);
        });
    redraw = true;
    // A selection says so: the rest of the file keeps its loudness.
    show_message_box(fmt::format("LUFS-Normalisierung {}auf {:.1f} LUFS:\n\n{}",
                                 result.from_selection ? "der Auswahl " : "", result.target_lufs, detail),
                     "Schließen", "", "");
}

void EditorApp::check_disk_change() {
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
        Document* doc = find(done->recovery_id);
        // A reading taken while the editor itself changed what it knows of
        // the file (a save, a reload, "Ignorieren") says nothing about others.
        if (!pending_prompt && !job_ && doc && doc == active_doc() && doc->path && *doc->path == done->path &&
            doc->disk_state == done->known) {
            const bool changed = done->state ? doc->disk_state != done->state : doc->disk_state.has_value();
            if (changed) ask_file_changed(doc->recovery_id);
        }
    }
    if (pending_prompt || job_) return;
    Document* doc = active_doc();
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

std::optional<Frame> EditorApp::follow_playback() {
    if (!play_loop_forced) play_loop = window_.loop_enabled.get();
    player.state->set_volume(monitor_gain);
    std::optional<Frame> position;
    if (playing && playback) {
        if (player.playing->load()) {
            position = playback_frame(player.state->position.load(), *playback);
        } else if (play_loop) {
            // A loop starts again from the segment's start; a failed start is
            // tried again in the next tick, silently.
            if (!playback->buffer.empty() &&
                audio::play_samples(player, playback->buffer, 0, playback->output_rate, playback->channels))
                position = playback->start;
        } else {
            playing = false;
        }
    } else {
        playing = false;
    }
    window_.is_playing.set(position.has_value());
    return position;
}

void EditorApp::publish() {
    const std::optional<Frame> position = follow_playback();
    view_tick_.publish(documents, active, clipboard.has_value(), redraw, position, config.follow_cursor,
                       {view_pixels(window_.waveform_width.get()), view_pixels(window_.waveform_height.get()),
                        view_pixels(window_.overview_width.get())});
}

}  // namespace tovu::editor
