// The main window reopens where the operator left it: position, size, the
// width of the right panel and the maximised flag are kept as the
// window_state of main_config.json. Sizes are stored in logical pixels,
// positions in physical pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "tovu/settings/rec_main.hpp"

class QQuickWindow;

namespace tovu::rec::window_state {

// The window's geometry as read on the UI thread.
struct WindowGeometry {
    std::int32_t x = 0, y = 0;            // physical pixels
    std::uint32_t width = 0, height = 0;  // physical pixels
    double scale = 1.0;
    bool minimized = false;
    bool maximized = false;
    double right_panel_width = 0.0;
};

// The stored state, none when there is none or main_config.json cannot be loaded.
std::optional<settings::RecWindowState> load_window_state();

// The record to store for a geometry (logged); none for a minimised or empty window.
std::optional<settings::RecWindowState> window_state_record(const WindowGeometry& g);

// The record is saved by the owner of main_config.json (the session model's
// change_settings), like every other setting of the main program.

// UI thread: physical pixels per logical pixel of the window (1 when unknown).
double pixel_scale(const QQuickWindow& window);

// UI thread: the window's geometry, with the panel width the window shows.
WindowGeometry read_geometry(const QQuickWindow& window, double right_panel_width);

// UI thread: applies a stored state: panel width, size and position, then the
// maximised state.
void apply_window_state(QQuickWindow& window, const settings::RecWindowState& state,
                        const std::function<void(double)>& set_right_panel_width);

}  // namespace tovu::rec::window_state
