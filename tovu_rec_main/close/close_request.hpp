// The close request of the main window. Every request saves the window state
// and the title list. While the window shows a save problem, the operator is
// asked first whether to end anyway. The window then closes, unless nothing was recorded in
// the session (its raw file is missing or empty), no recording runs and the
// session may be offered for deletion (see may_offer_deletion): then
// the operator is asked whether the empty session folder shall be deleted,
// and either answer ends the program. Another instance that starts into the
// same session meanwhile opens its window where this one stands: once that
// window has taken the focus, the waiting question is brought to the front
// again, so that it is seen and answered.
#pragma once

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>

class QQuickWindow;

namespace tovu::rec::live_view {
class CaptureModel;
}

namespace tovu::rec::close {

class ConfirmDialog;

struct CloseContext {
    QQuickWindow* window = nullptr;
    // Tells whether a recording runs.
    const live_view::CaptureModel* capture = nullptr;
    ConfirmDialog* confirm = nullptr;
    std::filesystem::path raw;
    std::filesystem::path session_dir;
    // Saves the window state and the title list (without waiting for the disk).
    std::function<void()> save_state;
    // True only for a session this run began that holds no markers and no
    // titles: nothing else is ever offered for deletion (a reviewed session
    // is never deleted).
    std::function<bool()> may_offer_deletion;
    // Ends the event loop; true when the session is to be deleted.
    std::function<void(bool discard)> quit;
    // Whether another instance works in the session folder now; asked while
    // the question about the empty session waits.
    std::function<bool()> others_in_session;
};

// One close request: true when the window may close now; otherwise the
// question was asked. `empty_question_open` (when given) is set while the
// question about the empty session waits for its answer.
bool decide_close(const CloseContext& ctx, const std::shared_ptr<bool>& empty_question_open = {});

// Installs the handler on the window's close events; the returned object
// must live as long as the window.
std::unique_ptr<QObject> install_close_handler(CloseContext ctx);

}  // namespace tovu::rec::close
