#include "app/save_actions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "proclog/file_log.hpp"
#include "tovu/audio/audio_file.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {

namespace {

constexpr std::string_view kTarget = "tovu_editor::app";

const std::vector<FileFilter>& chooser_filters() {
    static const std::vector<FileFilter> filters = {
        {"WAV-Dateien", {"wav", "wave"}}, {"MP3", {"mp3"}},   {"FLAC (verlustfrei)", {"flac"}},
        {"OGG Vorbis", {"ogg"}},          {"Opus", {"opus"}}, {"AAC (M4A)", {"m4a"}},
    };
    return filters;
}

}  // namespace

SaveActions::SaveActions(EditorState& state, DocumentSession& session)
    : state_(state),
      window_(state.window()),
      pool_(state.pool()),
      config_(state.config()),
      job_(state.running_job()),
      session_(session) {}

bool SaveActions::start_save(std::uint64_t recovery_id, const fs::path& target) {
    Document* doc = state_.documents().find(recovery_id);
    if (doc && doc->loading) {
        window_.status_text.set(still_loading_text(*doc));
        return false;
    }
    if (!doc || job_) return false;
    if (doc->recovery_damage && !doc->recovery_damage_accepted && doc->path && same_path(*doc->path, target)) {
        state_.ask(PendingPrompt{PendingPrompt::Kind::SaveDamaged, recovery_id, {}, target});
        state_.show_message_box(
            fmt::format("„{}“ ist aus einer beschädigten Sicherung wiederhergestellt ({}). Die "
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
    job.save_rate = config_.save_rate;
    job.save_format = static_cast<SaveFormat>(config_.save_format);
    job.dither_16bit = config_.dither_16bit;
    job.backup = doc->path && same_path(*doc->path, target);
    // A save through the encoder can be cancelled: an encoder that hangs
    // would otherwise hold the editor for good. A WAV save always ends.
    const bool encoded = audio::needs_ffmpeg_decode(target);
    state_.show_progress(fmt::format("Speichere {} …", target.string()), encoded);
    saving_log_ = doc->history.held_log_entries();
    job_ = EditorState::RunningJob::of(EditorState::RunningJob::Kind::Save,
                                       editor::start_save(pool_, std::move(job), identity_of(*doc)), encoded);
    return true;
}

void SaveActions::continue_save_chain() {
    while (save_chain_ && !job_) {
        if (save_chain_->remaining.empty()) {
            const SaveChain done = *save_chain_;
            save_chain_.reset();
            if (done.quit)
                session_.shut_down();
            else
                session_.close_document(done.close_document);
            return;
        }
        const std::uint64_t id = save_chain_->remaining.front();
        save_chain_->remaining.pop_front();
        Document* doc = state_.documents().find(id);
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

void SaveActions::save_then_close(std::uint64_t recovery_id) {
    save_chain_ = SaveChain{{recovery_id}, false, recovery_id};
    continue_save_chain();
}

void SaveActions::save_all_then_quit() {
    SaveChain chain{{}, true, 0};
    for (const auto& d : state_.documents())
        if (d.modified()) chain.remaining.push_back(d.recovery_id);
    save_chain_ = std::move(chain);
    continue_save_chain();
}

void SaveActions::on_exported(ExportResult result) {
    if (result.outcome) {
        window_.status_text.set(result.outcome->message);
        pool_.post([target = result.target, detail = result.outcome->log_detail](std::stop_token) {
            append_file_log(target, "Export", detail);
        });
    } else {
        window_.status_text.set("MP3-Export fehlgeschlagen: " + result.outcome.error().message());
    }
}

void SaveActions::on_saved(SaveResult result) {
    if (!result.outcome) {
        saving_log_.clear();
        window_.status_text.set("Speichern fehlgeschlagen: " + result.outcome.error().message());
        save_chain_.reset();
        return;
    }
    window_.status_text.set(result.outcome->message);
    // The log says what the saved file holds: the processing steps it has
    // gained since the log last spoke of it, and those undone since.
    std::vector<StepLogEntry> held = std::exchange(saving_log_, {});
    Document* doc = state_.documents().find(result.document.recovery_id);
    std::vector<StepLogEntry> undone, added = held;
    if (doc && doc->logged_path && same_path(*doc->logged_path, result.target)) {
        auto in = [](const std::vector<StepLogEntry>& list, const StepLogEntry& e) {
            return std::ranges::any_of(list, [&](const StepLogEntry& x) { return x.serial == e.serial; });
        };
        std::erase_if(added, [&](const StepLogEntry& e) { return in(doc->logged_steps, e); });
        for (const StepLogEntry& e : doc->logged_steps)
            if (!in(held, e)) undone.push_back(e);
    }
    pool_.post([target = result.target, detail = result.outcome->log_detail, undone = std::move(undone),
                added = std::move(added)](std::stop_token) {
        for (const StepLogEntry& e : undone) append_file_log(target, "Rückgängig gemacht: " + e.message, e.detail);
        for (const StepLogEntry& e : added) append_file_log(target, e.message, e.detail, e.when);
        append_file_log(target, "Gespeichert", detail);
    });
    // Only the document the save was made of, and only while it is open: a
    // document closed meanwhile gets no path and no lock.
    if (!doc) return;
    doc->logged_steps = std::move(held);
    doc->logged_path = result.target;
    if (!doc->path || !same_path(*doc->path, result.target)) {
        doc->lock.reset();
        auto lock = lock_document_file(result.target);
        doc->lock = std::move(lock.lock);
        doc->lock_note = std::move(lock.notice);
        doc->path = result.target;
    }
    doc->source_compressed = audio::needs_ffmpeg_decode(result.target);
    // The file's format is now the one written: the info line says it, and
    // "Wie Eingangsformat" keeps it.
    if (result.outcome->written) doc->source_format = *result.outcome->written;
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

void SaveActions::save_action() {
    Document* doc = state_.editable_doc();
    if (job_) return;
    if (!doc) return;
    if (!doc->path) {
        window_.status_text.set("Kein Dateipfad – „Speichern unter“ nutzen");
        return;
    }
    start_save(doc->recovery_id, fs::path(*doc->path));
}

void SaveActions::save_as_dialog() {
    Document* doc = state_.editable_doc();
    if (!doc || job_ || !chooser_) return;
    FileChooserRequest request{true, chooser_filters(), std::nullopt, {}, "Speichern unter"};
    if (doc->path) {
        request.folder = doc->path->parent_path();
        request.proposed_name = doc->path->filename().string();
    }
    // The chooser may run the event loop: a load can finish or a tab close
    // meanwhile. The action stays with the document it was asked for.
    const std::uint64_t id = doc->recovery_id;
    const auto chosen = ask_chooser(request, "Speichern");
    if (!chosen || job_ || !state_.documents().find(id)) return;
    start_save(id, *chosen);
}

std::optional<fs::path> SaveActions::ask_chooser(const FileChooserRequest& request, const char* action) {
    // The chooser may outlive a replacement of chooser_ while it is open.
    auto chooser = chooser_;
    ChosenPath chosen = chooser->choose(request);
    if (chosen.path) return chosen.path;
    if (chosen.failure.empty())
        window_.status_text.set(fmt::format("{} abgebrochen", action));
    else
        window_.status_text.set(fmt::format("{} nicht möglich: {}", action, chosen.failure));
    return std::nullopt;
}

void SaveActions::export_dialog() {
    Document* doc = state_.editable_doc();
    if (!doc || job_ || !chooser_) return;
    FileChooserRequest request{
        true, {chooser_filters().begin() + 1, chooser_filters().end()}, std::nullopt, {}, "Exportieren"};
    if (doc->path) {
        request.folder = doc->path->parent_path();
        const std::string name = doc->path->filename().string();
        const auto dot = name.rfind('.');
        const std::string stem = dot == std::string::npos || dot == 0 || name == ".." ? name : name.substr(0, dot);
        request.proposed_name = stem + ".mp3";
    }
    const std::uint64_t id = doc->recovery_id;
    auto chosen = ask_chooser(request, "Export");
    if (!chosen || job_) return;
    doc = state_.documents().find(id);
    if (!doc) return;
    if (!audio::is_export_format_supported(*chosen)) {
        chosen->replace_extension("mp3");
        // The chooser asked about the name it showed, not about this one:
        // an existing file of the new name is replaced only when the
        // operator says so.
        std::error_code ec;
        if (fs::exists(*chosen, ec) || ec) {
            state_.ask(PendingPrompt{PendingPrompt::Kind::ExportOverwrite, id, {}, *chosen});
            state_.show_message_box(fmt::format("{} gibt es schon. Ersetzen?", chosen->string()), "Ersetzen",
                                    "Abbrechen", "");
            return;
        }
    }
    start_export_job(*doc, *chosen);
}

void SaveActions::start_export_job(const Document& doc, const fs::path& target) {
    ExportJob job;
    job.samples = doc.samples;
    job.target = target;
    job.tag_source = doc.path;
    job.sample_rate = doc.sample_rate;
    job.channels = static_cast<std::uint16_t>(doc.ch());
    job.copy_tags = doc.source_compressed;
    job.bits = kept_bits(doc.source_format);
    job.dither_16bit = config_.dither_16bit;
    // An encoder that hangs would otherwise hold the editor for good: the
    // export is cancelled like a save (the target stays as it was).
    state_.show_progress(fmt::format("Exportiere: {} …", target.string()), true);
    job_ =
        EditorState::RunningJob::of(EditorState::RunningJob::Kind::Export, start_export(pool_, std::move(job)), true);
}

void SaveActions::open_file_action() {
    if (!chooser_) return;
    FileChooserRequest request;
    request.title = "Öffnen";
    request.filters = {
        {"Audio-Dateien", {"wav", "wave", "mp3", "flac", "ogg", "oga", "opus", "m4a", "aac", "wma", "aiff", "aif"}},
        {"WAV-Dateien", {"wav", "wave"}},
        {"MP3-Dateien", {"mp3"}}};
    const auto chosen = ask_chooser(request, "Öffnen");
    if (chosen && state_.handler_may_run()) session_.open_path(*chosen);
}

}  // namespace tovu::editor
