// The editor's application state: the documents, the running job, the open
// question and what the areas' handlers share, owned by the UI thread. Each
// area (processing, documents, saving, recovery, the waveform, the dialogs,
// the toolbar) is a class over it in a file of its own; EditorApp composes
// them. Long work goes to background jobs, each with an immutable snapshot
// and one result that the tick collects.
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
#include <vector>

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
    // A handler may act: the window is still there and the call comes from
    // the thread that wired the handlers. Every handler asks first; a
    // refused call does nothing (key_pressed answers false).
    bool handler_may_run() const;
    void set_file_chooser(std::shared_ptr<FileChooser> chooser) { chooser_ = std::move(chooser); }

    // ---- state (UI thread only) ----
    std::vector<Document> documents;  // tab order
    std::size_t active = 0;           // active document; 0 without one
    std::optional<PendingPrompt> pending_prompt;
    // Files waiting for their load, each with the open it belongs to.
    struct QueuedLoad {
        std::filesystem::path path;
        std::uint64_t batch = 0;
    };
    std::deque<QueuedLoad> load_queue;
    settings::EditorConfig config;  // working copy
    std::uint64_t next_recovery_id = 1;
    // Documents, names or notices changed: tabs and pictures are rebuilt.
    bool redraw = true;
    // Linear gain of the monitor volume (0 muted, at most 1).
    float monitor_gain = 1.0f;
    std::optional<SampleClipboard> clipboard;
    ChannelTarget channel_target = 0;  // processing and playback: 0 both, 1 left, 2 right
    // Playback: `playing` while a playback was started and not stopped;
    // the loop follows the window's switch unless `play_loop_forced`.
    audio::AudioPlayer player;
    std::optional<PlayingSegment> playback;
    std::uint64_t playing_document = 0;  // recovery id of the document heard
    bool playing = false;
    bool play_loop = false;
    bool play_loop_forced = false;
    // Pointer state of the waveform.
    bool drag_active = false;
    std::optional<Frame> drag_anchor;
    std::optional<std::size_t> dragged_marker;
    std::uint64_t tick_counter = 0;
    // The clock of the auto-save interval (tests set their own).
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void set_clock(Clock clock) {
        clock_ = std::move(clock);
        last_autosave_ = clock_();
    }

    // The active document, when one is open.
    Document* active_doc();
    // The active document for an edit, a save or a playback: none (and the
    // status line says why) while it is still loading.
    Document* editable_doc();

    // The document with that recovery id, when it is still open.
    Document* find(std::uint64_t recovery_id);
    std::optional<std::size_t> index_of(std::uint64_t recovery_id) const;
    bool job_running() const { return job_.has_value(); }
    // Starts the job that reads a file (tests put a job of their own here).
    std::function<std::shared_ptr<JobChannel>(ui::WorkerPool&, std::filesystem::path)> load_job_starter = start_load;

    // Shows a question; refused (false) when every button text is empty, as
    // such a box could never be answered.
    bool show_message_box(const std::string& text, const std::string& b1, const std::string& b2, const std::string& b3);
    void show_progress(const std::string& text, bool cancellable);
    // Saves the working copy of the settings through the store.
    void save_config_reporting();

    bool recovery_check_running() const { return recovery_check_.has_value(); }

    // The answer to the quit question ended the program (the event loop
    // should end).
    bool quit_requested() const { return quit_requested_; }

protected:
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
    // The files of one open request not settled yet, and the refusals so far.
    struct OpenBatch {
        std::size_t files = 0;
        std::size_t unsettled = 0;
        std::vector<std::string> refusals;  // "„name“: cause"
    };
    // A message without a question; it waits while a question is open.
    void show_notice(std::string text);
    // An open notice makes way for a question (it is shown again later).
    void notice_makes_way();
    // Saves started by an answer, one after the other; the document or the
    // program closes only when all of them succeeded.
    struct SaveChain {
        std::deque<std::uint64_t> remaining;
        bool quit = false;  // else close `close_document`
        std::uint64_t close_document = 0;
    };
    struct RestoreJob {
        std::shared_ptr<std::optional<std::vector<RestoreResult>>> slot;
        std::shared_ptr<std::mutex> mutex;
    };
    // The snapshots being checked before the recovery question.
    struct RecoveryCheck {
        std::shared_ptr<std::optional<std::vector<RecoveryEntry>>> slot;
        std::shared_ptr<std::mutex> mutex;
    };
    // An undo whose step lies in a spill file: read back and reverted on a
    // worker, swapped in by the tick.
    struct SpilledUndoRun {
        std::uint64_t recovery_id = 0;
        std::shared_ptr<std::mutex> mutex;
        std::shared_ptr<std::optional<SpilledUndoResult>> result;
    };
    struct AutosaveJob {
        std::shared_ptr<std::mutex> mutex;
        std::shared_ptr<std::optional<std::optional<std::string>>> outcome;
        std::uint64_t recovery_id = 0;
        std::uint64_t revision = 0;
        // The document was closed while its snapshot was being written: the
        // writer deletes what it wrote.
        std::shared_ptr<std::atomic<bool>> discarded = std::make_shared<std::atomic<bool>>(false);
    };

    void publish_progress_lines();

    EditorWindow& window_;
    std::shared_ptr<EditorSettingsStore> store_;
    ui::WorkerPool& pool_;
    std::optional<RunningJob> job_;
    std::optional<SaveChain> save_chain_;
    std::optional<RestoreJob> restore_job_;
    std::optional<RecoveryCheck> recovery_check_;
    std::map<std::uint64_t, OpenBatch> open_batches_;
    std::uint64_t next_batch_ = 1;
    std::deque<std::string> notices_;
    std::optional<AutosaveJob> autosave_;
    std::optional<SpilledUndoRun> spilled_undo_;
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point last_autosave_;
    std::shared_ptr<std::mutex> config_outcome_mutex_ = std::make_shared<std::mutex>();
    std::shared_ptr<std::optional<VoidResult>> config_outcome_ = std::make_shared<std::optional<VoidResult>>();
    bool quit_requested_ = false;
    std::optional<std::uint64_t> settings_save_version_;  // the settings dialog waits for this save
    bool window_gone_ = false;
    std::thread::id ui_thread_ = std::this_thread::get_id();
    std::shared_ptr<FileChooser> chooser_;
    std::shared_ptr<MemoryChecks> memory_checks_ = std::make_shared<MemoryChecks>();
    // The first file of the command line, checked and read since the
    // program's start, until the documents area opens it.
    std::shared_ptr<EarlyLoad> early_load_;
    // The metadata of the active document's file, read on a worker.
    struct DiskCheck {
        std::uint64_t recovery_id = 0;
        std::filesystem::path path;
        std::optional<DiskState> known;  // the document's disk state when the reading was asked for
        std::optional<DiskState> state;
    };
    struct DiskCheckSlot {
        std::mutex mutex;
        DiskCheck check;
        bool done = false;
    };
    std::shared_ptr<DiskCheckSlot> disk_check_;
};

// undo_disk on: work_dir()/editor_undo/<pid>_<id>; off: none.
std::optional<std::filesystem::path> undo_spill_dir(const settings::EditorConfig& config, std::uint64_t recovery_id);

// Writes a sample store as a 32-bit float WAV (the recovery snapshot's form).
VoidResult write_store_as_wav_f32(const std::filesystem::path& path, const SampleStore& samples, std::uint16_t channels,
                                  std::uint32_t sample_rate);

}  // namespace tovu::editor
