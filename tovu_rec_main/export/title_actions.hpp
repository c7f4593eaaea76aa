// The four file actions of a title row ("WAV-Datei speichern", "MP3
// exportieren", "Benennung und ID3-Tag anpassen", "In externem Editor
// bearbeiten") and "Extern Export": each takes a copy of what it needs on the
// UI thread, runs its job on a worker and shows the outcome in the title
// panel. A row's action acts on the title the row shows (found by its
// identity in the list as it is now; nothing when it went away), and its
// outcome finds the title's row by the title's key, wherever it stands then.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "export/title_actions_port.hpp"
#include "titles/export_context.hpp"
#include "titles/title_list.hpp"
#include "tovu/core/error.hpp"
#include "tovu/settings/tracklist.hpp"

namespace tovu::ui {
class WorkerPool;
}

namespace tovu::rec::title_export {

struct TitleActionsSetup {
    // A copy of the title list as it is now (taken under its lock).
    std::function<settings::TrackList()> titles;
    // The title list as the window's title rows show it (UI thread): a row's
    // action acts on the title that row shows, wherever it stands now.
    std::function<settings::TrackList()> shown_titles;
    // Gives the title `title` the number `number` when it has none, in the
    // list the session saves (the job works on its own copy anyway).
    std::function<void(const TitleIdentity& title, std::uint32_t number)> ensure_track_number;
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
};

class TitleActions {
public:
    // Installs the window's callbacks; the jobs run on `workers`.
    TitleActions(const TitleActionsPort& window, tovu::ui::WorkerPool& workers, TitleActionsSetup setup);

private:
    struct Job;
    std::optional<Job> start(int index, const char* status_format);
    void save_wav(int index);
    void export_mp3(int index);
    void retag(int index);
    void open_in_editor(int index);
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
