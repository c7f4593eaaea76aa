/*
 * Carries out the title panel's actions: saving a WAV, exporting an MP3, retagging, opening in the
 * editor and the external export. A click on a row goes through start, which fetches the title's
 * current state and packs it into a Job; a worker then does the file work and posts the result
 * back to the window. Before a worker replaces a file that is not the title's own, asked_first
 * stops the job and puts the question to the operator, and a yes runs the same job again with
 * replace set. Callbacks that come back later hold a weak pointer to alive_ and do nothing once
 * the object is gone. The external export takes the whole list and is guarded by a flag of its
 * own.
 */
#include "export/title_actions.hpp"

#include <optional>

#include <fmt/format.h>

#include "capture/process.hpp"
#include "export/extern_export.hpp"
#include "export/own_files.hpp"
#include "export/title_actions_port.hpp"
#include "export/title_editor.hpp"
#include "export/title_mp3.hpp"
#include "export/title_wav.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/ui/worker_pool.hpp"
#include "view_kit/components/mp3_export_set.hpp"

namespace tovu::rec::title_export {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "tovu_rec_main::title_panel";
constexpr const char* kEditorProgram = "tovu_editor";

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The key of the title in row `index`, as the window's rows name it.
std::int64_t row_key(const TitleActionsPort& w, int index) {
    // Jobs carry this key instead of the row index, because rows may be added or move while a
    // worker is busy. An index outside the list gives -1.
    const auto rows = w.title_model().title_rows();
    if (index < 0 || index >= rows.size()) return -1;
    return components::title_key(rows[index]);
}

// Changes the row of title `key`, when the list still shows it.
void change_row(const TitleActionsPort& w, std::int64_t key,
                const std::function<void(view_kit::TitleRowData&)>& change) {
    // Works on a copy of the rows and sets the whole list again after the change. If no row has
    // the key, the model is not touched.
    auto rows = w.title_model().title_rows();
    for (auto& row : rows) {
        if (components::title_key(row) != key) continue;
        change(row);
        w.title_model().set_title_rows(std::move(rows));
        return;
    }
}

// A result in the title status line, in the success or the error colour.
void show_result(const TitleActionsPort& w, const std::string& text, bool ok) {
    w.title_model().set_title_status_text(q(text));
    w.title_model().set_title_status_ok(ok);
}

// The configured editor (trimmed, not blank), else the suite's editor
// beside this program.
fs::path editor_program() {
    // The settings are read at each call, so a newly configured editor counts from the next click.
    // A value of nothing but spaces is treated like none.
    if (auto cfg = settings::load_main_config(); cfg && cfg->external_editor) {
        const std::string_view e = trim_unicode_space(*cfg->external_editor);
        if (!e.empty()) return fs::path(std::string(e));
    }
    return capture::program_path_beside_self(kEditorProgram);
}

}  // namespace

// Everything a worker needs for one title, held by value, so that it reads neither the window nor
// the live list while it runs. The key finds the row again afterwards, and poster takes the result
// back.
struct TitleActions::Job {
    settings::TrackEntry title;
    std::uint32_t number = 0;
    std::int64_t key = -1;
    ExportSession session;
    TitleActionsPort poster;
    settings::TrackList titles;  // the list as it was when the action started
    // The operator said yes to replacing the files under the title's names
    // that are not its own.
    bool replace = false;
};

TitleActions::TitleActions(const TitleActionsPort& window, tovu::ui::WorkerPool& workers, TitleActionsSetup setup)
    : window_(window), workers_(workers), setup_(std::move(setup)) {
    // The title model's export actions (the actions live as long as the window).
    struct Exports final : TitleExportPort {
        explicit Exports(TitleActions* self) : self(self) {}
        TitleActions* self;
        void save_title_wav(int title_index) override { self->save_wav(title_index); }
        void export_title_mp3(int title_index) override { self->export_mp3(title_index); }
        void open_title_in_editor(int title_index) override { self->open_in_editor(title_index); }
        void retag_title(int title_index) override { self->retag(title_index); }
        void external_export() override { self->external_export(); }
    };
    // The port holds a bare pointer to this object, so the model must make no calls through it
    // after the object is gone.
    window.title_model().set_port(std::make_shared<Exports>(this));
}

