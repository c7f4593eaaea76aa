/*
 * Connects the window, the shared state and the marker store at start-up. One step spawns the
 * worker that draws wave view A: it reads frames and the view's range from the shared view state
 * and posts its results back to the window. The other wires the view, marker-menu and playback
 * callbacks to that same state.
 */
#include "live_view/install.hpp"

#include <utility>

#include "live_view/render_worker.hpp"
#include "live_view/window_wiring.hpp"
#include "markers/marker_store.hpp"
#include "tovu/ui/serial_strand.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace tovu::rec::live_view {

void start_render_worker(const LiveViewInstall& in, tovu::ui::WorkerPool& workers) {
    run_state::ViewState& view = *in.state->view;
    RenderWorker r;
    r.running = run_state::member(in.state, &run_state::SharedState::running);
    r.frames = &view.scroller_frames;
    r.live_view_start = &view.live_view_start;
    r.live_view_span = &view.live_view_span;
    r.markers = [store = in.markers] { return store->snapshot().list; };
    r.show = [poster = in.window](ViewAUpdate u) {
        poster.post([u = std::move(u)](LiveViewPort& w) { apply_view_a_update(w, u); });
    };
    // r holds plain pointers into the view state, so the closure also captures the shared state to
    // keep them valid while the worker runs.
    workers.spawn("tovu-render-a", [r, keep = in.state] { run_render_worker(r); });
}

void install_view_and_playback(const LiveViewInstall& in, std::shared_ptr<scans::MarkerPort> marker_port,
                               playback::SettingsChange change_settings,
                               std::shared_ptr<tovu::ui::SerialStrand> serial) {
    const run_state::SessionInfo& info = in.info;
    wire_view_callbacks(in.window, in.state->view, info.sample_rate, info.work_samples_per_peak);
    wire_marker_menu_callbacks(in.window, in.state->view, in.markers);
    auto player = std::make_shared<playback::Playback>(in.state->view, std::move(marker_port), info.paths.raw,
                                                       info.sample_rate, info.channels, std::move(change_settings));
    // The refusal is looked up when the lambda is called, not here, so a later change of the raw
    // format still counts.
    if (info.live) player->refuse_with([state = in.state] { return state->raw_format.refusal(); });
    wire_playback_callbacks(in.window, player, std::move(serial));
}

}  // namespace tovu::rec::live_view
