/*
 * Runs two repeating timers from construction until stop(): one calls the two save callbacks, the
 * other compares the window's size with the one last logged. Both fire only while the event loop
 * of their thread runs.
 */
#include "window_state/ui_timers.hpp"

#include "tovu/core/log.hpp"
#include "window_state/window_state.hpp"

namespace tovu::rec::window_state {

UiTimers::UiTimers(QQuickWindow* window, std::function<void()> save_window_state, std::function<void()> save_titles,
                   int autosave_ms, int geometry_ms)
    : window_(window) {
    autosave_.setInterval(autosave_ms);
    QObject::connect(&autosave_, &QTimer::timeout, [save_window_state, save_titles] {
        if (save_window_state) save_window_state();
        if (save_titles) save_titles();
    });
    geometry_.setInterval(geometry_ms);
    QObject::connect(&geometry_, &QTimer::timeout, [this] { poll_geometry(); });
    autosave_.start();
    geometry_.start();
}

void UiTimers::stop() {
    autosave_.stop();
    geometry_.stop();
}

void UiTimers::poll_geometry() {
    QQuickWindow* w = window_.data();
    if (w == nullptr) return;
    const WindowGeometry g = read_geometry(*w, 0.0);
    // The remembered size starts at 0x0, so the first check of a 1280x720 window logs it; a move
    // without a resize logs nothing.
    if (g.width == last_width_ && g.height == last_height_) return;
    last_width_ = g.width;
    last_height_ = g.height;
    log::info("tovu_rec_main", "window-resized: {}x{} @ ({},{}) (physisch)", g.width, g.height, g.x, g.y);
}

}  // namespace tovu::rec::window_state