// Common way into the actions on a single title. status_format needs one {} for the title's name
// and may be null for no message. go receives the job; gone, if given, is called when the row or
// its title no longer exists, so that a caller can undo what it prepared.
void TitleActions::start(int index, const char* status_format, std::function<void(Job)> go,
                         std::function<void()> gone) {
    // The index counts the rows on screen, so it is looked up in the list as shown where the setup
    // provides one, and otherwise in the session's list.
    const settings::TrackList shown = setup_.shown_titles ? setup_.shown_titles() : setup_.titles();
    if (index < 0 || static_cast<std::size_t>(index) >= shown.tracks.size()) {
        if (gone) gone();
        return;
    }
    // This reference points into the local list, and the callback below may run after that list is
    // gone. That is why the callback gets copies of the name and the row key, both taken at the
    // moment of the click.
    const settings::TrackEntry& row_title = shown.tracks[static_cast<std::size_t>(index)];
    if (status_format) show_result(window_, fmt::format(fmt::runtime(status_format), row_title.title), true);
    // The job takes the title as the session has it after the changes asked
    // for before this click (the editor's "Übernehmen" on leaving a field),
    // so that its files carry the name and number the list then holds.
    setup_.take_title(
        identity_of(shown.tracks, static_cast<std::size_t>(index)),
        [this, alive = std::weak_ptr(alive_), key = row_key(window_, index), status_format,
         shown_name = row_title.title, go = std::move(go), gone = std::move(gone)](std::optional<TakenTitle> taken) {
            // Has to come first: this may be used only while alive_ still exists.
            if (!alive.lock()) return;
            // The title has left the list since the click. The rows are refreshed, since they
            // evidently still showed it.
            if (!taken) {
                if (gone) gone();
                window_.title_model().refreshTitles();
                return;
            }
            // A pending change may have renamed the title, in which case the message from the
            // click shows the old name and is written again.
            if (status_format && taken->title.title != shown_name)
                show_result(window_, fmt::format(fmt::runtime(status_format), taken->title.title), true);
            // Positions count from 1, so the first title in the list, index 0, gets number 1. The
            // session is read only now, after the pending changes are in.
            go(Job{std::move(taken->title), static_cast<std::uint32_t>(taken->index) + 1, key, setup_.session(),
                   window_.poster(), std::move(taken->titles)});
        });
}

void TitleActions::save_wav(int index) {
    start(index, "WAV wird gespeichert: {}…", [this](Job job) { run_save_wav(std::move(job)); });
}

// Runs on the worker before an action touches any file. True means the job ends here and the
// caller must return at once: the question is on its way to the window, and rerun or kept carries
// on from the answer. False means nothing foreign is in the way, or the operator has already
// agreed.
bool TitleActions::asked_first(const Job& job, TitleAction action, const AskReplace& ask, std::function<void()> rerun,
                               std::function<void(TitleActionsPort&)> kept) {
    // Set by again after a yes; without this the second run would ask the same question over and
    // over.
    if (job.replace) return false;
    ExportContext context = build_export_context(job.session);
    note_title_names(context, job.titles);
    std::vector<fs::path> foreign = foreign_files_replaced(action, context, job.title, job.number);
    if (foreign.empty()) return false;
    std::string names;
    // Each name brings its own line break in front, so the list can follow directly after a colon
    // in the log, the question and the status line.
    for (const fs::path& f : foreign) names += "\n" + to_utf8_lossy(f.native());
    log::info(kTarget, "Titel '{}': fremde Datei unter seinem Namen, Rückfrage:{}", job.title.title, names);
    job.poster.post(
        [ask, names, title = job.title.title, rerun = std::move(rerun), kept = std::move(kept)](TitleActionsPort& w) {
            // The answer may come long after this posted function has returned, so the window
            // port, the names and kept are held by value. mutable is needed because show_result's
            // partner kept takes the port as a non-const reference.
            auto keep = [w, kept, names]() mutable {
                show_result(w, fmt::format("Nicht ersetzt, die Datei bleibt, wie sie ist:{}", names), false);
                if (kept) kept(w);
            };
            // With nobody to ask, the answer counts as no and the file stays.
            if (!ask) {
                keep();
                return;
            }
            ask(fmt::format("Unter dem Namen von „{}“ liegt eine Datei, die diese Session nicht für diesen Titel "
                            "exportiert hat (etwa der Export einer anderen Session in denselben Ordner):\n{}\n\n"
                            "Durch den Export dieses Titels ersetzen?",
                            title, names),
                rerun, keep);
        });
    return true;
}

