// The live view's port over a test's main window.
#pragma once

#include "live_view/live_view_port.hpp"
#include "window/main_window.hpp"

namespace tovu::rec::live_view::test {

inline LiveViewPort port_of(window::MainWindow& w) {
    return LiveViewPort({&w.capture_model(), &w.view_model(), &w.wave_a_model(), &w.wave_b_model(), &w.wave_c_model(),
                         &w.playback_model(), &w.marker_model(), &w.title_model(), &w.meter_model()});
}

}  // namespace tovu::rec::live_view::test
