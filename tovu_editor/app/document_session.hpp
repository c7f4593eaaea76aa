// The documents area: opening (the memory check, the load queue, the part
// read so far shown while loading), the tabs, closing, the running job's
// cancel, the window's close request and files changed outside the editor.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/processing_actions.hpp"

namespace tovu::editor {

class DocumentSession : public ProcessingActions {
public:
    using ProcessingActions::ProcessingActions;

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

protected:
    void open_in_batch(const std::filesystem::path& path, std::uint64_t batch);
    // One file of the open `batch` has been opened (or needs no more), or
    // was refused for `refusal`; the last one shows the refusals together.
    void settle_open(std::uint64_t batch, std::optional<std::string> refusal = std::nullopt);
    void collect_memory_checks();
    // Makes the document of `path` active when it is open.
    bool activate_if_open(const std::filesystem::path& path);
    void after_memory_check(const MemoryCheck& check);
    // The running load's part read so far becomes (or updates) a document
    // that is shown while loading.
    void collect_load_progress();
    void on_loaded(LoadResult result, std::optional<std::uint64_t> reload_of,
                   std::optional<std::uint64_t> partial_document);
    void shut_down();
    void check_disk_change();
    void apply_initial_zoom(Document& doc);
    void adopt_document(Document doc, std::uint64_t recovery_id);
};

}  // namespace tovu::editor