std::function<void()> TitleActions::again(const Job& job, void (TitleActions::*run)(Job)) {
    // Holds its own copy of the job, as the caller moves the original into the worker right
    // afterwards. The copy is const inside this lambda, so a second one is made to set replace.
    // The run goes straight to the action's worker step and not through start, so the title stays
    // as it was when the question was asked.
    return [this, alive = std::weak_ptr(alive_), job, run] {
        if (!alive.lock()) return;
        Job next = job;
        next.replace = true;
        (this->*run)(std::move(next));
    };
}

namespace {

// " (Dateiname … gekürzt)" when the title's name parts did not fit into a file name.
std::string cut_note(const ExportSession& session, const settings::TrackEntry& title, std::uint32_t number) {
    return title_file_stem_cut(build_export_context(session), title, number)
               ? " (Dateiname auf die Länge gekürzt, die das Dateisystem erlaubt)"
               : "";
}

}  // namespace

void TitleActions::run_save_wav(Job job) {
    // Must stand before the next statement, which moves job away.
    auto rerun = again(job, &TitleActions::run_save_wav);
    // The lambda does not capture this; what it needs from the setup is copied, so the worker can
    // finish even if the object is gone by then.
    workers_.post([job = std::move(job), ask = setup_.ask_replace, rerun](std::stop_token) {
        if (asked_first(job, TitleAction::SaveWav, ask, rerun)) return;
        ExportContext context = build_export_context(job.session);
        note_title_names(context, job.titles);
        const fs::path target = title_wav_path(context, job.title, job.number);
        JobResult<fs::path> result;
        bool renamed = false;
        // The title's own WAV under an earlier name only gets the new one.
        std::optional<fs::path> earlier;
        // Looked up only if the file under the current name is not this title's export. When it
        // is, the WAV is written afresh over it.
        if (!owns_export(context, ExportKind::Wav, job.title, target))
            earlier = find_title_wav(context, job.title, job.number);
        // Checked before the rename, so a refused recording gets neither a new file nor a new name
        // for its old one.
        if (auto refused = raw_refused(job.session)) {
            result = std::unexpected(*refused);
        } else if (earlier) {
            // A rename is enough here, as the earlier file is already this title's export; no
            // audio is read or encoded.
            auto moved = rename_own_export(job.session, ExportKind::Wav, job.title, *earlier, target);
            result = moved ? JobResult<fs::path>(*moved) : std::unexpected(moved.error().message());
            renamed = true;
        } else {
            result = write_title_wav(job.session, job.title, job.number);
        }
        job.poster.post([result, renamed, title = job.title.title, key = job.key,
                         cut = cut_note(job.session, job.title, job.number)](TitleActionsPort& w) {
            // After an error the row keeps its marks, since nothing new lies under the title's
            // name.
            if (!result) {
                log::warn(kTarget, "Titel-WAV '{}' fehlgeschlagen: {}", title, result.error());
                show_result(w, fmt::format("WAV-Fehler: {}", result.error()), false);
                return;
            }
            const char* what = renamed ? "umbenannt" : "gespeichert";
            log::info(kTarget, "Titel-WAV '{}' {} → {}", title, what, result->string());
            show_result(w, fmt::format("WAV {}: {}{}", what, result->string(), cut), true);
            // The file now has the current name, so there is nothing left to rename.
            change_row(w, key, [](view_kit::TitleRowData& row) {
                row.wav_saved = true;
                row.wav_renamable = false;
            });
        });
    });
}

