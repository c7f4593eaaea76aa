// The four file actions of a title row ("WAV-Datei speichern", "MP3
// exportieren", "Benennung und ID3-Tag anpassen", "In externem Editor
// bearbeiten") and "Extern Export": each takes a copy of what it needs on the
// UI thread, runs its job on a worker and shows the outcome in the title
// panel. A row's action acts on the title the row shows, as the session has
// it once the changes asked for before the click are made (found by its
// identity, followed through the editor's changes still out; nothing when it
// went away), and its outcome finds the title's row by the title's key,
// wherever it stands then.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "export/own_files.hpp"
#include "export/title_actions_port.hpp"
#include "titles/export_context.hpp"
#include "titles/title_list.hpp"
#include "tovu/core/error.hpp"
#include "tovu/settings/tracklist.hpp"

namespace tovu::ui {
class WorkerPool;
}

namespace tovu::rec::title_export {

// A title as a row's action takes it: the title with its number, where it
// stands and the list it stands in.
struct TakenTitle {
    settings::TrackEntry title;
    std::size_t index = 0;
    settings::TrackList titles;
};

struct TitleActionsSetup {
    // A copy of the title list as it is now (taken under its lock).
    std::function<settings::TrackList()> titles;
    // The title list as the window's title rows show it (UI thread): a row's
    // action acts on the title that row shows, wherever it stands now.
    std::function<settings::TrackList()> shown_titles;
    // Takes the title a row shows (`shown`, its identity in the list the rows
    // show) as the session has it once every change asked for before is made
    // (a name the editor is applying, a marker it is linking), gives it a
    // number when it has none (free_track_number, in the list the session
    // saves) and hands `taken` on the UI thread that title with the list
    // around it; nothing when it went away.
    std::function<void(const TitleIdentity& shown, std::function<void(std::optional<TakenTitle>)> taken)> take_title;
    std::function<ExportSession()> session;
    // Rebuilds the title rows and then shows `status`, so that a job's
    // result is not replaced by the row count the rebuild shows.
    std::function<void(std::string status)> refresh_titles_then;
    // "Extern Export" without a complete-export folder asks for one (UI
    // thread): `chosen` runs with the folder, or with why no chooser could be
    // shown; not when the operator cancelled. The chosen folder is kept as
    // the complete-export folder by `keep_full_dir`.
    std::function<void(std::function<void(Result<std::filesystem::path>)> chosen)> choose_full_dir;
    std::function<void(const std::filesystem::path&)> keep_full_dir;
    // Asks whether files under a title's names that the session did not
    // export for it may be replaced (UI thread): `replace` runs on yes,
    // `keep` otherwise. Without it nothing foreign is replaced.
    using AskReplace =
        std::function<void(const std::string& text, std::function<void()> replace, std::function<void()> keep)>;
    AskReplace ask_replace;
};

class TitleActions {
public:
    // Installs the window's callbacks; the jobs run on `workers`.
    TitleActions(const TitleActionsPort& window, tovu::ui::WorkerPool& workers, TitleActionsSetup setup);

private:
    struct Job;
    // Shows the status, takes the row's title and runs `go` with its job (UI
    // thread); `gone` when the title went away meanwhile.
    void start(int index, const char* status_format, std::function<void(Job)> go, std::function<void()> gone = {});
    void save_wav(int index);
    void export_mp3(int index);
    void retag(int index);
    void open_in_editor(int index);
    void run_save_wav(Job job);
    void run_export_mp3(Job job);
    void run_retag(Job job);
    void run_open_in_editor(Job job);
    // On a worker: when `action` would replace files under the title's names
    // that are not its own, asks first on the UI thread and gives true; yes
    // runs `rerun` (UI thread), no says so and runs `kept`.
    using AskReplace = TitleActionsSetup::AskReplace;
    static bool asked_first(const Job& job, TitleAction action, const AskReplace& ask, std::function<void()> rerun,
                            std::function<void(TitleActionsPort&)> kept = {});
    // The job again with replacing allowed, run by `run` while this lives.
    std::function<void()> again(const Job& job, void (TitleActions::*run)(Job));
    // With `full_dir` the operator's choice of the complete-export folder.
    void external_export(std::optional<std::filesystem::path> full_dir = std::nullopt);

    TitleActionsPort window_;
    tovu::ui::WorkerPool& workers_;
    TitleActionsSetup setup_;
    void ask_full_dir();

    std::shared_ptr<std::atomic<bool>> extern_running_ = std::make_shared<std::atomic<bool>>(false);
    // Jobs and answers that come back on the UI thread act only while this lives.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tovu::rec::title_export
