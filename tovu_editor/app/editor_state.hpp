// The editor's shared state: the window, the worker pool, the settings, the
// documents, the running job and the open question, owned by the UI thread.
// Each area (processing, documents, saving, recovery, the waveform, the
// dialogs, the toolbar) is a class of its own that is given this state and
// the few areas it calls; EditorApp owns and wires them. Long work goes to
// background jobs, each with an immutable snapshot and one result that the
// tick collects.
//
// Across every asynchronous boundary (a job, a question in the message box,
// a chain of saves) a document is named by identity: its recovery id, unique
// in the process, with the revision and undo position captured when the job
// started. A document that has gone by the time an answer or a result
// arrives is left alone, and so is every other document.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/open_documents.hpp"
#include "document/document.hpp"
#include "edits/edit_actions.hpp"
#include "jobs/jobs.hpp"
#include "ops/sample_ops.hpp"
#include "playback/segment_playback.hpp"
#include "recovery/recovery_files.hpp"
#include "tovu/audio/playback.hpp"
#include "tovu/settings/editor.hpp"
#include "tovu/ui/settings_store.hpp"
#include "tovu/ui/worker_pool.hpp"
#include "window_port/editor_window.hpp"

namespace tovu::editor {

using EditorSettingsStore = ui::SettingsStore<settings::EditorConfig>;
// The store of editor_config.json as the kit's settings store sees it.
ui::SettingsFile<settings::EditorConfig> editor_settings_file();

// The one question the message box may show, and what its answer acts on.
struct PendingPrompt {
    enum class Kind {
        CloseDocument,
        Quit,
        FileChanged,
        Restore,
        LoadAnyway,
        DeleteAllMarkers,
        ExportOverwrite,
        SaveDamaged,
        Notice,
        NewPresetOverEdits,
        SelectPresetOverEdits,
        DeletePreset
    };
    Kind kind = Kind::Quit;
    // CloseDocument, FileChanged, DeleteAllMarkers, ExportOverwrite, SaveDamaged: recovery id;
    // SelectPresetOverEdits: the index of the preset asked for
    std::uint64_t document = 0;
    std::vector<RecoveryEntry> entries;  // Restore
    std::filesystem::path path;          // LoadAnyway, ExportOverwrite, SaveDamaged
    std::string preset =
        {};  // NewPresetOverEdits, SelectPresetOverEdits, DeletePreset: the preset's name (names are unique)
};

// The desktop's file chooser as the application asks it: a modal question
// that may run a nested event loop (the tick and other handlers can run
// before it answers). The window implements it; tests use a fake.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};
struct FileChooserRequest {
    bool save = false;
    std::vector<FileFilter> filters;
    std::optional<std::filesystem::path> folder;  // none: the chooser's default folder
    std::string proposed_name;                    // empty: none
    std::string title;                            // what the chooser is for
};
// A chooser's answer: the chosen path and the filter it was chosen with
// (-1: unknown); without a path, why (empty: cancelled).
struct ChosenPath {
    std::optional<std::filesystem::path> path;
    std::string failure;
    int filter = -1;
};
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual ChosenPath choose(const FileChooserRequest& request) = 0;
};

// A restored recovery snapshot, built on a worker.
struct RestoreResult {
    std::string name;  // the entry's display name
    std::uint64_t recovery_id = 0;
    Result<Document> document;
};

// Texts and facts the areas share.
std::uint32_t own_pid();
std::string file_name_text(const std::filesystem::path& path);
// The status text of an edit, save or playback refused while loading.
std::string still_loading_text(const Document& doc);
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);
// "{} MiB" below 1 GiB, "{:.1} GiB" with a decimal comma from there.
std::string format_mem_size(std::uint64_t bytes);

// A file's memory need and the memory available, weighed on a worker.
struct MemoryCheck {
    std::filesystem::path path;
    std::optional<std::uint64_t> need;
    std::optional<std::uint64_t> available;
    std::uint64_t batch = 0;
};
// Checks posted in order; their results are taken in the same order.
struct MemoryChecks {
    std::mutex mutex;
    std::deque<std::shared_ptr<std::optional<MemoryCheck>>> pending;
};

// A file that is weighed and read from the program's start on, before the
// window exists (the first file of the command line): its memory check runs
// on a worker at once and, when the check lets the file load without asking,
// its load starts right after it. The documents area takes the check's
// result and the running load over when it opens that file, in place of a
// check and a load of its own; what it never takes over is cancelled.
class EarlyLoad {
public:
    // `given` is made absolute and normal as an opened path is.
    static std::shared_ptr<EarlyLoad> start(ui::WorkerPool& pool, const std::filesystem::path& given);
    ~EarlyLoad();
    EarlyLoad(const EarlyLoad&) = delete;
    EarlyLoad& operator=(const EarlyLoad&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The check's result goes into `slot` (under the checks' mutex) as soon
    // as it is there, with `batch`. Only once: false afterwards.
    bool hand_check_to(std::shared_ptr<MemoryChecks> checks, std::shared_ptr<std::optional<MemoryCheck>> slot,
                       std::uint64_t batch);
    // The load started after the check; nothing when the check did not let
    // it start (or before the check's result is there).
    std::shared_ptr<JobChannel> take_load();

private:
    struct Shared;
    explicit EarlyLoad(std::filesystem::path path);
    std::filesystem::path path_;
    std::shared_ptr<Shared> shared_;
};