void TitleActions::export_mp3(int index) {
    // Checked here as well as in start, because the index is used to mark the row as running
    // before start gets to see it.
    if (index < 0 || index >= window_.title_model().title_rows().size()) return;
    // One export per title: a second click while it runs starts nothing.
    if (!window_.begin_mp3_export(index)) return;
    // The title is marked as running by now. If no job comes of it, the second callback takes the
    // mark away again; otherwise later clicks on this title would start nothing.
    start(
        index, "MP3-Export läuft: {}…", [this](Job job) { run_export_mp3(std::move(job)); },
        [window = window_, key = row_key(window_, index)] { window.end_mp3_export(key, false); });
}

void TitleActions::run_export_mp3(Job job) {
    // The rerun does not pass through export_mp3, so it does not try to set the running mark a
    // second time. The mark stays while the question is open, and a no removes it through the kept
    // callback below.
    auto rerun = again(job, &TitleActions::run_export_mp3);
    workers_.post([job = std::move(job), ask = setup_.ask_replace, rerun](std::stop_token) {
        if (asked_first(job, TitleAction::ExportMp3, ask, rerun,
                        [key = job.key](TitleActionsPort& w) { w.end_mp3_export(key, false); }))
            return;
        ExportContext context = build_export_context(job.session);
        note_title_names(context, job.titles);
        const fs::path target = title_export_path(context, job.title, job.number);
        // The title's own MP3 under an earlier name only gets the new name;
        // a file of anybody else is left alone and a new MP3 is made.
        if (!owns_export(context, ExportKind::Mp3, job.title, target) && !raw_refused(job.session)) {
            // An earlier file ends the job with a rename, whether that works or not: a failed
            // rename is reported and no new MP3 is made in its place.
            if (auto earlier = find_exported_file(context, job.title, job.number)) {
                auto moved = rename_own_export(job.session, ExportKind::Mp3, job.title, *earlier, target);
                job.poster.post(
                    [moved, key = job.key, cut = cut_note(job.session, job.title, job.number)](TitleActionsPort& w) {
                        show_result(w,
                                    moved ? fmt::format("MP3 umbenannt: {}{}", moved->string(), cut)
                                          : fmt::format("MP3-Fehler: {}", moved.error().message()),
                                    moved.has_value());
                        // The running mark goes in both cases. The row's mp3_renamable follows the
                        // outcome: cleared after a rename that worked, set after one that failed,
                        // when the file still has its old name.
                        w.end_mp3_export(key, moved.has_value());
                        change_row(w, key,
                                   [ok = moved.has_value()](view_kit::TitleRowData& row) { row.mp3_renamable = !ok; });
                    });
                return;
            }
        }
        auto result = export_title_mp3(job.session, job.title, job.number);
        job.poster.post(
            [result, key = job.key, cut = cut_note(job.session, job.title, job.number)](TitleActionsPort& w) {
                show_result(w,
                            result ? fmt::format("MP3 exportiert: {}{}", result->string(), cut)
                                   : fmt::format("MP3-Fehler: {}", result.error()),
                            result.has_value());
                // Success and failure both have to end the export, or the title would stay marked
                // as running. The row itself changes only on success.
                w.end_mp3_export(key, result.has_value());
                if (result) change_row(w, key, [](view_kit::TitleRowData& row) { row.mp3_renamable = false; });
            });
    });
}

void TitleActions::retag(int index) {
    start(index, "Benennung/ID3 wird angepasst: {}…", [this](Job job) { run_retag(std::move(job)); });
}

void TitleActions::run_retag(Job job) {
    auto rerun = again(job, &TitleActions::run_retag);
    workers_.post(
        [job = std::move(job), refresh = setup_.refresh_titles_then, ask = setup_.ask_replace, rerun](std::stop_token) {
            if (asked_first(job, TitleAction::Retag, ask, rerun)) return;
            // The whole list goes along, not just the one title, in the state it had when the
            // action started.
            auto result = retag_title(job.session, job.title, job.number, job.titles);
            job.poster.post([result, refresh](TitleActionsPort& w) {
                std::string status = result ? fmt::format("Angepasst: {}", *result)
                                            : fmt::format("Anpassen fehlgeschlagen: {}", result.error());
                // The result is shown before status is moved into refresh, which takes the text
                // over and leaves the string unusable here.
                show_result(w, status, result.has_value());
                // Names and numbers may have changed; the result stays shown.
                if (refresh)
                    refresh(std::move(status));
                else
                    w.title_model().refreshTitles();
            });
        });
}

