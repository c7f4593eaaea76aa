// The toolbar: the press of a button (named as in toolbar/toolbar_buttons.hpp), the choice boxes with their options,
// the number fields, the toggles and the zoom text. The program writes the properties and installs the callbacks; the
// window shows the one and raises the others. Every member belongs to the UI thread.
#pragma once

#include "window_port/port_values.hpp"

namespace tovu::editor {

class ToolbarPort {
public:
    explicit ToolbarPort(PropertyOwner* owner) : owner_(owner) {}
    ToolbarPort(const ToolbarPort&) = delete;
    ToolbarPort& operator=(const ToolbarPort&) = delete;

private:
    PropertyOwner* owner_;

public:
    Property<std::string> zoom_text{owner_, "zoom_text", ""};
    Property<bool> view_follows_cursor{owner_, "view_follows_cursor", true};
    Property<bool> loop_enabled{owner_, "loop_enabled", false};
    Property<bool> show_spectrogram{owner_, "show_spectrogram", false};
    Property<bool> show_spectrum{owner_, "show_spectrum", false};
    Property<StringList> channel_target_options{owner_, "channel_target_options"};
    Property<StringList> output_device_options{owner_, "output_device_options"};
    Property<StringList> save_format_options{owner_, "save_format_options"};
    Property<StringList> save_rate_options{owner_, "save_rate_options"};
    Property<float> monitor_volume{owner_, "monitor_volume", 0.0f};
    Property<std::string> output_device_text{owner_, "output_device_text", "Standard"};
    Property<std::string> save_format_text{owner_, "save_format_text", "Wie Eingangsformat"};
    Property<std::string> save_rate_text{owner_, "save_rate_text", "Original"};
    Property<bool> dither_enabled{owner_, "dither_enabled", true};
    Property<std::string> channel_target_text{owner_, "channel_target_text", "Beide"};
    Property<bool> fade_preview_enabled{owner_, "fade_preview_enabled", false};
    Property<float> gain_db{owner_, "gain_db", -3.0f};
    Property<float> peak_target_db{owner_, "peak_target_db", -1.0f};
    Property<float> true_peak_target_db{owner_, "true_peak_target_db", -1.0f};
    // A toolbar button of that name was pressed while enabled; `preset` is
    // the loudness preset's index for its buttons, else 0.
    Callback<void(std::string, std::int32_t)> button_pressed{"button_pressed"};
    Callback<void(float)> monitor_volume_moved{"monitor_volume_moved"};
    Callback<void(float)> monitor_volume_changed{"monitor_volume_changed"};
    Callback<void(std::string)> output_device_selected{"output_device_selected"};
    Callback<void(std::string)> save_format_selected{"save_format_selected"};
    Callback<void(std::string)> save_rate_selected{"save_rate_selected"};
    Callback<void(std::string)> channel_target_selected{"channel_target_selected"};
    Callback<void(bool)> dither_toggled{"dither_toggled"};
    Callback<void(bool)> follow_cursor_toggled{"follow_cursor_toggled"};

    // Calls `f` with each callback of the area.
    template <class F>
    void visit_callbacks(F&& f) {
        f(button_pressed);
        f(monitor_volume_moved);
        f(monitor_volume_changed);
        f(output_device_selected);
        f(save_format_selected);
        f(save_rate_selected);
        f(channel_target_selected);
        f(dither_toggled);
        f(follow_cursor_toggled);
    }
};

}  // namespace tovu::editor
