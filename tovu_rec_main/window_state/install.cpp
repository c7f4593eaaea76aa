/*
 * Turns the window's geometry and panel width into a record and passes it to the session model,
 * once directly and again from the timers.
 */
#include "window_state/install.hpp"

#include "live_view/view_model.hpp"
#include "session_model/session_model.hpp"
#include "window_state/window_state.hpp"

namespace tovu::rec::window_state {

void save_window_state(const WindowStateInstall& in) {
    if (in.window.isNull() || in.view == nullptr) return;
    const auto record = window_state_record(read_geometry(*in.window, in.view->right_panel_width_value()));
    if (!record) return;
    // The record is captured by value, so the change needs none of this call's locals.
    if (in.model) in.model->change_settings([st = *record](settings::MainConfig& c) { c.window_state = st; });
}

std::unique_ptr<UiTimers> install_ui_timers(const WindowStateInstall& in) {
    return std::make_unique<UiTimers>(
        in.window.data(), [in] { save_window_state(in); }, nullptr);
}

}  // namespace tovu::rec::window_state
