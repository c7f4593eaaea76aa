// The review's part of the start-up: the file given for review opened while
// the window says how far it got, the window without a session when it
// could not be opened, and the main window's "Session öffnen…". UI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "review/open_review.hpp"
#include "review_ui/file_chooser.hpp"
#include "review_ui/open_session_dialog.hpp"
#include "run_state/session_info.hpp"
#include "run_state/shared_state.hpp"
#include "startup/start_port.hpp"
#include "tovu/core/error.hpp"

class QQuickWindow;

namespace tovu::ui {
class WorkerPool;
}
namespace tovu::rec::close {
class ConfirmDialog;
}

namespace tovu::rec::review_ui {

// The file or folder given for review, and how its opening went.
struct ReviewStart {
    std::optional<std::filesystem::path> path;
    // Why it could not be opened (the window says it).
    std::optional<std::string> failure;
    // The opening was stopped (the window closed): the program ends.
    bool cancelled = false;
};

// Shows the window through `show`; the instance that started this one ends
// once the window's first frame is up.
void show_window(QQuickWindow* window, const std::function<void()>& show);

// Opens `path` for review on a worker while the window (shown through
// `show`) says what is being opened and how far the conversion got, and
// stays responsive. Closing the window (a signal closes it too) stops the
// opening at once, a decoder included. What went wrong lands in `review`.
Result<review::ReviewTarget> open_review_in_window(const std::filesystem::path& path, const startup::StartPort& window,
                                                   const std::function<void()>& show, ReviewStart& review);

// The session of a review that could not be opened: none, nothing records.
run_state::SessionInfo no_session_info();
// The window's capture region without a session.
void show_no_session(live_view::CaptureModel& capture);
// The reason in full, with the way to another session; "Schließen" runs
// `close` (the window has nothing else to show).
void offer_other_session(close::ConfirmDialog& confirm, OpenSessionDialogs& open_session, const std::string& reason,
                         std::function<void()> close);

struct SessionOpeningInstall {
    startup::StartPort window;
    // The running session (read when the handler is installed).
    run_state::SessionInfo info;
    // The review reviewed now, unless its opening failed.
    std::optional<std::filesystem::path> reviewed;
    // Whether the running session may be deleted as empty.
    std::function<bool()> may_be_deleted;
    std::shared_ptr<run_state::SharedState> state;
    // Ends the event loop, keeping the session.
    std::function<void()> quit;
    // The program started for the chosen session; default: this one.
    std::optional<std::filesystem::path> program;
    std::shared_ptr<FileChooser> chooser;
    tovu::ui::WorkerPool* workers = nullptr;
};

// "Session öffnen…": another session opens in a new instance; this one ends
// through its normal exit path (discarding an empty session when asked to).
// The returned object must live while the window does.
std::unique_ptr<OpenSessionDialogs> install_session_opening(const SessionOpeningInstall& in,
                                                            close::ConfirmDialog& confirm);

}  // namespace tovu::rec::review_ui
