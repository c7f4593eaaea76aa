// What the tray feature needs of the window: bringing it back. The
// program's adaptor (app/window_views.cpp) implements it over the window.
// UI thread only; does nothing once the window is gone.
#pragma once

namespace tovu::verazed {

class TrayWindow {
public:
    virtual ~TrayWindow() = default;

    // Shows the window (also when it is hidden in the tray or minimised).
    virtual void show_window() = 0;
};

}  // namespace tovu::verazed
