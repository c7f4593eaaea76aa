// What the start-up calls to bring up the live view and its analysis: the
// peak stores loaded from their files, the live scroller, the UI timer, the
// two peak builders and the live block scan, each on a worker thread.
#pragma once

#include <memory>
#include <stop_token>

#include "live_view/live_view_port.hpp"
#include "run_state/session_info.hpp"
#include "run_state/shared_state.hpp"
#include "run_state/view_state.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace tovu::rec {
class MarkerStore;
}

namespace tovu::rec::live_view {

struct LiveViewStart {
    run_state::SessionInfo info;
    std::shared_ptr<run_state::SharedState> state;
    std::shared_ptr<run_state::ViewState> view;
    std::shared_ptr<MarkerStore> markers;
    LiveViewPort poster;
};

// Loads the work store (newest peaks within the cache budget) and the
// overview store from their files, or empty stores of the session's layout.
void load_peak_stores(const run_state::SessionInfo& info, run_state::ViewState& view);

// Start-up steps of the live view, in order: peak stores, live scroller, UI
// timer, overview and work peak builders. The threads end with `running`.
void start_live_view(const LiveViewStart& setup, tovu::ui::WorkerPool& workers);

// The live block scan (runs while the "Live" check box is on) in the
// session's format, until the pool asks it to stop.
void start_live_block_scan(const LiveViewStart& setup, tovu::ui::WorkerPool& workers);

}  // namespace tovu::rec::live_view
