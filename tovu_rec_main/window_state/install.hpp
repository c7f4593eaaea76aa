// The window state's part of the main window: saving its place, size and
// panel width through the owner of main_config.json, and the UI timers that
// save it every minute and log a changed size. UI thread.
#pragma once

#include <memory>

#include <QPointer>
#include <QQuickWindow>

#include "window_state/ui_timers.hpp"

namespace tovu::rec {
class SessionModel;
}
namespace tovu::rec::live_view {
class ViewModel;
}

namespace tovu::rec::window_state {

struct WindowStateInstall {
    // The window whose geometry is kept (nothing is saved once it is gone).
    QPointer<QQuickWindow> window;
    // The right panel's width as the window shows it.
    const live_view::ViewModel* view = nullptr;
    // The owner of main_config.json (none: nothing is saved).
    std::shared_ptr<SessionModel> model;
};

// Hands the window's state to the model (without waiting for the disk);
// nothing for a minimised or empty window.
void save_window_state(const WindowStateInstall& in);

// The UI timers over the window; they save its state every 60 s.
std::unique_ptr<UiTimers> install_ui_timers(const WindowStateInstall& in);

}  // namespace tovu::rec::window_state
