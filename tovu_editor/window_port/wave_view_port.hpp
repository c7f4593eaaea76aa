// The wave view: both lanes, the time ruler, the overview strip and the spectrum, their pictures and the lines drawn
// over them, and what the pointer does there. The program writes the properties and installs the callbacks; the window
// shows the one and raises the others. Every member belongs to the UI thread.
#pragma once

#include "window_port/port_values.hpp"

namespace tovu::editor {

class WaveViewPort {
public:
    explicit WaveViewPort(PropertyOwner* owner) : owner_(owner) {}
    WaveViewPort(const WaveViewPort&) = delete;
    WaveViewPort& operator=(const WaveViewPort&) = delete;

private:
    PropertyOwner* owner_;

public:
    Property<Image> first_channel_image{owner_, "first_channel_image"};
    Property<Image> second_channel_image{owner_, "second_channel_image"};
    Property<Image> time_ruler_image{owner_, "time_ruler_image"};
    Property<Image> overview_image{owner_, "overview_image"};
    Property<Image> spectrum_image{owner_, "spectrum_image"};
    Property<float> cursor_x{owner_, "cursor_x", -1.0f};
    Property<float> playhead_x{owner_, "playhead_x", -1.0f};
    Property<float> selection_x{owner_, "selection_x", -1.0f};
    Property<float> selection_width{owner_, "selection_width", 0.0f};
    Property<FloatList> marker_positions{owner_, "marker_positions"};
    Property<float> overview_view_x{owner_, "overview_view_x", 0.0f};
    Property<float> overview_view_width{owner_, "overview_view_width", 0.0f};
    Property<float> overview_cursor_x{owner_, "overview_cursor_x", -1.0f};
    Property<float> overview_playhead_x{owner_, "overview_playhead_x", -1.0f};
    Property<FloatList> overview_marker_positions{owner_, "overview_marker_positions"};
    Callback<void()> play_stop_clicked_2{"play_stop_clicked_2"};
    Callback<void()> stop_clicked{"stop_clicked"};
    Callback<void()> waveform_pressed{"waveform_pressed"};  // the left button went down
    Callback<void(float)> waveform_clicked{"waveform_clicked"};
    Callback<void(float, float)> waveform_dragged{"waveform_dragged"};  // press_x, current_x
    Callback<void()> waveform_released{"waveform_released"};
    Callback<void(float)> marker_right_clicked{"marker_right_clicked"};
    Callback<void(float)> select_between_markers{"select_between_markers"};
    Callback<void(float, bool)> waveform_wheel{"waveform_wheel"};  // delta, ctrl
    Callback<void(float)> scrollbar_moved{"scrollbar_moved"};

    // Calls `f` with each callback of the area.
    template <class F>
    void visit_callbacks(F&& f) {
        f(play_stop_clicked_2);
        f(stop_clicked);
        f(waveform_pressed);
        f(waveform_clicked);
        f(waveform_dragged);
        f(waveform_released);
        f(marker_right_clicked);
        f(select_between_markers);
        f(waveform_wheel);
        f(scrollbar_moved);
    }
};

}  // namespace tovu::editor
