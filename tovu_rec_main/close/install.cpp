/*
 * Decides whether a session counts as empty, wires the window's close handler and UI timers, and
 * discards the session as the last step. The wiring itself deletes nothing: the last step reads a
 * flag in the shared state and starts the deletion only when it is set.
 */
#include "close/install.hpp"

#include <utility>

#include "close/close_request.hpp"
#include "close/discard.hpp"
#include "markers/marker_store.hpp"
#include "session_model/session_model.hpp"
#include "titles/title_list.hpp"

namespace tovu::rec::close {

bool session_may_be_deleted(const run_state::SessionInfo& info, const MarkerStore* markers, const TitleList* titles) {
    // A null store counts as empty, and the folder is searched only after these cheaper checks
    // have passed.
    if (info.mode != run_state::StartMode::Fresh || !info.live) return false;
    if (markers != nullptr && !markers->snapshot().markers().empty()) return false;
    if (titles != nullptr && !titles->copy().tracks.empty()) return false;
    // A recording kept aside, or titles exported before a clean-up, are not
    // offered for deletion with the empty folder.
    return !holds_recorded_audio(info.paths.session_dir);
}

void CloseAndTimers::stop_timers() {
    if (timers) timers->stop();
}

CloseAndTimers install_close_and_timers(const CloseInstall& in) {
    CloseContext ctx;
    ctx.window = in.window_state.window.data();
    ctx.capture = in.capture;
    ctx.confirm = in.confirm;
    ctx.raw = in.paths.raw;
    ctx.session_dir = in.paths.session_dir;
    // The window state is captured by value, since the callback runs on later close requests, when
    // `in` may be gone.
    ctx.save_state = [ws = in.window_state] {
        window_state::save_window_state(ws);
        if (ws.model) ws.model->save_titles();
    };
    ctx.may_offer_deletion = in.may_offer_deletion;
    ctx.quit = in.quit;
    ctx.others_in_session = in.others_in_session;
    CloseAndTimers out;
    out.close_filter = install_close_handler(std::move(ctx));
    out.timers = window_state::install_ui_timers(in.window_state);
    return out;
}

void discard_session_if_asked(const run_state::SessionInfo& info, const run_state::SharedState& state,
                              run_state::SessionClaim* claim) {
    if (!state.discard_session.load()) return;
    // With this claim still held, the attempt to take the folder alone would find it in use and
    // keep it.
    if (claim != nullptr) claim->release();
    discard_empty_session(info.paths, state.verazed_pid.load(), info.shm_name);
}

}  // namespace tovu::rec::close
