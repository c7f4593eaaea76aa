// The saving area: a save on a worker, the chain of saves an answer starts,
// save as, export and the file chooser they (and opening) ask.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "app/document_session.hpp"

namespace tovu::editor {

class SaveActions {
public:
    // A chain of saves ends in closing a document or the program (the
    // documents area); opening asks the chooser here.
    SaveActions(EditorState& state, DocumentSession& session);

    void set_file_chooser(std::shared_ptr<FileChooser> chooser) { chooser_ = std::move(chooser); }

    // Saves the document to `target` on a worker; false (status text set)
    // when it cannot start.
    bool start_save(std::uint64_t recovery_id, const std::filesystem::path& target);
    void save_action();
    void save_as_dialog();
    void export_dialog();
    // Asks the chooser; a cancel or a failure is said in the status line
    // ("<action> abgebrochen", "<action> nicht möglich: …").
    std::optional<std::filesystem::path> ask_chooser(const FileChooserRequest& request, const char* action);
    // Exports the document to `target` on a worker (the progress overlay shows it).
    void start_export_job(const Document& doc, const std::filesystem::path& target);
    // The file chooser for opening.
    void open_file_action();

    // Saves started by an answer, one after the other: the document, then
    // it closes; every modified document, then the program ends. Either
    // happens only when all of them succeeded.
    void save_then_close(std::uint64_t recovery_id);
    void save_all_then_quit();
    // The chain goes on once no job runs (after each job); a cancel drops it.
    void continue_save_chain();
    void drop_save_chain() { save_chain_.reset(); }
    // The save's and the export's results, taken by the tick.
    void on_saved(SaveResult result);
    void on_exported(ExportResult result);

private:
    struct SaveChain {
        std::deque<std::uint64_t> remaining;
        bool quit = false;  // else close `close_document`
        std::uint64_t close_document = 0;
    };

    EditorState& state_;
    EditorWindow& window_;
    ui::WorkerPool& pool_;
    settings::EditorConfig& config_;
    std::optional<EditorState::RunningJob>& job_;
    DocumentSession& session_;
    std::optional<SaveChain> save_chain_;
    // The log entries of the steps the running save's snapshot holds.
    std::vector<StepLogEntry> saving_log_;
    std::shared_ptr<FileChooser> chooser_;
};

}  // namespace tovu::editor
