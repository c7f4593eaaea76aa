// The documents area: opening (the memory check, the load queue, the part
// read so far shown while loading), the tabs, closing, the running job's
// cancel, the window's close request and files changed outside the editor.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/processing_actions.hpp"

namespace tovu::editor {

class DocumentSession {
public:
    // A closed document is no longer heard (the processing area plays it).
    DocumentSession(EditorState& state, ProcessingActions& processing);

    // What the other areas do when a document closes, when the program
    // shuts down and when the running job is cancelled; the composer sets
    // them.
    struct Hooks {
        std::function<void(std::uint64_t)> closed;
        std::function<void()> shutting_down;
        std::function<void()> cancelled;
    };
    void set_hooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // The tab row's close and select requests, the progress's cancel.
    void install();

    // Opens a file (a relative path against the working folder): an open
    // one becomes active; otherwise a worker weighs its memory need and the
    // tick queues the load (or asks first).
    void open_path(const std::filesystem::path& path);
    // Opens the files of one request (a command line, a hand-over). A file
    // that is refused is said in the status line; when more than one is,
    // a message lists every refused file with its cause once the last of
    // the request has been settled.
    void open_paths(const std::vector<std::filesystem::path>& paths);
    // The file checked and read since the program's start: opening its path
    // takes its check and its load over. Before the first open.
    void take_over_early_load(std::shared_ptr<EarlyLoad> load);
    void enqueue_load(const std::filesystem::path& path, std::uint64_t batch = 0);
    void start_next_load();
    // Files waiting for their load, each with the open it belongs to.
    struct QueuedLoad {
        std::filesystem::path path;
        std::uint64_t batch = 0;
    };
    const std::deque<QueuedLoad>& queued_loads() const { return load_queue_; }
    // Starts the job that reads a file (tests put a job of their own here).
    using LoadJobStarter = std::function<std::shared_ptr<JobChannel>(ui::WorkerPool&, std::filesystem::path)>;
    void set_load_job_starter(LoadJobStarter starter) { load_job_starter_ = std::move(starter); }
    // Closes the document (nothing when it is no longer open).
    void close_document(std::uint64_t recovery_id);
    void cancel_running_job();

    void document_close_requested(std::int32_t index);
    void document_tab_selected(std::int32_t index);
    void job_cancel_clicked();

    // A request to close the window: true when the window may close now.
    // A running load is cancelled first; a running save or export keeps the
    // window open and says so under its progress (and how to cancel it);
    // modified documents raise the quit question.
    bool close_requested();
    // The file of the document changed outside the editor: asks whether to
    // reload it.
    void ask_file_changed(std::uint64_t recovery_id);
    // The answer to that question: 0 reloads the file, 1 takes its state on
    // disk as known.
    void file_changed_answered(std::uint64_t recovery_id, std::int32_t index);

    // One file of the open `batch` has been opened (or needs no more), or
    // was refused for `refusal`; the last one shows the refusals together.
    void settle_open(std::uint64_t batch, std::optional<std::string> refusal = std::nullopt);
    // The tick's part: the memory checks done, the running load's part read
    // so far (it becomes, or updates, a document shown while loading), the
    // load's result, and once a second whether the active file changed on
    // disk.
    void collect_memory_checks();
    void collect_load_progress();
    void on_loaded(LoadResult result, std::optional<std::uint64_t> reload_of,
                   std::optional<std::uint64_t> partial_document);
    void check_disk_change();
    // A document made elsewhere (a restored snapshot) joins the tabs, active.
    void adopt_document(Document doc, std::uint64_t recovery_id);
    // The program ends without a question left: its recovery files go.
    void shut_down();

private:
    // The files of one open request not settled yet, and the refusals so far.
    struct OpenBatch {
        std::size_t files = 0;
        std::size_t unsettled = 0;
        std::vector<std::string> refusals;  // "„name“: cause"
    };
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

    void open_in_batch(const std::filesystem::path& path, std::uint64_t batch);
    // Makes the document of `path` active when it is open.
    bool activate_if_open(const std::filesystem::path& path);
    void after_memory_check(const MemoryCheck& check);
    void apply_initial_zoom(Document& doc);

    EditorState& state_;
    EditorWindow& window_;
    ui::WorkerPool& pool_;
    std::optional<EditorState::RunningJob>& job_;
    ProcessingActions& processing_;
    Hooks hooks_;
    LoadJobStarter load_job_starter_ = start_load;
    std::deque<QueuedLoad> load_queue_;
    std::map<std::uint64_t, OpenBatch> open_batches_;
    std::uint64_t next_batch_ = 1;
    std::shared_ptr<MemoryChecks> memory_checks_ = std::make_shared<MemoryChecks>();
    // The first file of the command line, checked and read since the
    // program's start, until this area opens it.
    std::shared_ptr<EarlyLoad> early_load_;
    std::shared_ptr<DiskCheckSlot> disk_check_;
};

}  // namespace tovu::editor
