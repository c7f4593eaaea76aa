#include "app/editor_app.hpp"

#include <fmt/format.h>

#include "proclog/file_log.hpp"
#include "tovu/core/log.hpp"

namespace tovu::editor {

namespace {

constexpr std::string_view kTarget = "tovu_editor::app";

}  // namespace

void EditorApp::wire() {
    ui_thread_ = std::this_thread::get_id();
    auto& d = window_.dialogs();
    d.message_box_answered.install([this](std::int32_t i) { message_box_answered(i); });
    DocumentSession::install();
    WaveformInput::install();
    DialogHandlers::install();
    ToolbarHandlers::install();
    // Nothing reaches the application once the window is going away, or
    // from a thread other than the UI thread.
    const auto allow = [this] { return handler_may_run(); };
    window_.visit_callbacks([&](auto& callback) { callback.guard(allow); });
}

void EditorApp::tick() {
    ++tick_counter;
    publish_progress_lines();
    collect_memory_checks();
    collect_load_progress();
    collect_job();
    collect_spilled_undo();
    // Said once per document, after what the step itself said.
    for (Document& doc : documents) {
        if (!doc.history.take_full_notice()) continue;
        const std::string said = window_.status_text.get();
        const std::string notice = fmt::format(
            "Rückgängig-Verlauf voll ({} Schritte): die ältesten Schritte lassen sich nicht mehr rückgängig machen",
            UndoHistory::kMaxSteps);
        window_.status_text.set(said.empty() ? notice : said + " – " + notice);
    }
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
        case PendingPrompt::Kind::SelectPresetOverEdits:
            if (index == 0 && !store_shown_preset()) return;
            if (index == 0 || index == 1) show_preset(std::int32_t(prompt.document));
            return;
        case PendingPrompt::Kind::DeletePreset:
            if (index == 0) delete_preset(prompt.preset);
            return;
        case PendingPrompt::Kind::Notice:
            return;
    }
}

void EditorApp::publish() {
    const std::optional<Frame> position = follow_playback();
    view_tick_.publish(documents, active, clipboard.has_value(), redraw, position, config.follow_cursor,
                       {view_pixels(window_.waveform_width.get()), view_pixels(window_.waveform_height.get()),
                        view_pixels(window_.overview_width.get())});
}

}  // namespace tovu::editor
