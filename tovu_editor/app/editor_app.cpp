/*
 * Turns finished background work and message box answers into calls on the editor's areas, and
 * brings the window up to date. The constructor links the areas through hooks; wire() then
 * installs their callbacks and puts the thread and window guard on them. From there tick() is the
 * pulse: it gathers results, lets collect_job() free the single job slot and hand its result on,
 * and ends with publish(). Answers arrive apart from the tick in message_box_answered(), which
 * takes the pending prompt out of the shared state and acts on what it names.
 */
#include "app/editor_app.hpp"

#include <fmt/format.h>

namespace tovu::editor {

EditorApp::EditorApp(EditorWindow& window, settings::EditorConfig config, std::shared_ptr<EditorSettingsStore> store,
                     ui::WorkerPool& pool)
    : state_(window, std::move(config), std::move(store), pool),
      view_tick_(window, window, window, window, window.window_title) {
    // What a closed document, the program's end and a cancel mean for the
    // recovery snapshots and the chain of saves.
    session_.set_hooks({[this](std::uint64_t id) { recovery_.discard_autosave_of(id); },
                        [this] { recovery_.discard_autosave(); }, [this] { saving_.drop_save_chain(); }});
}

void EditorApp::wire() {
    // handler_may_run() compares the calling thread with the one recorded here, so wire() must run
    // on the UI thread; otherwise the guard would refuse the window's own calls.
    state_.take_ui_thread();
    EditorWindow& window = state_.window();
    window.dialogs().message_box_answered.install([this](std::int32_t i) { message_box_answered(i); });
    session_.install();
    waveform_.install();
    dialogs_.install();
    toolbar_.install();
    // Nothing reaches the application once the window is going away, or
    // from a thread other than the UI thread.
    const auto allow = [this] { return state_.handler_may_run(); };
    window.visit_callbacks([&](auto& callback) { callback.guard(allow); });
}

void EditorApp::tick() {
    EditorWindow& window = state_.window();
    ++tick_counter_;
    state_.publish_progress_lines();
    session_.collect_memory_checks();
    session_.collect_load_progress();
    collect_job();
    processing_.collect_spilled_undo();
    // Said once per document, after what the step itself said.
    for (Document& doc : state_.documents()) {
        if (!doc.history.take_full_notice()) continue;
        const std::string said = window.status_text.get();
        const std::string notice = fmt::format(
            "Rückgängig-Verlauf voll ({} Schritte): die ältesten Schritte lassen sich nicht mehr rückgängig machen",
            UndoHistory::kMaxSteps);
        window.status_text.set(said.empty() ? notice : said + " – " + notice);
    }
    recovery_.collect_checks_and_restores();
    dialogs_.collect_settings_save();
    // Placed after the collecting steps: a question opened by one of them keeps the box, and the
    // notice waits for a later tick.
    state_.show_waiting_notice();
    // Once a second: the auto-save and whether the active file changed on disk.
    if (tick_counter_ % 20 == 0) {
        recovery_.autosave_step();
        session_.check_disk_change();
    }
    // Late in the tick, so that a failed settings save replaces a status text set by the steps
    // above and is not overwritten by them.
    state_.report_config_outcome();
    publish();
}

void EditorApp::collect_job() {
    auto& job = state_.running_job();
    if (!job || !job->channel) return;
    auto result = job->channel->take();
    // No result yet: the job stays in its slot and the next tick asks again.
    if (!result) return;
    const auto reload_of = job->reload_of;
    const auto partial_document = job->partial_document;
    const std::uint64_t batch = job->batch;
    // The slot is freed before the result is handed on, or the handlers and the two calls at the
    // end would still see a running job and could not start the next one. The fields needed later
    // are copied out first, as reset() destroys them.
    job.reset();
    state_.window().dialogs().progress_visible.set(false);
    if (auto* loaded = std::get_if<LoadResult>(&*result)) {
        const std::string name = file_name_text(loaded->path);
        std::optional<std::string> refusal;
        // Built before the result is moved into on_loaded(); settle_open() gets the error text
        // afterwards, or nothing when the file loaded.
        if (!loaded->document) refusal = fmt::format("„{}“: {}", name, loaded->document.error().message());
        session_.on_loaded(std::move(*loaded), reload_of, partial_document);
        session_.settle_open(batch, std::move(refusal));
    } else if (auto* saved = std::get_if<SaveResult>(&*result))
        saving_.on_saved(std::move(*saved));
    else if (auto* loudness = std::get_if<LoudnessResult>(&*result))
        processing_.on_loudness(std::move(*loudness));
    else if (auto* exported = std::get_if<ExportResult>(&*result))
        saving_.on_exported(std::move(*exported));
    // Both calls compete for the one job slot. The save chain is asked first and so goes ahead of
    // a queued file.
    saving_.continue_save_chain();
    session_.start_next_load();
}

void EditorApp::message_box_answered(std::int32_t index) {
    state_.window().dialogs().message_box_visible.set(false);
    // Taking the prompt out before acting on it means it is answered at most once, and a branch
    // below may ask a new question without this call clearing it.
    std::optional<PendingPrompt> asked = state_.take_prompt();
    if (!asked) return;
    PendingPrompt prompt = std::move(*asked);
    switch (prompt.kind) {
        case PendingPrompt::Kind::CloseDocument:
            // The document may have gone while the box was open; its id then finds nothing and the
            // answer lapses. Otherwise 0 saves and closes, 1 closes at once, and another index
            // leaves the document open.
            if (!state_.documents().find(prompt.document)) return;
            if (index == 0)
                saving_.save_then_close(prompt.document);
            else if (index == 1)
                session_.close_document(prompt.document);
            return;
        case PendingPrompt::Kind::Quit:
            if (index == 0)
                saving_.save_all_then_quit();
            else if (index == 1)
                session_.shut_down();
            return;
        case PendingPrompt::Kind::FileChanged:
            session_.file_changed_answered(prompt.document, index);
            return;
        case PendingPrompt::Kind::Restore:
            recovery_.restore_answered(std::move(prompt.entries), index);
            return;
        case PendingPrompt::Kind::LoadAnyway:
            if (index == 0) session_.enqueue_load(prompt.path);
            return;
        case PendingPrompt::Kind::DeleteAllMarkers: {
            Document* doc = state_.documents().find(prompt.document);
            if (index != 0 || !doc) return;
            const std::size_t count = doc->markers.size();
            doc->markers.clear();
            state_.documents().mark_redraw();
            state_.window().status_text.set(fmt::format("{} Marker gelöscht", count));
            return;
        }
        case PendingPrompt::Kind::ExportOverwrite: {
            const Document* doc = state_.documents().find(prompt.document);
            // A job may have started while the question was open, so the slot is checked again
            // here; if it is taken, no export starts.
            if (index == 0 && doc && !state_.job_running()) saving_.start_export_job(*doc, prompt.path);
            return;
        }
        case PendingPrompt::Kind::SaveDamaged: {
            Document* doc = state_.documents().find(prompt.document);
            if (index != 0 || !doc) return;
            doc->recovery_damage_accepted = true;
            // The acceptance is stored on the document before the save is tried and stays set if
            // the save does not start. The text below is shown only when a job is in the way.
            if (!saving_.start_save(prompt.document, prompt.path) && state_.job_running())
                state_.window().status_text.set("Speichern nicht gestartet: ein anderer Auftrag läuft");
            return;
        }
        case PendingPrompt::Kind::NewPresetOverEdits:
            // Answer 0 stores the edited preset first and gives up if that fails, so the edits
            // stay; 1 goes on without storing; another index changes nothing. The next case
            // follows the same pattern.
            if (index == 0 && !dialogs_.store_shown_preset()) return;
            if (index == 0 || index == 1) dialogs_.add_preset();
            return;
        case PendingPrompt::Kind::SelectPresetOverEdits:
            if (index == 0 && !dialogs_.store_shown_preset()) return;
            if (index == 0 || index == 1) dialogs_.show_preset(std::int32_t(prompt.document));
            return;
        case PendingPrompt::Kind::DeletePreset:
            if (index == 0) dialogs_.delete_preset(prompt.preset);
            return;
        case PendingPrompt::Kind::Notice:
            return;
    }
}

void EditorApp::publish() {
    EditorWindow& window = state_.window();
    const std::optional<Frame> position = processing_.follow_playback();
    view_tick_.publish(state_.documents(), processing_.clipboard().has_value(), position, state_.config().follow_cursor,
                       {view_pixels(window.waveform_width.get()), view_pixels(window.waveform_height.get()),
                        view_pixels(window.overview_width.get())});
}

}  // namespace tovu::editor
