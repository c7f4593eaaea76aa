// The saving area: a save on a worker, the chain of saves an answer starts,
// save as, export and the file chooser they (and opening) ask.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/document_session.hpp"

namespace tovu::editor {

class SaveActions : public DocumentSession {
public:
    using DocumentSession::DocumentSession;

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

protected:
    void on_saved(SaveResult result);
    void continue_save_chain();

private:
    // The log entries of the steps the running save's snapshot holds.
    std::vector<StepLogEntry> saving_log_;
};

}  // namespace tovu::editor
