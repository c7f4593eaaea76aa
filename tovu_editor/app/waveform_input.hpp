// The waveform area: its pointer and key handlers and the actions the keys
// reach. Handlers run on the UI thread only, and only while the window is
// there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "app/processing_actions.hpp"
#include "app/save_actions.hpp"

namespace tovu::editor {

class WaveformInput {
public:
    // The keys reach the processing actions and the save.
    WaveformInput(EditorState& state, ProcessingActions& processing, SaveActions& saving);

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

    // A drag over the waveform is under way (its last click changes nothing).
    bool dragging() const { return drag_active_; }

private:
    EditorState& state_;
    EditorWindow& window_;
    ProcessingActions& processing_;
    SaveActions& saving_;
    bool drag_active_ = false;
    std::optional<Frame> drag_anchor_;
    std::optional<std::size_t> dragged_marker_;
};

}  // namespace tovu::editor
