/*
 * Puts the window back to its saved state through the caller's callbacks, or asks for a default
 * size when nothing was loaded.
 */
#include "window_state/start_geometry.hpp"

#include "tovu/core/log.hpp"
#include "window_state/window_state.hpp"

#include <QQuickWindow>

namespace tovu::rec::window_state {

void restore_window_state(const StartGeometry& to) {
    constexpr std::string_view kTarget = "tovu_rec_main";
    if (auto saved = load_window_state()) {
        log::info(kTarget, "Fensterzustand geladen: {}x{} @ ({},{}), Panel {}px", saved->width, saved->height, saved->x,
                  saved->y, saved->right_panel_width);
        apply_window_state(*to.window, *saved, to.set_right_panel_width);
        to.show_maximized_at_start(saved->maximized);
    } else {
        log::info(kTarget, "Kein gespeicherter Fensterzustand vorhanden – setze Default-Größe");
        const double s = pixel_scale(*to.window);
        // At a scale of 1.5 this asks for 866 x 506, as the cast cuts off the fraction.
        to.resize_to_start_size(QSize(static_cast<int>(1300 / s), static_cast<int>(760 / s)));
    }
}

}  // namespace tovu::rec::window_state