void TitleActions::open_in_editor(int index) {
    start(index, "Öffne im Editor: {}…", [this](Job job) { run_open_in_editor(std::move(job)); });
}

void TitleActions::run_open_in_editor(Job job) {
    auto rerun = again(job, &TitleActions::run_open_in_editor);
    workers_.post([job = std::move(job), ask = setup_.ask_replace, rerun](std::stop_token) {
        if (asked_first(job, TitleAction::OpenInEditor, ask, rerun)) return;
        // The editor's path is worked out on the worker, so reading the settings file does not
        // hold up the window.
        auto result = open_title_in_editor(job.session, job.title, job.number, editor_program());
        job.poster.post([result, key = job.key](TitleActionsPort& w) {
            if (!result) {
                show_result(w, fmt::format("Editor-Fehler: {}", result.error()), false);
                return;
            }
            show_result(w, fmt::format("Im Editor geöffnet: {}", result->wav.string()), true);
            // The editor may open a WAV that was there before; only when this call wrote one does
            // the row need new marks.
            if (result->wav_written)
                change_row(w, key, [](view_kit::TitleRowData& row) {
                    row.wav_saved = true;
                    row.wav_renamable = false;
                });
        });
    });
}

// Exports the whole list, so it takes no row index and does not go through start. extern_running_
// is a shared flag of which the worker holds its own reference, so it can be cleared even after
// this object is gone.
void TitleActions::external_export(std::optional<fs::path> full_dir) {
    // One external export at a time; the copies run on a worker with a copy
    // of the list taken here. Without a complete-export folder the operator
    // is asked for one first, and the export runs into the folder chosen.
    if (extern_running_->exchange(true)) return;
    std::vector<settings::TrackEntry> titles = setup_.titles().tracks;
    // A folder passed in switches the question off. That is how the call from ask_full_dir gets
    // through without asking again.
    const bool ask = !full_dir && setup_.choose_full_dir;
    const bool posted =
        workers_.post([this, alive = std::weak_ptr(alive_), titles = std::move(titles), session = setup_.session(),
                       full_dir, ask, poster = window_.poster(), running = extern_running_](std::stop_token) {
            // Refused before a folder is asked for.
            if (ask && !raw_refused(session) && configured_full_dir(session).empty()) {
                // Released before the question, because the answer calls external_export again and
                // that call would return at once if the flag were still set.
                running->store(false);
                poster.post([this, alive](TitleActionsPort&) {
                    if (alive.lock()) ask_full_dir();
                });
                return;
            }
            const ExternExportOutcome outcome = run_extern_export(session, titles, full_dir);
            // Cleared as soon as the copies are done, without waiting for the window to show the
            // result.
            running->store(false);
            poster.post([outcome](TitleActionsPort& w) {
                show_result(w, outcome.status, outcome.ok);
                w.title_model().set_external_export_ok(outcome.ok);
            });
        });
    // If the pool did not take the job, no worker will ever clear the flag, and without this line
    // later exports would be turned away.
    if (!posted) extern_running_->store(false);
}

void TitleActions::ask_full_dir() {
    // The choice may arrive when the panel is already closed, hence the check on alive. The poster
    // is taken now, so that an error can be shown without going through window_ later.
    setup_.choose_full_dir([this, alive = std::weak_ptr(alive_), poster = window_.poster()](Result<fs::path> chosen) {
        if (!alive.lock()) return;
        if (!chosen) {
            poster.post([text = q(fmt::format("Komplettexport-Zielordner wählen nicht möglich: {}",
                                              chosen.error().message()))](TitleActionsPort& w) {
                w.title_model().set_title_status_text(text);
                w.title_model().set_external_export_ok(false);
            });
            return;
        }
        // The folder is handed over to be kept if the setup wants that, and is also passed on
        // directly, so this export does not depend on its having been stored.
        if (setup_.keep_full_dir) setup_.keep_full_dir(*chosen);
        external_export(*chosen);
    });
}

}  // namespace tovu::rec::title_export