// A path as the editor opens it: absolute (against the working folder) and
// in normal form.
std::filesystem::path document_path(const std::filesystem::path& given);

class EditorState {
public:
    EditorState(EditorWindow& window, settings::EditorConfig config, std::shared_ptr<EditorSettingsStore> store,
                ui::WorkerPool& pool);
    ~EditorState();
    EditorState(const EditorState&) = delete;
    EditorState& operator=(const EditorState&) = delete;

    // From now on every handler does nothing (the window is going away).
    void window_closed() { window_gone_ = true; }
    // The handlers are wired from this thread: the only one they run on.
    void take_ui_thread() { ui_thread_ = std::this_thread::get_id(); }
    // A handler may act: the window is still there and the call comes from
    // the thread that wired the handlers. Every handler asks first; a
    // refused call does nothing (key_pressed answers false).
    bool handler_may_run() const;

    // The services every area is given.
    EditorWindow& window() { return window_; }
    ui::WorkerPool& pool() { return pool_; }
    // The settings store; none in tests that keep no file.
    EditorSettingsStore* settings_store() { return store_.get(); }

    // ---- the documents and what they share (UI thread only) ----
    // The open documents, the active tab and the redraw mark.
    OpenDocuments& documents() { return documents_; }
    const OpenDocuments& documents() const { return documents_; }
    // The active document for an edit, a save or a playback: none (and the
    // status line says why) while it is still loading.
    Document* editable_doc();
    // A recovery id no document of this process had or will have.
    std::uint64_t new_recovery_id() { return next_recovery_id_++; }
    // The working copy of the settings (saved by save_config_reporting).
    settings::EditorConfig& config() { return config_; }
    const settings::EditorConfig& config() const { return config_; }

    // The one question the message box shows: `ask` makes it the one whose
    // answer is awaited (the box is shown apart from it), `take_prompt`
    // hands it to the answer.
    void ask(PendingPrompt prompt) { pending_prompt_ = std::move(prompt); }
    std::optional<PendingPrompt> take_prompt() { return std::exchange(pending_prompt_, std::nullopt); }
    // A question (or a notice) is open.
    bool prompt_open() const { return pending_prompt_.has_value(); }

    // The one job that runs at a time: a load, a save, an export or a
    // loudness normalisation.
    struct RunningJob {
        enum class Kind { Load, Save, Export, Loudness };
        Kind kind = Kind::Load;
        std::shared_ptr<JobChannel> channel;
        bool cancellable = false;
        std::optional<std::filesystem::path> loading_path;
        std::optional<std::uint64_t> reload_of;  // "Neu laden" of this document
        // The document that shows the part of the file read so far.
        std::optional<std::uint64_t> partial_document;
        std::uint64_t batch = 0;  // Load: the open the file belongs to
        // Said under the job's progress lines (why the window stays open).
        std::string note;

        static RunningJob of(Kind kind, std::shared_ptr<JobChannel> channel, bool cancellable) {
            RunningJob job;
            job.kind = kind;
            job.channel = std::move(channel);
            job.cancellable = cancellable;
            return job;
        }
    };
    std::optional<RunningJob>& running_job() { return job_; }
    bool job_running() const { return job_.has_value(); }
    // The running job's progress lines, shown under its title, and why the
    // window stays open.
    void publish_progress_lines();

    // Shows a question; refused (false) when every button text is empty, as
    // such a box could never be answered.
    bool show_message_box(const std::string& text, const std::string& b1, const std::string& b2, const std::string& b3);
    void show_progress(const std::string& text, bool cancellable);
    // A message without a question; it waits while a question is open.
    void show_notice(std::string text);
    // An open notice makes way for a question (it is shown again later).
    void notice_makes_way();
    // The next waiting notice, once no question is open (each tick).
    void show_waiting_notice();

    // Saves the working copy of the settings through the store.
    void save_config_reporting();
    // A failed save of the settings is said in the status line (each tick).
    void report_config_outcome();
    // Forgets the outcome of the last settings save the tick would report.
    void forget_config_outcome();

    // The program ends: every handler does nothing from now on.
    void request_quit() { quit_requested_ = true; }
    // The answer to the quit question ended the program (the event loop
    // should end).
    bool quit_requested() const { return quit_requested_; }

private:
    OpenDocuments documents_;
    std::optional<PendingPrompt> pending_prompt_;
    settings::EditorConfig config_;
    std::uint64_t next_recovery_id_ = 1;
    EditorWindow& window_;
    std::shared_ptr<EditorSettingsStore> store_;
    ui::WorkerPool& pool_;
    std::optional<RunningJob> job_;
    std::deque<std::string> notices_;
    std::shared_ptr<std::mutex> config_outcome_mutex_ = std::make_shared<std::mutex>();
    std::shared_ptr<std::optional<VoidResult>> config_outcome_ = std::make_shared<std::optional<VoidResult>>();
    bool quit_requested_ = false;
    bool window_gone_ = false;
    std::thread::id ui_thread_ = std::this_thread::get_id();
};

// undo_disk on: work_dir()/editor_undo/<pid>_<id>; off: none.
std::optional<std::filesystem::path> undo_spill_dir(const settings::EditorConfig& config, std::uint64_t recovery_id);

// Writes a sample store as a 32-bit float WAV (the recovery snapshot's form).
VoidResult write_store_as_wav_f32(const std::filesystem::path& path, const SampleStore& samples, std::uint16_t channels,
                                  std::uint32_t sample_rate);

}  // namespace tovu::editor
