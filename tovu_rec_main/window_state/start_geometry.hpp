// The window's place and size at the start: the saved ones, or the default
// start size when none were saved. UI thread, before the window is shown.
#pragma once

#include <functional>

#include <QSize>

class QQuickWindow;

namespace tovu::rec::window_state {

struct StartGeometry {
    QQuickWindow* window = nullptr;
    std::function<void(double px)> set_right_panel_width;
    std::function<void(bool maximized)> show_maximized_at_start;
    // Gives the window its start size (logical pixels), fitted to the screen.
    std::function<void(QSize wanted)> resize_to_start_size;
};

void restore_window_state(const StartGeometry& to);

}  // namespace tovu::rec::window_state
