// The two timers of the UI thread: every 60 s the window state and the
// title list are saved; every 300 ms a changed window size is logged.
#pragma once

#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace tovu::rec::window_state {

class UiTimers {
public:
    // `save_window_state` and `save_titles` must not wait for the disk.
    // The size checked is `window`'s (none once it is gone).
    UiTimers(QQuickWindow* window, std::function<void()> save_window_state, std::function<void()> save_titles,
             int autosave_ms = 60000, int geometry_ms = 300);
    void stop();

    // One geometry check (for tests): logs when the size changed.
    void poll_geometry();

private:
    QPointer<QQuickWindow> window_;
    QTimer autosave_;
    QTimer geometry_;
    std::uint32_t last_width_ = 0;
    std::uint32_t last_height_ = 0;
};

}  // namespace tovu::rec::window_state
