// The end of a run as the main window wires it: the close handler on the
// window with its question about an empty session, the UI timers, and the
// shutdown's last step, discarding an empty session. UI thread.
#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "run_state/session_claim.hpp"
#include "run_state/session_info.hpp"
#include "run_state/shared_state.hpp"
#include "window_state/install.hpp"
#include "window_state/ui_timers.hpp"

namespace tovu::rec {
class MarkerStore;
class TitleList;
}  // namespace tovu::rec
namespace tovu::rec::live_view {
class CaptureModel;
}

namespace tovu::rec::close {

class ConfirmDialog;

// Only the session this run began, with no markers and no titles, may be
// deleted as empty; a reviewed or recovered one never is.
bool session_may_be_deleted(const run_state::SessionInfo& info, const MarkerStore* markers, const TitleList* titles);

struct CloseInstall {
    // Tells whether a recording runs.
    const live_view::CaptureModel* capture = nullptr;
    ConfirmDialog* confirm = nullptr;
    run_state::SessionPaths paths;
    // The window, and what a close request and the timers save of it.
    window_state::WindowStateInstall window_state;
    std::function<bool()> may_offer_deletion;
    // Ends the event loop; true when the session is to be deleted.
    std::function<void(bool discard)> quit;
    // Whether another instance works in the session folder now.
    std::function<bool()> others_in_session;
};

// What the close keeps; it must live as long as the window.
struct CloseAndTimers {
    std::unique_ptr<QObject> close_filter;
    std::unique_ptr<window_state::UiTimers> timers;

    void stop_timers();
};

CloseAndTimers install_close_and_timers(const CloseInstall& in);

// The shutdown's last step: the empty session goes when the operator chose
// so. The run's claim on the folder (none without one) is given up first;
// the deletion takes the folder alone.
void discard_session_if_asked(const run_state::SessionInfo& info, const run_state::SharedState& state,
                              run_state::SessionClaim* claim = nullptr);

}  // namespace tovu::rec::close
