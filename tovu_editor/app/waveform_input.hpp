// The waveform area: its pointer and key handlers and the actions the keys
// reach. Handlers run on the UI thread only, and only while the window is
// there.
#pragma once

#include <string>

#include "app/recovery_actions.hpp"

namespace tovu::editor {

class WaveformInput : public RecoveryActions {
public:
    using RecoveryActions::RecoveryActions;

    // The waveform's pointer, wheel, scroll bar and key callbacks.
    void install();

    bool key_pressed(const std::string& text, bool ctrl, bool shift);
    void waveform_pressed();
    void waveform_clicked(float x);
    void waveform_dragged(float press_x, float current_x);
    void waveform_released();
    void marker_right_clicked(float x);
    void select_between_markers(float x);
    void waveform_wheel(float delta, bool ctrl);
    void scrollbar_moved(float position);
};

}  // namespace tovu::editor
