// The live view's wiring into the main window, in the two steps of the
// start-up that need it: wave view A's render worker (started with the live
// view, before the window's handlers) and the wave-view, marker-menu and
// playback callbacks (with the other handlers). UI thread.
#pragma once

#include <memory>

#include "live_view/live_view_port.hpp"
#include "playback/playback.hpp"
#include "run_state/session_info.hpp"
#include "run_state/shared_state.hpp"

namespace tovu::ui {
class SerialStrand;
class WorkerPool;
}  // namespace tovu::ui
namespace tovu::rec {
class MarkerStore;
}
namespace tovu::rec::scans {
class MarkerPort;
}

namespace tovu::rec::live_view {

struct LiveViewInstall {
    LiveViewPort window;
    run_state::SessionInfo info;
    std::shared_ptr<run_state::SharedState> state;
    std::shared_ptr<MarkerStore> markers;
};

// Starts the worker that renders wave view A from the scroller's frames and
// the markers, on `workers`, until the state's `running` ends.
void start_render_worker(const LiveViewInstall& in, tovu::ui::WorkerPool& workers);

// Installs the wave-view, marker-menu and playback callbacks. Playback skips
// what `marker_port` names, stores its volume through `change_settings` and
// reads and opens the device on `serial`.
void install_view_and_playback(const LiveViewInstall& in, std::shared_ptr<scans::MarkerPort> marker_port,
                               playback::SettingsChange change_settings,
                               std::shared_ptr<tovu::ui::SerialStrand> serial);

}  // namespace tovu::rec::live_view
