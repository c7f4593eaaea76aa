// Switching the program to another session: the chosen folder or file is
// opened by a new instance, and this one ends through its normal exit path
// once the new instance has opened it with its window up. When the new
// instance cannot open it, ends before, or brings no window up in time, this
// one keeps running and says why.
// When nothing was recorded in the current session and nothing records, the
// operator is asked first whether the empty session is to be deleted; both
// answers switch. UI thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QObject;

namespace tovu::rec::review_ui {

struct SwitchContext {
    std::filesystem::path raw_path;     // the current session's raw file
    std::filesystem::path session_dir;  // the current session folder
    // The program started for the new session; the running one's own
    // executable when not given.
    std::optional<std::filesystem::path> program;
    // Whether a recording runs now.
    std::function<bool()> recording;
    // The file or folder this instance reviews: opening another one closes
    // this review, which the operator is asked about first.
    std::optional<std::filesystem::path> reviewed;
    // Whether the current session may be offered for deletion (a session this
    // run began, without markers and titles); empty: never.
    std::function<bool()> may_offer_deletion;
    // Shows the main window's question: title, text, accept label, cancel
    // label, accept action, cancel action, whether accept deletes data (then
    // Return cancels). Empty: no window to ask in.
    std::function<void(const std::string&, const std::string&, const std::string&, const std::string&,
                       std::function<void()>, std::function<void()>, bool)>
        ask;
    // Called before asking (the open-session dialog hides itself).
    std::function<void()> before_asking;
    // Marks the current session for deletion at exit.
    std::function<void()> delete_session_on_exit;
    // Ends this instance's event loop (its normal exit path follows).
    std::function<void()> quit;
    // The watch for the new instance's window ends with this object (the
    // main window); none: it lives until the answer.
    QObject* owner = nullptr;
    // Says in the window that the switch failed (this instance stays).
    std::function<void(const std::string&)> report_failure;
    // How long the new instance may take to bring its window up; then this
    // instance stops waiting and says so (it stays).
    std::chrono::milliseconds window_wait = std::chrono::seconds(60);
};

// Opens `path` in a new instance, asking first when the current session is
// empty or this instance reviews a file.
void switch_to_session(const SwitchContext& ctx, const std::filesystem::path& path);

// Starts the new instance with `path` as its only argument and, once it has
// opened `path` with its window up, marks the session for deletion when asked
// to and ends the event loop. When it cannot be started or cannot open
// `path`, this instance keeps running untouched and reports the reason.
// Whether it started.
bool open_session_in_new_instance(const SwitchContext& ctx, const std::filesystem::path& path, bool delete_current);

}  // namespace tovu::rec::review_ui
